/*
 * Builds the mix panel over a live processor and lets a test drive both by hand. Parameters and
 * audio go in through the harness, tick() runs the panel's timer step, and made-up mouse events go
 * to the component's handlers, so no window or running timer is needed. Values set on the
 * processor reach the panel's controls at the next tick.
 */
#pragma once

#include "mix/ui/MixPanel.h"
#include "support/MessagePump.h"
#include "support/ProcessorHarness.h"
#include "visuals/ThemePalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace quorvane::test
{

// Counts change gestures and value changes per parameter, as a host sees them.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    // Listens to the parameters the processor has at this moment and takes itself off again when
    // destroyed, so the processor must outlive the counter.
    explicit GestureCounter(juce::AudioProcessor& p) : processor(p)
    {
        for (auto* param : processor.getParameters())
            param->addListener(this);
    }
    ~GestureCounter() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener(this);
    }
    // Parameters that carry no ID come back as an empty string and so share one entry in the
    // counts.
    static juce::String idOf(juce::AudioProcessorParameter* p)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(p);
        return withId != nullptr ? withId->paramID : juce::String();
    }
    void parameterValueChanged(int index, float) override
    {
        changed[idOf(processor.getParameters()[index])]++;
    }
    void parameterGestureChanged(int index, bool starting) override
    {
        (starting ? begins : ends)[idOf(processor.getParameters()[index])]++;
    }
    juce::AudioProcessor& processor;
    std::map<juce::String, int> begins, ends, changed;
};

// Both positions are in c's own coordinates, and c is event component and originator alike. Press
// and event carry the same time, so a made-up drag has no duration; whether it counts as moved is
// decided by dragged, not by the distance.
inline juce::MouseEvent graphEvent(juce::Component& c, juce::Point<float> at, juce::Point<float> down,
                                   juce::ModifierKeys mods = {}, int clicks = 1, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, down, now, clicks, dragged);
}

// The real panel over a processor at 48 kHz fed through processBlock.
struct PanelRig
{
    explicit PanelRig(bool withPanel = true) : block(2, 512)
    {
        applyThemePalette(0);
        if (withPanel)
        {
            // The close callback holds the rig's address, so the rig must stay where it was built.
            panel = std::make_unique<mix::MixPanel>(processor(), [this] { ++closes; });
            panel->setSize(1080, 860);
        }
    }

    QuorvaneProcessor& processor() { return *harness.processor; }
    mix::EqGraph& graph() { return panel->graph; }
    void set(const juce::String& id, double v) { harness.set(id, v); }
    float get(const juce::String& id) const { return harness.get(id); }
    float band(int n, const char* suffix) const { return get("b" + juce::String(n) + suffix); }

    // Blocks of white noise (or silence) at the given level.
    void feed(int blocks, float level = 0.25f)
    {
        for (int b = 0; b < blocks; ++b)
        {
            // Both channels are written afresh for each block, so the output of the last one never
            // feeds back in. Samples lie between -level and +level, and a level of 0 gives
            // silence.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample(ch, i, level * (noise.nextFloat() * 2.0f - 1.0f));
            harness.process(block);
        }
    }

    // Needs a panel, as graph() does, so neither may be called on a rig built without one.
    void tick() { panel->timerCallback(); }

    // One bell band n at f Hz.
    void putBand(int n, int type, float hz, float gain, float q = 1.0f)
    {
        const auto p = "b" + juce::String(n);
        set(p + "Type", type);
        set(p + "Hz", hz);
        set(p + "Gain", gain);
        set(p + "Q", q);
        set(p + "On", 1);
    }

    // Declared before the panel and so destroyed after it, which the panel needs because it still
    // reaches the processor when it closes. The 512 matches the size of the block.
    ProcessorHarness harness{48000.0, 512};
    juce::AudioBuffer<float> block;
    // A fixed seed, so a test hears the same noise on every run.
    juce::Random noise{1234};
    std::unique_ptr<mix::MixPanel> panel;
    int closes = 0;
};

} // namespace quorvane::test
