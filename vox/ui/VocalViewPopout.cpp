/*
 * Builds the small knob panels that open from the vocal view's buttons. popout first describes
 * each knob as a KnobSpec row with its range, default, text formatter and a getter and setter on
 * VoxParams, then turns the rows into sliders inside a Panel and gives that to a call-out box. A
 * turned knob finds its row by index in the panel and passes it to knobChanged with the new value.
 * The panel lives on after popout returns, so its callbacks rely on the panel's own copy of the
 * rows and on a SafePointer to the view.
 */
#include "VocalView.h"

#include "VocalViewDrawing.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <cmath>

namespace quorvane
{

namespace
{
// A pop-out's knobs under its title; owned by its call-out box while it is open.
struct Panel : juce::Component
{
    juce::String title;
    juce::Colour colour;
    std::vector<VocalView::KnobSpec> specs;
    juce::OwnedArray<VocalView::Knob> knobs;

    // Knobs go before specs, because each knob's onValueChange reads this panel's specs by index.
    ~Panel() override
    {
        knobs.clear();
        specs.clear();
    }

    void paint(juce::Graphics& g) override
    {
        g.setColour(colour);
        g.setFont(themeFont(13.0f, juce::Font::bold));
        g.drawText(title, juce::Rectangle<int>(8, 0, std::max(0, getWidth() - 8), std::min(getHeight(), 26)),
                   juce::Justification::centredLeft, true);
    }

    // Fills lines of at most five knobs below the title strip. With seven knobs the last one, i =
    // 6, lands in the second column of the second line, at x 82, y 128.
    void resized() override
    {
        const int columns = std::max(1, std::min(5, knobs.size()));
        for (int i = 0; i < knobs.size(); ++i)
            knobs[i]->setBounds((i % columns) * 82, (i / columns) * 100 + 28, 80, 96);
    }
};

bool always()
{
    return true;
}

// Layer n (1 or 2) exists after this, appended silent as the rows say.
void ensureLayer(vox::VoxParams& v, size_t n, float defaultPitch)
{
    // Asking for layer 2 of an empty list appends two layers: the first gets 12, layer 1's own
    // default, and the second gets the -12 passed in.
    while (v.layers.size() < n)
    {
        vox::VoxLayer layer;
        layer.level = 0.0f;
        layer.pitch = v.layers.empty() ? 12.0f : defaultPitch;
        v.layers.push_back(layer);
    }
}
} // namespace

void VocalView::popout(int index, juce::Rectangle<int> button)
{
    using voxui::percentText;
    const std::function<bool()> usable = always;
    std::vector<KnobSpec> rows;
    juce::String title;
    juce::Colour colour;
    const auto dot = juce::String::fromUTF8("\xc2\xb7");

    if (index == 0)
    {
        title = "EQ  " + dot + "  TONE CURVE FROM THE PRESET";
        colour = themeColour(2);
        rows.push_back({"LOW CUT", "hpf", 20, 400, 100, 110,
                        [](const vox::VoxParams& v) { return (double)v.hpf; },
                        [](vox::VoxParams& v, double x) { v.hpf = (float)x; },
                        [](double x) { return voxui::hzText(x) + " Hz"; }, usable});
        // The low cut already takes one row, so at most nine bands follow, which fills two lines
        // of five. Bands of type 0 use up no row, so i is a band index and not a row number.
        for (size_t i = 0; i < voxParams.eq.size() && rows.size() < 10; ++i)
        {
            const auto& band = voxParams.eq[i];
            if (band.type == 0)
                continue;
            const auto label = (band.type == 2 ? "SHELF " : "") + voxui::hzText(band.freqHz);
            // The reset value is the band's gain at the moment the pop-out opens, not 0 dB. Both
            // lambdas check i again on every call, since the VoxParams they receive may hold fewer
            // bands than now; a missing band reads as 0 and a write to it is dropped.
            rows.push_back({label, "eq", -12, 12, (double)band.gainDb, 0,
                            [i](const vox::VoxParams& v)
                            { return i < v.eq.size() ? (double)v.eq[i].gainDb : 0.0; },
                            [i](vox::VoxParams& v, double x)
                            {
                                if (i < v.eq.size())
                                    v.eq[i].gainDb = (float)x;
                            },
                            voxui::decibelText, usable});
        }
    }
    else if (index == 1)
    {
        title = "WIDTH";
        colour = themeColour(1);
        struct Row
        {
            const char* label;
            const char* key;
            float vox::VoxParams::*field;
        };
        for (const auto& r :
             {Row{"DOUBLE", "double", &vox::VoxParams::doubler},
              Row{"CHORUS", "chorus", &vox::VoxParams::chorus}, Row{"MICRO", "micro", &vox::VoxParams::micro},
              Row{"FLANGE", "flange", &vox::VoxParams::flange},
              Row{"THICK", "thick", &vox::VoxParams::thick}})
        {
            // Copied out of r because the row table is gone once the loop ends, while the lambdas
            // keep using the member pointer.
            const auto field = r.field;
            rows.push_back(
                {r.label, r.key, 0, 1, 0, 0, [field](const vox::VoxParams& v) { return (double)(v.*field); },
                 [field](vox::VoxParams& v, double x) { v.*field = (float)x; }, percentText, usable});
        }
    }
    else
    {
        title = "LAYERS  " + dot + "  PITCHED COPIES UNDER THE VOCAL";
        colour = themeColour(3);
        for (size_t n = 1; n <= 2; ++n)
        {
            const float defaultPitch = n == 1 ? 12.0f : -12.0f;
            // Reading never creates a layer; a missing one shows its default pitch. Only the
            // setter appends, and it rounds to whole semitones, so a knob at 6.6 stores 7.
            rows.push_back({"LAYER " + juce::String((int)n) + " PITCH", "layers", -24, 24, defaultPitch, 0,
                            [n, defaultPitch](const vox::VoxParams& v) {
                                return v.layers.size() >= n ? (double)v.layers[n - 1].pitch
                                                            : (double)defaultPitch;
                            },
                            [n, defaultPitch](vox::VoxParams& v, double x)
                            {
                                ensureLayer(v, n, defaultPitch);
                                v.layers[n - 1].pitch = (float)juce::roundToInt(x);
                            },
                            voxui::semitoneText, usable});
            rows.push_back({"LAYER " + juce::String((int)n) + " LEVEL", "layers", 0, 1, 0, 0,
                            [n](const vox::VoxParams& v)
                            { return v.layers.size() >= n ? (double)v.layers[n - 1].level : 0.0; },
                            [n, defaultPitch](vox::VoxParams& v, double x)
                            {
                                ensureLayer(v, n, defaultPitch);
                                v.layers[n - 1].level = (float)x;
                            },
                            percentText, usable});
        }
    }

    auto panel = std::make_unique<Panel>();
    panel->title = title;
    panel->colour = colour;
    // The callbacks index this copy long after the local rows are destroyed.
    panel->specs = rows;
    juce::Component::SafePointer<VocalView> safe(this);
    auto* panelPtr = panel.get();
    for (int i = 0; i < (int)rows.size(); ++i)
    {
        const auto& spec = rows[(size_t)i];
        auto* k = panel->knobs.add(new Knob());
        k->label = spec.label;
        k->formatter = spec.format;
        k->colour = colour;
        k->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        k->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        k->setRange(spec.min, spec.max, 0.0);
        // The skew puts midPoint at half of the knob's travel. For a range of 20 to 400 with
        // midPoint 110, the proportion is 90 / 380 = 0.237 and the skew about 0.48, which gives
        // the low end more room. A midPoint of 0 leaves the knob linear.
        if (spec.midPoint > 0.0)
            k->setSkewFactor(std::log(0.5) / std::log((spec.midPoint - spec.min) / (spec.max - spec.min)));
        // Set silently and before onValueChange is attached, so opening a pop-out does not count
        // as an edit.
        k->setValue(spec.get(voxParams), juce::dontSendNotification);
        k->setDoubleClickReturnValue(true, spec.defaultValue, juce::ModifierKeys::altModifier);
        // panelPtr and k can be raw pointers because the panel owns the knob and the knob owns
        // this callback. The view has its own lifetime, hence the check on safe.
        k->onValueChange = [safe, panelPtr, i, k]
        {
            if (safe != nullptr)
                safe->knobChanged(panelPtr->specs[(size_t)i], k->getValue());
        };
        panel->addAndMakeVisible(k);
    }
    const int count = (int)rows.size();
    const int columns = std::max(1, std::min(5, count));
    // Sizing comes after the loop, since it triggers resized, which places the knobs added so far.
    // The line count rounds up: six knobs give (6 + 4) / 5 = 2 lines and a height of 230.
    panel->setSize(std::max(300, 82 * columns), 100 * ((count + 4) / 5) + 30);

    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;
    if (openBox != nullptr)
        openBox->dismiss();
    // The box takes ownership of the panel. It is added to the parent, so the button's area is
    // shifted from this view's coordinates into the parent's.
    openBox = &juce::CallOutBox::launchAsynchronously(std::move(panel), button + getPosition(), parent);
}

} // namespace quorvane
