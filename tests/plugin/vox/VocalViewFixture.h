#pragma once

#include "editor/QuorvaneEditor.h"
#include "plugin/visuals/CubeViewFixture.h"
#include "presets/model/PresetFile.h"
#include "presets/model/TasteLists.h"
#include "services/SettingsStore.h"
#include "services/UsageStatistics.h"
#include "support/EditorWindow.h"
#include "support/MessagePump.h"
#include "support/MonoPlayback.h"
#include "support/ProcessorHarness.h"
#include "support/SungVoice.h"
#include "support/TemporaryHome.h"
#include "support/WindowClicks.h"
#include "visuals/ThemePalette.h"
#include "vox/dsp/VoxParams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace quorvane::test
{

// The editor in a window on the display, in VOCAL CHAIN, over a prepared processor; mouse input goes
// through the window's peer.
class VocalViewWindowTest : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display";
        resetForEditorWindow(*h.processor);
        h.set("fxMode", 7);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor.reset();
        pumpMessagesFor(20);
        usage::releaseState();
    }

    VocalView& open()
    {
        editor = openEditorWindow(*h.processor);
        mouse = std::make_unique<WindowMouse>(*editor);
        return view();
    }

    VocalView& view() { return *editor->vocalView; }

    // A point of the view in the window's coordinates.
    juce::Point<float> at(juce::Point<float> local) { return editor->getLocalPoint(&view(), local); }
    juce::Point<float> at(juce::Rectangle<int> r) { return at(r.toFloat().getCentre()); }
    juce::Point<float> centreOf(juce::Component& c)
    {
        return editor->getLocalPoint(&c, c.getLocalBounds().toFloat().getCentre());
    }

    void click(juce::Rectangle<int> r) { mouse->click(at(r)); }

    // Lets the view's timer run: a shown view and the processor agree on the chain after its tick, however
    // late a loaded machine runs it.
    void tick()
    {
        if (editor != nullptr && editor->vocalView != nullptr && view().isVisible())
            pumpMessagesUntil([&] { return view().getVoxString() == h.processor->getVoxString(); }, 3000);
        pumpMessagesFor(80);
    }

    juce::String sent() const { return h.processor->getVoxString(); }
    juce::String sentValue(const juce::String& key) const { return vox::getVoxValue(sent(), key); }

    // The chain set by something other than the view, then taken up by the view.
    void setChain(const juce::String& text)
    {
        h.processor->setVoxString(text);
        tick();
    }

    // Feeds a mono signal through processBlock in blocks.
    std::vector<float> play(const std::vector<float>& input, int block = 512)
    {
        return playMono(h, input, block);
    }

    // The editor's window as shown, saved to the artefact folder (QV_ARTEFACT_DIR).
    bool screenshot(const juce::String& name)
    {
        return saveArtefact(editor->createComponentSnapshot(editor->getLocalBounds()),
                            "vocal-view-" + name + ".png");
    }

    static juce::File presetsRoot() { return temporaryHome().getChildFile("Music/QUORVANE/Presets"); }

    static void writeVocalPreset(const juce::String& name, const juce::String& category,
                                 const juce::String& vox = "tune=1;key=-1")
    {
        PresetData p;
        p.name = name;
        p.category = category;
        p.fxMode = 7;
        p.moves = "0";
        p.vox = vox;
        presetsRoot().createDirectory();
        ASSERT_TRUE(presetsRoot()
                        .getChildFile(name + presetFileExtension)
                        .replaceWithText(presetFileText(p, category, false)));
    }

    ProcessorHarness h{rate};
    std::unique_ptr<QuorvaneEditor> editor;
    std::unique_ptr<WindowMouse> mouse;
};

} // namespace quorvane::test
