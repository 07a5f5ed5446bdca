/*
 * Chooses themes through the editor's menu handler and checks the look that results on the editor
 * and on its intensity slider. For each theme the slider is painted into an image, saved, and
 * compared with the signature expected for that theme and the slider's geometry. Last, a theme
 * without an own look must take the previous one away.
 */
#include "EditorFixture.h"
#include "plugin/visuals/CubeViewFixture.h"
#include "plugin/visuals/LookChecks.h"
#include "visuals/ThemeLookAndFeels.h"

namespace quorvane::test
{
namespace
{

// Choosing a theme from the menu installs its look on the whole editor; INTENSITY then draws in it.
TEST_F(EditorTest, EachThemeWithItsOwnLookDrawsIntensityInIt)
{
    auto& e = open();
    const struct
    {
        const char* name;
        int theme;
        std::function<bool(juce::LookAndFeel&)> isItsLook;
    } cases[] = {
        {"vector", themeVector,
         [](juce::LookAndFeel& l) { return dynamic_cast<VectorLookAndFeel*>(&l) != nullptr; }},
        {"retro", themeRetro,
         [](juce::LookAndFeel& l) { return dynamic_cast<RetroLookAndFeel*>(&l) != nullptr; }},
        {"sketch", themeSketch,
         [](juce::LookAndFeel& l) { return dynamic_cast<SketchLookAndFeel*>(&l) != nullptr; }},
        {"slate", themeSlate,
         [](juce::LookAndFeel& l) { return dynamic_cast<DawLookAndFeel*>(&l) != nullptr; }},
        {"session", themeSession,
         [](juce::LookAndFeel& l) { return dynamic_cast<DawLookAndFeel*>(&l) != nullptr; }},
    };
    for (const auto& c : cases)
    {
        // A menu result is the theme's number plus one, because a JUCE popup menu returns 0 when
        // it is dismissed.
        e.themeMenuResult(c.theme + 1);
        ticks(1);
        EXPECT_TRUE(c.isItsLook(e.getLookAndFeel())) << c.name;
        EXPECT_EQ(&e.intensitySlider.getLookAndFeel(), &e.getLookAndFeel()) << c.name;
        const auto image =
            e.intensitySlider.createComponentSnapshot(e.intensitySlider.getLocalBounds(), true, 1.0f);
        saveArtefact(image, juce::String("editor-intensity-") + c.name + ".png");
        // Slate and session share DawLookAndFeel, so the type check above cannot tell them apart;
        // this signature is taken for the theme's own number.
        expectSignature(image, 1.0f, horizontalSliderSignature(c.theme, sliderGeometry(e.intensitySlider)),
                        c.name);
    }
    // Any other theme goes back to the plain look.
    e.themeMenuResult(themeArcade + 1);
    EXPECT_EQ(dynamic_cast<VectorLookAndFeel*>(&e.getLookAndFeel()), nullptr);
    EXPECT_EQ(dynamic_cast<DawLookAndFeel*>(&e.getLookAndFeel()), nullptr);
}

} // namespace
} // namespace quorvane::test
