#pragma once

#include "processor/QuorvaneProcessor.h"
#include "viz/analysis/AudioAnalysis.h"
#include "viz/ui/FrameRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace quorvane
{

// The MAKE A VIDEO page over the editor's canvas: a live 9:16 preview of the output in the chosen style,
// the style tiles and texts, MAKE MY VIDEO recording the output once the host plays and exporting it to
// the desktop, then the share row. Its close button calls the close callback; the panel never deletes
// itself. Message thread throughout.
class VideoPanel : public juce::Component, private juce::Timer
{
public:
    VideoPanel(QuorvaneProcessor& processor, std::function<void()> onClose);
    ~VideoPanel() override;

    // Turns one finished recording into an MP4 on its own thread (VideoPanelJob.h).
    class Job;

    enum State
    {
        Idle = 0,
        Armed = 1,
        Encoding = 2
    };

    void applyThemeColours();
    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& e) override;

    void timerCallback() override;
    void updatePreview();
    void armRecording();
    void cancel();
    void toggleRecording();
    void closeClicked();

    void share(const juce::String& serviceName, const juce::String& pageAddress);
    void revealVideo();
    viz::Captions collectCaptions() const;
    void saveTextFields();
    void setShareVisible(bool show);
    void setStatus(const juce::String& text, juce::Colour colour);

    // The caption put on the clipboard by a share, for a handle field's text and the maker's address.
    static juce::String shareCaption(const juce::String& handleText, const juce::String& makerWebsite);

    // The first free "QUORVANE <style> <time>.mp4" in a folder.
    static juce::File videoFileFor(const juce::File& folder, int style, const juce::Time& when);

    // The share page of a configured service root ("" when none is configured).
    static juce::String sharePage(const juce::String& root, const char* path);

    // Where exported videos go: "QUORVANE Videos" on the desktop.
    static juce::File videoFolder();

    struct Layout
    {
        int previewWidth, columnX, fullWidth, halfWidth, shareSlot, tileWidth;
    };
    static Layout layoutFor(int width, int height);
    juce::Rectangle<int> tileBounds(int index) const;

    std::function<void()> onClose;
    juce::TextEditor handleField, titleField, captionField;
    juce::TextButton fifteenButton{"15 SEC"}, thirtyButton{"30 SEC"}, makeButton{"MAKE MY VIDEO"};
    juce::TextButton instagramButton{"INSTAGRAM"}, tiktokButton{"TIKTOK"}, youtubeButton{"YT SHORTS"},
        folderButton{"SHOW IN FOLDER"};
    juce::TextButton closeButton;

    // State, read by tests.
    int state = Idle;
    float progress = -1.0f;
    juce::String statusText;
    juce::Colour statusColour;
    bool shareVisible = false;
    int styleIndex = 0;
    int length = 15;
    int stalledTicks = 0;
    juce::File lastVideoFile;
    std::unique_ptr<Job> job;
    juce::Image previewImage;
    viz::FrameRenderer previewRenderer;
    viz::AudioAnalysis previewAnalysis;

    // The folder videos are written to; the desktop's by default (tests point it elsewhere).
    std::function<juce::File()> videoFolderProvider = &VideoPanel::videoFolder;

private:
    QuorvaneProcessor& processor;

    bool waitingForStart = false;
    uint64_t recordStart = 0;
    int samplesToRecord = 0;
    uint64_t lastRingTotal = 0;
    juce::uint32 lastRingMovement = 0;
    std::vector<float> leftScratch, rightScratch;
    double previewBeat = 0.0, previewBpm = 0.0;
    double previewRestartTime = -1e9;
    uint64_t previewRingTotal = 0;
    juce::String makerWebsite;
    juce::String instagramRoot, tiktokRoot, youtubeRoot;

    void tickArmed();
    void tickEncoding();
    void styleClicked(int index);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VideoPanel)
};

} // namespace quorvane
