/*
 * Runs EQ MATCH from the menu to the finished bands, which bend the track's spectrum toward that
 * of a chosen song. songChosen starts the matcher's thread on the song and resets the track
 * capture; each matchStep then adds track frames from the EQ's preRing until both sides are ready
 * and fitMatch writes the bands. matcher.state links the steps: 0 is idle, 1 reading, 2 read, and
 * a negative value a failed read.
 */
#include "MixPanel.h"

#include "mix/dsp/RackTables.h"
#include "platform/UserFolders.h"
#include "presets/model/PresetFile.h"
#include "visuals/ThemePalette.h"

namespace quorvane::mix
{

juce::PopupMenu MixPanel::buildMatchMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("EQ MATCH");
    menu.addItem(1, "Match to a song file...");
    // Cancel is offered while a match is active or the song is still being read, and undo only
    // while a rack string is stored.
    menu.addItem(2, "Cancel", matcher.active || matcher.state.load() == 1);
    menu.addItem(3, "Undo the last match", undoRack.isNotEmpty());
    return menu;
}

void MixPanel::showMatchMenu()
{
    // The menu answers later, when the panel may already be gone; the safe pointer then turns null
    // and the result is dropped.
    juce::Component::SafePointer<MixPanel> safe(this);
    buildMatchMenu().showMenuAsync(juce::PopupMenu::Options()
                                       .withTargetComponent(&matchButton)
                                       .withTargetScreenArea(matchButton.getScreenBounds()),
                                   [safe](int result)
                                   {
                                       if (auto* panel = safe.getComponent())
                                           panel->matchMenuResult(result);
                                   });
}

// A dismissed menu gives 0, which none of the branches takes.
void MixPanel::matchMenuResult(int result)
{
    if (result == 1)
        chooseSong();
    else if (result == 2)
    {
        stopMatch();
        statusText = "EQ MATCH cancelled";
        repaint();
    }
    else if (result == 3)
    {
        processor.applyRackString(undoRack);
        // Undo goes back one step only: emptying the string disables the menu item until the next
        // match has been fitted.
        undoRack = {};
        statusText = "EQ MATCH undone";
        graph.selectBand(-1);
        repaint();
    }
}

void MixPanel::chooseSong()
{
    // The chooser is a member because it has to outlive this call while its window is open.
    chooser = std::make_unique<juce::FileChooser>("Pick a song with the sound you want",
                                                  platform::userMusicFolder(),
                                                  "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.m4a;*.ogg");
    juce::Component::SafePointer<MixPanel> safe(this);
    chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [safe](const juce::FileChooser& fc)
                         {
                             if (auto* panel = safe.getComponent())
                                 panel->songChosen(fc.getResult());
                         });
}

void MixPanel::stopMatch()
{
    matcher.active = false;
    // Waits up to 4 s for the thread before clearing the state, so that a result stored on its way
    // out does not remain.
    matcher.stopThread(4000);
    matcher.state = 0;
    matchProgress = {};
}

void MixPanel::songChosen(const juce::File& file)
{
    // Cancelling the chooser gives an empty file, and a match already running then carries on.
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;
    // An earlier reading thread has to end before the song fields are replaced under it.
    matcher.stopThread(4000);
    matcher.songFile = file;
    matcher.songName = file.getFileNameWithoutExtension();
    // Set before the thread starts, so that it cannot overwrite the thread's own result.
    matcher.state = 1;
    matcher.startThread();
    matcher.active = true;
    matcher.trackSeconds = 0.0;
    matcher.trackPower.assign((size_t)matchHop, 0.0);
    matcher.trackFrames = 0;
    matcher.captured = false;
    replacedByMatch = {};
    if (juce::roundToInt(paramValue("eqType")) == 0)
    {
        // Only what is really changed gets noted: an EQ that was off adds ";eq=0.00", and one
        // already on adds nothing.
        replacedByMatch << ";eq=" << juce::String(paramValue("eqType"), 2);
        setParam("eqType", (float)eqClean);
    }
    if (juce::roundToInt(paramValue("rackOn")) == 0)
    {
        replacedByMatch << ";on=" << juce::String(paramValue("rackOn"), 2);
        setParam("rackOn", 1.0f);
    }
    matchProgress = "MATCH: reading " + file.getFileName() + "... play your track now";
    repaint();
}

void MixPanel::matchStep()
{
    const auto& ring = processor.getMixRack().getEq().preRing;
    const auto c = (uint32_t)ring.getWrittenCount();
    const double rate = ring.getSampleRate();
    if (matcher.captureDue(c))
    {
        std::vector<float> frame((size_t)matchFrameSize * 2, 0.0f);
        ring.copyLatest(frame.data(), matchFrameSize);
        if (addFramePower(frame.data(), matcher.trackPower))
        {
            ++matcher.trackFrames;
            // Only accepted frames count as time. If the hop were 4096 samples at 48000 Hz, 94
            // frames would make 8.02 s, just enough to fit.
            matcher.trackSeconds = matcher.trackFrames * (double)matchHop / rate;
        }
    }
    matcher.trackRate = rate;

    const int s = matcher.state.load();
    if (s < 0)
    {
        // Stopping resets the state to 0, so the failure is reported once.
        stopMatch();
        statusText = "EQ MATCH couldn't read that file (try a WAV, AIFF, FLAC or MP3)";
        repaint();
        return;
    }
    const auto before = matchProgress;
    matchProgress =
        "MATCH to " + matcher.songName + ": " + (s == 2 ? "song read. " : "reading the song... ") +
        (matcher.trackSeconds < 8.0
             ? "Play your track (" + juce::String(std::min((int)matcher.trackSeconds, 8)) + " / 8 s)"
             : juce::String("got your track"));
    if (s == 2 && matcher.trackSeconds >= 8.0)
        fitMatch();
    // The text changes about once a second at most while capturing, so comparing it spares
    // needless repaints.
    if (matchProgress != before)
        repaint();
}

void MixPanel::fitMatch()
{
    double song[matchGridPoints], track[matchGridPoints];
    // Both spectra are brought to the same grid, each with its own sample rate, so they can be
    // compared point by point.
    bandLevelsDb(matcher.songPower, matcher.songRate, song);
    bandLevelsDb(matcher.trackPower, matcher.trackRate, track);
    const auto bands = fitMatchBands(song, track);
    matcher.active = false;
    // The rack as it was before the match, with what starting the match switched on put back.
    undoRack = processor.makeRackString() + replacedByMatch;
    // Every band goes off first, because the fit may use fewer than there are and leftovers would
    // still colour the sound. The undo string above has to be taken before this.
    for (int n = 0; n < numEqBands; ++n)
    {
        graph.setBandParam(n, "On", 0.0f);
        graph.setBandParam(n, "Dyn", 0.0f);
    }
    for (int k = 0; k < (int)bands.size(); ++k)
    {
        const auto& b = bands[(size_t)k];
        graph.setBandParam(k, "Type", (float)b.type);
        graph.setBandParam(k, "Hz", b.freqHz);
        graph.setBandParam(k, "Gain", b.gainDb);
        graph.setBandParam(k, "Q", b.q);
        graph.setBandParam(k, "Slope", 1.0f);
        graph.setBandParam(k, "St", 0.0f);
        // Switched on last, when the band's other settings are already in place.
        graph.setBandParam(k, "On", 1.0f);
    }
    matchProgress = {};
    statusText = bands.empty()
                     ? "EQ MATCH: your track already sits close to " + matcher.songName
                     : "EQ MATCH: " + juce::String((int)bands.size()) + " bands move your track toward " +
                           matcher.songName + ". Use SCALE to go halfway";
    graph.selectedBand = -1;
    if (graph.onBandSelected)
        graph.onBandSelected(-1);
    repaint();
}

} // namespace quorvane::mix
