/*
 * Runs the video page on one 33 ms timer that moves the panel through Idle, Armed and Encoding.
 * While not encoding, a tick analyses the newest audio in the processor's capture ring and draws a
 * preview frame from it. Arming waits for playback or sound, marks a start sample in the ring and,
 * once enough samples have followed, copies that stretch out and hands it to a Job thread. Later
 * ticks poll the job's progress and collect its result, after which the share buttons appear. The
 * state field decides what a tick, a click on the main button and paint() do, so code that changes
 * it also has to refresh the button through applyThemeColours().
 */
#include "VideoPanel.h"

#include "VideoPanelJob.h"
#include "platform/DesktopOpener.h"
#include "platform/UserFolders.h"
#include "services/InstallationConfig.h"
#include "services/SettingsStore.h"
#include "visuals/ThemeFonts.h"
#include "visuals/ThemePalette.h"

#include <algorithm>
#include <cmath>

namespace quorvane
{
namespace
{
// The preview analyses at most this many seconds of the newest audio, 288000 samples at 48 kHz.
constexpr int previewSeconds = 6;
// Below this count, about 0.17 s at 48 kHz, the preview draws no new frame and the tick counts as
// stalled.
constexpr int minPreviewSamples = 8192;
// Milliseconds without a new sample in the ring before the status text treats the host as stopped.
constexpr juce::uint32 stillAfterMs = 2500;

const char* readyText = "Ready: press play in your DAW. Recording starts with your track.";

// The literals here spell non-ASCII characters as UTF-8 bytes, which have to be decoded
// explicitly; plain ASCII text can go straight into a juce::String.
juce::String utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text));
}

// Rounding to the nearest integer, ties to even.
int roundEven(double v)
{
    // nearbyint follows the current rounding mode, which by default takes 2.5 to 2 and 3.5 to 4.
    // Layout and preview size both round through here, so they agree to the pixel.
    return (int)std::nearbyint(v);
}

// Sizes are the default 17 px times a factor for the theme: 1.08, 1.12, 1.3 or 0.88. tileFont()
// applies the same factors to 16 px, so a change to one theme's factor belongs in both.
juce::Font fieldFont()
{
    switch (currentThemeIndex)
    {
    case themeVector:
        return dotGothicFont(18.36f, 0.0f);
    case themeRetro:
        return themeTypefaceFont(0, 19.04f, 0.03f);
    case themeSketch:
        return themeTypefaceFont(5, 22.1f, 0.02f);
    case themeSlate:
    case themeSession:
        return juce::Font(14.96f);
    default:
        return juce::Font(17.0f);
    }
}

juce::Font tileFont()
{
    switch (currentThemeIndex)
    {
    case themeVector:
        return dotGothicFont(17.28f, 0.0f);
    case themeRetro:
        return themeTypefaceFont(0, 17.92f, 0.03f);
    case themeSketch:
        return themeTypefaceFont(5, 20.8f, 0.02f);
    case themeSlate:
    case themeSession:
        return juce::Font(14.08f, juce::Font::bold);
    default:
        return juce::Font(16.0f, juce::Font::bold);
    }
}

// Shrinks each channel's distance to white by the factor 1.15 and keeps alpha. A channel of 100 is
// 155 away from 255; 155 / 1.15 truncates to 134, giving 121. A channel at 255 stays there, so
// nothing can overflow.
juce::Colour brightened(juce::Colour c)
{
    const auto up = [](juce::uint8 v) { return (juce::uint8)(255 - (int)((255 - v) / 1.15)); };
    return juce::Colour(up(c.getRed()), up(c.getGreen()), up(c.getBlue()), c.getAlpha());
}

void sectionLabel(juce::Graphics& g, const juce::String& text, int x, int y, int width)
{
    g.setColour(uiColour(4));
    g.setFont(themeFont(12.0f, juce::Font::bold));
    g.drawText(text, x, y, width, 16, juce::Justification::centredLeft, true);
}
} // namespace

VideoPanel::VideoPanel(QuorvaneProcessor& p, std::function<void()> close)
    : onClose(std::move(close)), closeButton(utf8("\xc3\x97")), processor(p)
{
    setOpaque(false);
    styleIndex = viz::findStyle(settings::get("vid_style", "vector").toString());
    // Any stored value other than 30 falls back to 15, so length holds one of the two values the
    // buttons offer.
    length = (int)settings::get("vid_len", 15) == 30 ? 30 : 15;

    previewRenderer.style = std::min(styleIndex, (int)viz::styles().size() - 1);
    previewRenderer.resetState();
    previewRenderer.overlayDirty = true;

    const auto config = services::InstallationConfig::load();
    makerWebsite = config.makerWebsite();
    previewRenderer.setMakerWebsite(makerWebsite); // the preview shows the footer the video will have
    instagramRoot = config.shareInstagram();
    tiktokRoot = config.shareTikTok();
    youtubeRoot = config.shareYouTube();

    // Each field is paired with its longest allowed text, in characters, and the hint shown while
    // it is empty.
    const std::pair<juce::TextEditor*, std::pair<int, const char*>> fields[] = {
        {&handleField, {32, "@yourname"}},
        {&titleField, {40, "Optional"}},
        {&captionField, {60, "Leave blank for none"}}};
    for (const auto& [field, spec] : fields)
    {
        addAndMakeVisible(*field);
        field->setIndents(10, 9);
        field->setInputRestrictions(spec.first);
        field->setTextToShowWhenEmpty(spec.second, uiColour(4));
        // Each edit goes to the preview at once, while the settings are written when the field
        // loses focus, not on every keystroke.
        field->onTextChange = [this] { previewRenderer.setCaptions(collectCaptions()); };
        field->onFocusLost = [this] { saveTextFields(); };
    }
    // Passing false suppresses the change callback, so the restored texts do not reach the preview
    // from here; the setCaptions() call further down delivers them.
    handleField.setText(settings::get("vid_handle", "").toString(), false);
    titleField.setText(settings::get("vid_title", "").toString(), false);

    for (auto* b : {&fifteenButton, &thirtyButton, &makeButton, &closeButton})
        addAndMakeVisible(*b);
    // addChildComponent() adds the buttons without showing them; setShareVisible() controls their
    // visibility from then on.
    for (auto* b : {&instagramButton, &tiktokButton, &youtubeButton, &folderButton})
        addChildComponent(*b);
    setShareVisible(false);

    // length has to be set before applyThemeColours(), which derives the toggle state of both
    // length buttons from it.
    fifteenButton.onClick = [this]
    {
        length = 15;
        settings::set("vid_len", "15");
        applyThemeColours();
    };
    thirtyButton.onClick = [this]
    {
        length = 30;
        settings::set("vid_len", "30");
        applyThemeColours();
    };
    makeButton.onClick = [this] { toggleRecording(); };
    instagramButton.onClick = [this] { share("Instagram", sharePage(instagramRoot, "/")); };
    tiktokButton.onClick = [this] { share("TikTok", sharePage(tiktokRoot, "/tiktokstudio/upload")); };
    youtubeButton.onClick = [this] { share("YouTube Shorts", sharePage(youtubeRoot, "/upload")); };
    folderButton.onClick = [this] { revealVideo(); };
    closeButton.setTooltip("Close");
    closeButton.onClick = [this] { closeClicked(); };

    previewRenderer.setCaptions(collectCaptions());
    const double rate = processor.getSampleRate();
    // The sample rate can still be zero before the host has prepared the processor, so 48 kHz
    // stands in to size the ring.
    processor.getCaptureRing().resize(rate > 0.0 ? rate : 48000.0);

    applyThemeColours();
    // About 30 ticks a second, which drive the preview as well as the recording and export states.
    startTimer(33);
}

// The timer stops first so that no tick can meet a half-destroyed panel. Dropping the job then
// signals its thread and waits without a time limit, so closing during an export blocks until the
// thread has left run().
VideoPanel::~VideoPanel()
{
    stopTimer();
    job.reset();
}

juce::File VideoPanel::videoFolder()
{
    return platform::userDesktopFolder().getChildFile("QUORVANE Videos");
}

// The preview is a 9:16 box with 40 px above and below, and the controls fill the column to its
// right. For 1280 x 880 the preview is (880 - 80) * 9 / 16 = 450 wide and the column starts at
// 540. That leaves 740: a full row is 700, a half row and a tile are 345 each with a 10 px gap,
// and a share slot is 670 / 4 = 167 after truncation.
VideoPanel::Layout VideoPanel::layoutFor(int w, int h)
{
    Layout l{};
    l.previewWidth = roundEven((h * 1080.0 - 86400.0) / 1920.0);
    l.columnX = l.previewWidth + 90;
    const int available = w - l.columnX;
    l.fullWidth = available - 40;
    l.halfWidth = (available - 50) / 2;
    l.shareSlot = (available - 70) / 4;
    l.tileWidth = (w - l.previewWidth - 140) / 2;
    return l;
}

// Tiles fill two columns row by row, 52 px apart. Tile 3 sits in the right column of the second
// row, at y = 176 + 52 = 228. Four rows end at 376, above the label at 394; a fifth would reach
// 428 and overlap it.
juce::Rectangle<int> VideoPanel::tileBounds(int i) const
{
    const auto l = layoutFor(getWidth(), getHeight());
    return {l.columnX + (i % 2) * (l.tileWidth + 10), 176 + (i / 2) * 52, l.tileWidth, 44};
}

// The vertical positions are fixed and have to match the labels that paint() draws, for instance
// the fields at 412 under their labels at 394.
void VideoPanel::resized()
{
    const int w = getWidth();
    const auto l = layoutFor(w, getHeight());
    const int x0 = l.columnX, f = l.fullWidth, e = l.halfWidth, s = l.shareSlot;
    closeButton.setBounds(w - 58, 16, 42, 42);
    handleField.setBounds(x0, 412, e, 40);
    titleField.setBounds(l.previewWidth + 100 + e, 412, e, 40);
    captionField.setBounds(x0, 486, f, 40);
    fifteenButton.setBounds(x0, 556, 120, 36);
    thirtyButton.setBounds(l.previewWidth + 220, 556, 120, 36);
    makeButton.setBounds(x0, 616, f, 54);
    instagramButton.setBounds(x0, 764, s, 40);
    tiktokButton.setBounds(x0 + (s + 10), 764, s, 40);
    youtubeButton.setBounds(x0 + 2 * (s + 10), 764, s, 40);
    // The last button takes what is left of the row, so pixels lost when the slot width was
    // truncated do not leave a ragged right edge. With a row of 700 and slots of 167 it is 700 - 3
    // * 177 = 169 wide.
    folderButton.setBounds(x0 + 3 * (s + 10), 764, f - 3 * (s + 10), 40);
}

// Besides colours and fonts this brings the length buttons and the main button's caption in line
// with length and state, so it also runs after changes to those and not just after a theme change.
void VideoPanel::applyThemeColours()
{
    const auto font = fieldFont();
    for (auto* field : {&handleField, &titleField, &captionField})
    {
        field->setColour(juce::TextEditor::backgroundColourId, uiColour(0));
        field->setColour(juce::TextEditor::outlineColourId, uiColour(2));
        field->setColour(juce::TextEditor::focusedOutlineColourId, themeColour(1));
        field->setColour(juce::TextEditor::textColourId, uiColour(3));
        field->setColour(juce::CaretComponent::caretColourId, uiColour(3));
        // The empty text is dim in the theme in force, not the one the panel opened in.
        field->setTextToShowWhenEmpty(field->getTextToShowWhenEmpty(), uiColour(4));
        // setFont() covers text typed from now on; the text already in the field needs the second
        // call to change.
        field->setFont(font);
        field->applyFontToAllText(font, true);
    }
    for (auto* b : {&fifteenButton, &thirtyButton, &instagramButton, &tiktokButton, &youtubeButton,
                    &folderButton, &closeButton})
    {
        b->setColour(juce::TextButton::buttonColourId, uiColour(1));
        b->setColour(juce::TextButton::buttonOnColourId, uiColour(3));
        b->setColour(juce::TextButton::textColourOffId, uiColour(3));
        b->setColour(juce::TextButton::textColourOnId, juce::Colour(0xff050507u));
    }
    fifteenButton.setToggleState(length == 15, juce::dontSendNotification);
    thirtyButton.setToggleState(length == 30, juce::dontSendNotification);
    makeButton.setColour(juce::TextButton::buttonColourId, state == Idle ? themeColour(0) : uiColour(1));
    makeButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    const juce::String makeText = state == Idle ? "MAKE MY VIDEO" : "CANCEL";
    if (makeButton.getButtonText() != makeText)
        makeButton.setButtonText(makeText);
    repaint();
}

void VideoPanel::paint(juce::Graphics& g)
{
    const int h = getHeight();
    const auto l = layoutFor(getWidth(), h);
    const int pw = l.previewWidth, x0 = l.columnX, f = l.fullWidth;

    g.fillAll(uiColour(0).withAlpha((juce::uint8)247));
    // The black frame reaches 6 px beyond the preview box on each side. The widths are held at
    // zero or more because a very low panel makes the preview width negative.
    const juce::Rectangle<float> frame(34.0f, 34.0f, (float)std::max(pw + 12, 0), (float)std::max(h - 68, 0));
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(frame, 22.0f);
    const juce::Rectangle<float> box(40.0f, 40.0f, (float)pw, (float)(h - 80));
    if (previewImage.isValid())
    {
        juce::Graphics::ScopedSaveState saved(g);
        // The image is a plain rectangle, so a clip path rounds its corners; the saved state lifts
        // the clip again before the outline is drawn.
        juce::Path clip;
        clip.addRoundedRectangle(box, 16.0f);
        g.reduceClipRegion(clip);
        g.drawImage(previewImage, box, juce::RectanglePlacement::stretchToFit);
    }
    g.setColour(uiColour(2));
    g.drawRoundedRectangle(frame, 22.0f, 1.5f);

    // More than 20 stalled ticks is roughly 0.7 s, so a short gap in the sound does not flash the
    // hint.
    if (state == Idle && stalledTicks > 20)
    {
        // Centres the 64 px hint in the preview box and then moves it down by 18% of the box
        // height. For a height of 880 that is 40 + 368 + 144 = 552.
        const float hintY = 40.0f + ((float)(h - 80) - 64.0f) / 2.0f + 0.18f * (float)(h - 80);
        const juce::Rectangle<float> hint(60.0f, hintY, (float)(pw - 40), 64.0f);
        g.setColour(juce::Colours::black.withAlpha(0.72f));
        g.fillRoundedRectangle(hint, 14.0f);
        g.setColour(uiColour(3));
        g.setFont(themeFont(16.0f, juce::Font::bold));
        g.drawFittedText("Press play in your DAW:\nit draws QUORVANE's output", hint.toNearestInt(),
                         juce::Justification::centred, 2);
    }

    g.setColour(themeColour(1));
    g.setFont(themeFont(13.0f, juce::Font::bold));
    g.drawText(utf8("MAKE IT \xc2\xb7 SHARE TO INSTAGRAM, TIKTOK + YOUTUBE SHORTS"), x0, 40, f, 18,
               juce::Justification::centredLeft, true);
    g.setColour(uiColour(3));
    g.setFont(themeFont(32.0f, juce::Font::bold));
    g.drawText("TURN IT INTO A REEL / TIKTOK", x0, 62, f, 40, juce::Justification::centredLeft, true);
    g.setColour(uiColour(4));
    g.setFont(themeFont(15.0f));
    g.drawFittedText("A 9:16 video for Reels, TikTok and Shorts with your @ on it. Every frame is drawn from "
                     "QUORVANE's actual output.",
                     x0, 106, f, 40, juce::Justification::topLeft, 2);

    sectionLabel(g, "STYLE", x0, 156, f);
    const auto& table = viz::styles();
    for (int i = 0; i < (int)table.size(); ++i)
    {
        const auto r = tileBounds(i).toFloat();
        const bool selected = i == styleIndex;
        g.setColour(selected ? brightened(uiColour(1)) : uiColour(0));
        g.fillRoundedRectangle(r, 12.0f);
        g.setColour(selected ? uiColour(3) : uiColour(2));
        g.drawRoundedRectangle(r.getX() + 0.75f, r.getY() + 0.75f, std::max(r.getWidth() - 1.5f, 0.0f), 42.5f,
                               12.0f, selected ? 2.0f : 1.2f);
        const auto accent = viz::palette(table[(size_t)i].palette).accent;
        g.setColour(accent.withAlpha((juce::uint8)89));
        // Halo and dot share the centre (x + 21, y + 22): 12 + 18 / 2 and 16 + 10 / 2 both give
        // 21.
        g.fillEllipse(r.getX() + 12.0f, r.getY() + 13.0f, 18.0f, 18.0f);
        g.setColour(accent);
        g.fillEllipse(r.getX() + 16.0f, r.getY() + 17.0f, 10.0f, 10.0f);
        g.setColour(uiColour(3));
        g.setFont(tileFont());
        g.drawText(table[(size_t)i].displayName, (int)r.getX() + 40, (int)r.getY(),
                   std::max((int)r.getWidth() - 40, 0), 44, juce::Justification::centredLeft, true);
    }

    sectionLabel(g, "YOUR @", x0, 394, f);
    // Gives the same x as titleField in resized(), because (f - 10) / 2 equals the half width.
    const int titleX = x0 + 10 + (f - 10) / 2;
    sectionLabel(g, "LOOP NAME", titleX, 394, f - (titleX - x0));
    sectionLabel(g, "CAPTION (OPTIONAL)", x0, 468, f);
    sectionLabel(g, "LENGTH", x0, 538, f);

    if (statusText.isNotEmpty())
    {
        g.setColour(statusColour);
        g.setFont(themeFont(15.0f, juce::Font::bold));
        g.drawFittedText(statusText, x0, 680, f, 40, juce::Justification::topLeft, 2);
    }
    // A negative progress means there is no bar to show, which is different from an empty bar at
    // 0.
    if (progress >= 0.0f)
    {
        g.setColour(uiColour(2));
        g.fillRoundedRectangle((float)x0, 724.0f, (float)f, 8.0f, 4.0f);
        g.setColour(state == Armed ? themeColour(0) : themeColour(1));
        // The clamp matters while recording, since a tick can find more samples than needed and
        // push progress slightly above 1.
        g.fillRoundedRectangle((float)x0, 724.0f, std::max((float)f * std::clamp(progress, 0.0f, 1.0f), 0.0f),
                               8.0f, 4.0f);
    }
    if (shareVisible)
        sectionLabel(g, "SHARE IT", x0, 744, f);
    else
    {
        g.setColour(uiColour(4));
        g.setFont(themeFont(13.0f));
        g.drawFittedText("Hit MAKE, then play your track: QUORVANE records its own output in real time, then "
                         "writes an .mp4 to Desktop / QUORVANE Videos.",
                         x0, h - 74, f, 36, juce::Justification::topLeft, 2);
    }
}

void VideoPanel::mouseUp(const juce::MouseEvent& e)
{
    // The running job has its own copy of the style, so the tiles ignore clicks until it ends.
    // While armed a click still counts, because the style is read when the recording completes.
    if (state == Encoding)
        return;
    const auto at = e.getPosition();
    for (int i = 0; i < (int)viz::styles().size(); ++i)
        if (tileBounds(i).contains(at))
        {
            styleClicked(i);
            return;
        }
}

// The index has to be a valid row of viz::styles(), as tile hits are, because it is used to look
// up the id. The setting stores that id and not the index, so reordering the table keeps a user's
// choice.
void VideoPanel::styleClicked(int index)
{
    styleIndex = index;
    previewRenderer.style = std::min(index, (int)viz::styles().size() - 1);
    previewRenderer.resetState();
    previewRenderer.overlayDirty = true;
    previewRenderer.setCaptions(collectCaptions());
    settings::set("vid_style", viz::styles()[(size_t)index].id);
    repaint();
}

// The preview rests during encoding. While armed both steps run in one tick and share the scratch
// buffers, so updatePreview() has to be finished with them before tickArmed() refills them.
void VideoPanel::timerCallback()
{
    if (state != Encoding)
        updatePreview();
    if (state == Armed)
        tickArmed();
    else if (state == Encoding)
        tickEncoding();
}

// Reads the newest stretch of the ring, analyses it on a time axis counted in seconds of captured
// samples, and renders one frame into previewImage. It also keeps stalledTicks, which decides
// whether paint() shows the hint.
void VideoPanel::updatePreview()
{
    auto& ring = processor.getCaptureRing();
    if (!ring.ready.load())
        return;
    const auto total = (uint64_t)ring.total.load(std::memory_order_acquire);
    const double rate = ring.sampleRate.load();
    const int n = (int)std::min((uint64_t)(rate * previewSeconds), total);
    leftScratch.resize((size_t)std::max(n, 0));
    rightScratch.resize((size_t)std::max(n, 0));
    // This also keeps a sample rate of zero away from the division below, since n is then zero as
    // well.
    if (n < minPreviewSamples || !ring.read(total - (uint64_t)n, n, leftScratch.data(), rightScratch.data()))
    {
        ++stalledTicks;
        repaint();
        return;
    }

    const double bpm = ring.bpm.load();
    const double beatSeconds = 60.0 / std::clamp(bpm, 40.0, 300.0);
    const double now = (double)total / rate;
    const double beat = ring.beatAt(total);
    // A beat position that drops by more than 0.05, as when the host loops or is moved back, or a
    // new tempo makes the renderer's carried state stale. Setting the restart time far into the
    // past forces a recalibration in this same tick.
    if (beat < previewBeat - 0.05 || std::abs(bpm - previewBpm) > 0.01)
    {
        previewRenderer.resetState();
        previewRestartTime = -1e9;
    }
    previewBeat = beat;
    previewBpm = bpm;
    // Recalibrates after more than two seconds of captured audio. The second test covers a sample
    // count that has gone backwards, which would otherwise hold recalibration off until the old
    // time was passed again.
    const bool recalibrate = now - previewRestartTime > 2.0 || now < previewRestartTime;
    if (recalibrate)
        previewRestartTime = now;
    // The time arguments are the buffer's first sample and the moment of beat 0. At 120 bpm a beat
    // lasts 0.5 s, so with now = 10 s and beat = 8 the origin is 10 - 4 = 6 s.
    previewAnalysis.update(leftScratch.data(), rightScratch.data(), n, rate, bpm,
                           (double)(total - (uint64_t)n) / rate, now - beat * beatSeconds, recalibrate, true);

    float peak = 0.0f;
    // Looks at the last half second only, so the hint appears soon after the sound ends and not
    // after the whole analysed stretch has gone quiet.
    for (int i = std::max(n - (int)(rate * 0.5), 0); i < n; ++i)
        peak = std::max(peak, std::abs(leftScratch[(size_t)i]) + std::abs(rightScratch[(size_t)i]));
    // Both a ring that stands still and one that fills with near silence count as stalled; one
    // tick with fresh, audible sound resets the count.
    stalledTicks = (total == previewRingTotal || peak < 1e-4f) ? stalledTicks + 1 : 0;
    previewRingTotal = total;

    const int h = getHeight();
    const int w = roundEven((h * 1080.0 - 86400.0) / 1920.0);
    // Renders at physical pixels: a 450 px preview at display scale 2 gives a 900 x 1600 image.
    // The upper limit is the full 1080 px frame width, beyond which paint() stretches the image.
    const int pixelWidth = std::clamp(
        roundEven(w * (double)juce::Component::getApproximateScaleFactorForComponent(this)), 90, 1080);
    const int pixelHeight = roundEven(pixelWidth * 1920.0 / 1080.0);
    if (!previewImage.isValid() || previewImage.getWidth() != pixelWidth)
        previewImage =
            juce::Image(juce::Image::ARGB, pixelWidth, pixelHeight, false, juce::SoftwareImageType());
    {
        juce::Graphics g(previewImage);
        previewRenderer.render(g, previewAnalysis, now - 0.03, (float)pixelWidth / 1080.0f, -1.0f);
    }
    // Repaints just the preview and its outline, sparing the rest of the page a redraw on each
    // tick.
    repaint(32, 32, std::max(w + 16, 0), std::max(h - 64, 0));
}

void VideoPanel::toggleRecording()
{
    if (state != Idle)
        cancel();
    else
        armRecording();
}

// Nothing is recorded yet: this makes sure the ring is long enough and resets the bookkeeping that
// tickArmed() works from.
void VideoPanel::armRecording()
{
    saveTextFields();
    setShareVisible(false);
    auto& ring = processor.getCaptureRing();
    const double rate = ring.sampleRate.load();
    // Sets 8192 samples of the ring aside and asks for one second more than the video. For 30 s at
    // 48 kHz the capacity has to be at least 31 * 48000 + 8192 = 1496192 samples, or the ring is
    // resized. A capacity of zero gives 0 and so leads to a resize too.
    const double available = ring.capacity > 0 ? ((double)ring.capacity - 8192.0) / std::max(rate, 1.0) : 0.0;
    if (available < length + 1)
        ring.resize(rate);
    waitingForStart = true;
    recordStart = 0;
    // Read after the possible resize, so that movement is measured against the ring as it now
    // stands.
    lastRingTotal = (uint64_t)ring.total.load();
    lastRingMovement = juce::Time::getMillisecondCounter();
    state = Armed;
    progress = 0.0f;
    statusText = readyText;
    statusColour = themeColour(0);
    repaint();
    applyThemeColours();
}

// Works in two phases: until playback or sound is found it just updates the status, then it counts
// samples from recordStart until the chosen length is reached. The audio stays in the ring
// meanwhile and is copied out once, at the end.
void VideoPanel::tickArmed()
{
    auto& ring = processor.getCaptureRing();
    const auto total = (uint64_t)ring.total.load(std::memory_order_acquire);
    const double rate = ring.sampleRate.load();
    const auto now = juce::Time::getMillisecondCounter();
    if (total != lastRingTotal)
    {
        lastRingTotal = total;
        lastRingMovement = now;
    }
    // Unsigned subtraction stays right when the millisecond counter wraps round to zero.
    const bool moving = now - lastRingMovement <= stillAfterMs;

    if (waitingForStart)
    {
        const int n = (int)std::min((uint64_t)(rate * 0.1), total);
        leftScratch.assign((size_t)std::max(n, 0), 0.0f);
        rightScratch.assign((size_t)std::max(n, 0), 0.0f);
        float peak = 0.0f;
        if (n >= 1 && ring.read(total - (uint64_t)n, n, leftScratch.data(), rightScratch.data()))
            for (int i = 0; i < n; ++i)
                peak = std::max(peak, std::abs(leftScratch[(size_t)i]) + std::abs(rightScratch[(size_t)i]));
        // Either sign is enough: the host reports that it is playing, or the last 0.1 s holds
        // sound, which covers a host that sends audio without reporting playback.
        if (!(ring.playing.load() || peak > 1e-4f))
        {
            statusText =
                moving ? juce::String(readyText)
                       : juce::String("Waiting for audio: press play in your DAW (QUORVANE must be on a "
                                      "track that's playing).");
            repaint();
            return;
        }
        waitingForStart = false;
        // Starts at the beginning of the examined 0.1 s and not at its end, so the onset that
        // triggered the recording is kept.
        recordStart = total - (uint64_t)n;
    }

    samplesToRecord = (int)(length * rate);
    // Counts captured samples, not elapsed time, so progress stands still while the host sends
    // nothing and goes on when it resumes.
    const auto recorded = total - recordStart;
    progress = (float)recorded / (float)samplesToRecord;
    statusText = moving
                     ? "RECORDING " + juce::String((int)((double)recorded / rate)) + " / " +
                           juce::String(length) + utf8(" s \xc2\xb7 keep your track playing")
                     : utf8("PAUSED \xc2\xb7 your DAW stopped sending audio. Press play to keep recording.");
    if (recorded < (uint64_t)samplesToRecord)
    {
        repaint();
        return;
    }

    // Takes exactly samplesToRecord from the start mark, for example 720000 for 15 s at 48 kHz;
    // samples that arrived after that are left out.
    std::vector<float> left((size_t)samplesToRecord, 0.0f), right((size_t)samplesToRecord, 0.0f);
    // A failed read means the stretch cannot be had from the ring, so the panel goes back to Idle
    // without creating a job or a file.
    if (!ring.read(recordStart, samplesToRecord, left.data(), right.data()))
    {
        state = Idle;
        progress = -1.0f;
        setStatus("The recording got interrupted. Try again.", themeColour(0));
        applyThemeColours();
        return;
    }

    const double bpm = ring.bpm.load();
    const double beatSeconds = 60.0 / std::clamp(bpm, 40.0, 300.0);
    // Keeps just the position within the beat, since the job's time axis starts at 0 with the
    // first recorded sample. Starting at beat 7.25 at 120 bpm gives f = 0.25 and an offset of
    // -0.125 s, the moment of the last beat before the start. fmod keeps the sign, so a beat of
    // -0.25 in a count-in becomes 0.75.
    double f = std::fmod(ring.beatAt(recordStart), 1.0);
    if (f < 0.0)
        f += 1.0;
    const double beatOffset = -f * beatSeconds;

    const auto folder = videoFolderProvider();
    if (!folder.isDirectory())
        folder.createDirectory();
    auto file = videoFileFor(folder, styleIndex, juce::Time::getCurrentTime());

    job.reset();
    // The job gets its own copies of the style, texts and website and takes over the audio, so
    // edits made during the export do not reach the video.
    job = std::make_unique<Job>(file, std::move(left), std::move(right), rate, bpm, beatOffset, styleIndex,
                                collectCaptions(), makerWebsite);
    job->startThread();
    state = Encoding;
    progress = 0.0f;
    setStatus("Making your video...", themeColour(1));
    repaint();
}

void VideoPanel::tickEncoding()
{
    if (job == nullptr)
        return;
    progress = job->progress.load();
    statusText = "Making your video... " + juce::String(juce::roundToInt(progress * 100.0f)) + "%";
    // run() stores done last, after error and ok are settled, so both are read only once done is
    // seen.
    if (job->done.load())
    {
        const bool ok = job->ok.load();
        const auto error = job->error;
        // Copied before the job is destroyed. It is set after a failure too, which is why share()
        // and revealVideo() check that the file exists.
        lastVideoFile = job->outputFile;
        // This raises the exit flag, but run() made its last check of that flag before storing
        // done, so a finished video is not taken for a cancelled one.
        job->stopThread(2000);
        job.reset();
        state = Idle;
        progress = -1.0f;
        if (ok)
        {
            setStatus(utf8("Saved to Desktop \xe2\x80\xba QUORVANE Videos. Now share it:"), themeColour(1));
            setShareVisible(true);
        }
        else
            setStatus("Couldn't make the video: " + error, themeColour(0));
        applyThemeColours();
    }
    repaint();
}

// Serves both busy states: while armed there is no job, so only the state and status are reset.
void VideoPanel::cancel()
{
    if (job != nullptr)
    {
        // A job that finished before this tick could collect it has left its video behind: a cancelled
        // export never stays on disk, whichever side of its last frame the click came.
        job->signalThreadShouldExit();
        // Waits without a limit because ok is final only once run() has returned; the message
        // thread is blocked until then.
        job->waitForThreadToExit(-1);
        if (job->ok.load())
            job->outputFile.deleteFile();
        job.reset();
    }
    state = Idle;
    progress = -1.0f;
    statusText = "Cancelled.";
    statusColour = uiColour(4);
    repaint();
    applyThemeColours();
}

void VideoPanel::closeClicked()
{
    saveTextFields();
    if (onClose)
        onClose();
}

juce::File VideoPanel::videoFileFor(const juce::File& folder, int style, const juce::Time& when)
{
    const auto& table = viz::styles();
    // The clamp lets an out-of-range style still yield a name, from the nearest end of the table.
    const auto& row = table[(size_t)std::clamp(style, 0, (int)table.size() - 1)];
    // The time is written with dots because Windows does not allow colons in file names: 14:05:09
    // becomes 14.05.09.
    return folder.getNonexistentChildFile("QUORVANE " + juce::String(row.displayName) + " " +
                                              when.formatted("%Y-%m-%d %H.%M.%S"),
                                          ".mp4", false);
}

juce::String VideoPanel::sharePage(const juce::String& root, const char* path)
{
    // An empty result tells share() to skip the browser. The path is appended as it stands and
    // brings its own leading slash.
    return root.isEmpty() ? juce::String() : root + path;
}

juce::String VideoPanel::shareCaption(const juce::String& handleText, const juce::String& website)
{
    auto handle = handleText.trim();
    // Strips each leading @ so that the one added below is the only one: both "name" and "@@name"
    // end as "@name". A field holding just "@" becomes empty and adds no handle.
    while (handle.startsWithChar('@'))
        handle = handle.substring(1);
    auto text = utf8("Made with QUORVANE, the free cube FX plugin \xf0\x9f\xa7\x8a");
    if (website.isNotEmpty())
        text << " " << website;
    if (handle.isNotEmpty())
        text << "  @" << handle;
    return text + "\n#quorvaneplugin #producer #beats";
}

void VideoPanel::share(const juce::String& serviceName, const juce::String& pageAddress)
{
    // The file may have been moved or deleted since the export; then nothing is copied or opened.
    if (lastVideoFile == juce::File() || !lastVideoFile.existsAsFile())
        return;
    // Uses the handle as it stands in the field now, which may differ from the one drawn into the
    // video.
    juce::SystemClipboard::copyTextToClipboard(shareCaption(handleField.getText(), makerWebsite));
    platform::openFolder(lastVideoFile.getParentDirectory());
    if (pageAddress.isNotEmpty())
        platform::openWebLink(pageAddress);
    setStatus("Caption copied. Drag the video from the folder into " + serviceName +
                  utf8(" \xe2\x80\x94 or AirDrop it to your phone and post from the app."),
              themeColour(1));
}

void VideoPanel::revealVideo()
{
    if (lastVideoFile != juce::File() && lastVideoFile.existsAsFile())
        platform::openFolder(lastVideoFile.getParentDirectory());
}

// Preview and export both take their texts from here, so the trimmed text seen in the preview is
// the one the video gets.
viz::Captions VideoPanel::collectCaptions() const
{
    viz::Captions c;
    c.handle = handleField.getText().trim();
    c.title = titleField.getText().trim();
    c.caption = captionField.getText().trim();
    return c;
}

// The caption is left out on purpose of this pair: the constructor restores just the handle and
// the title, so a caption lasts as long as the panel.
void VideoPanel::saveTextFields()
{
    settings::set("vid_handle", handleField.getText().trim());
    settings::set("vid_title", titleField.getText().trim());
}

void VideoPanel::setShareVisible(bool show)
{
    shareVisible = show;
    for (auto* b : {&instagramButton, &tiktokButton, &youtubeButton, &folderButton})
        b->setVisible(show);
    // paint() swaps the share label for the hint at the bottom according to this flag, so the page
    // needs a redraw along with the buttons.
    repaint();
}

void VideoPanel::setStatus(const juce::String& text, juce::Colour colour)
{
    statusText = text;
    statusColour = colour;
    repaint();
}

} // namespace quorvane
