#pragma once

#include "engines/CubeFxEngine.h"
#include "engines/ModeLayerEngine.h"
#include "engines/MoreFxEngine.h"
#include "mix/dsp/AnalyserRing.h"
#include "mix/dsp/MixRack.h"
#include "presets/model/PresetData.h"
#include "processor/CubeSnapshot.h"
#include "processor/MoveHistory.h"
#include "processor/ProcessorCommand.h"
#include "processor/RackParameterRefs.h"
#include "processor/SpinLockWord.h"
#include "processor/cube/CubeState.h"
#include "processor/cube/StepPattern.h"
#include "processor/dsp/BlockPosition.h"
#include "processor/dsp/CaptureRing.h"
#include "processor/dsp/KeyDetectFeed.h"
#include "processor/dsp/KeyDetectorState.h"
#include "processor/dsp/LoopPlayer.h"
#include "processor/dsp/LoudnessMatch.h"
#include "processor/dsp/PitchShifter.h"
#include "processor/dsp/SequencerClock.h"
#include "processor/dsp/TonalMatch.h"
#include "services/ServiceLifetime.h"
#include "vox/dsp/VoxEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvane
{

namespace test
{
struct ProcessorProbe;
}

// The audio processor of both deliverables. Public operations name the thread they run on.
class QuorvaneProcessor : public juce::AudioProcessor
{
public:
    QuorvaneProcessor();
    ~QuorvaneProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override { return "QUORVANE"; }
    double getTailLengthSeconds() const override { return 6.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override; // defined with the editor, in app/
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // The one program is the current preset, so hosts and validators never list a nameless entry.
    const juce::String getProgramName(int) override;
    void changeProgramName(int, const juce::String&) override {}
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Parameter access, message thread.
    std::atomic<float>* getRawParameter(const juce::String& id) const;
    void setParameterValue(const juce::String& id, double value);
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    // Cube channel. The editor pushes commands (message thread; a full queue drops the command), takes the
    // twist events back and reads the snapshot. tryPublishSnapshot never waits; readSnapshot may.
    static constexpr int commandQueueSize = 512;
    static constexpr int eventQueueSize = 2048;
    static constexpr int maxTwistEventsPerPop = 64;
    void pushCommand(const ProcessorCommand& command) noexcept;
    int popTwistEvents(TwistEvent (&out)[maxTwistEventsPerPop]) noexcept;
    void tryPublishSnapshot() noexcept;
    CubeSnapshot readSnapshot();
    // Editor timer: executes waiting commands itself, processing suspended, once no block has come for
    // max(150 ms, 3 x the last block's length), so hosts rendering long blocks are never taken for idle.
    void serviceCommandsWhenIdle();

    // Presets, message thread: applying one sets five parameters, rebuilds the cube from solved and fills
    // the steps; capturing one records the current state as a "MY PRESETS" preset.
    void applyPreset(const PresetData& preset);
    PresetData capturePreset(const juce::String& name);

    // Vocal chain, message thread. The render takes the pending parameters and notes on its next vocal
    // chunk. An empty string selects the default chain.
    void setVoxString(const juce::String& text);
    juce::String getVoxString() const;
    void setVoxNotes(const std::vector<vox::VoxNote>& notes);
    std::vector<vox::VoxNote> getVoxNotes() const;
    // The stored pitch curve, replaced whole and never null: a reader keeps its copy alive while it reads;
    // message and host threads.
    std::shared_ptr<const std::vector<vox::PitchPoint>> getPitchCurve() const;
    // Takes the vocal's latest pitch into the notes and the curve, keeping earlier edits; returns the notes
    // stored.
    int captureVoxNotes();
    // The vocal engine for the view: its live records, key detector and meter are atomics, read without
    // locks.
    const vox::VoxEngine& getVoxEngine() const noexcept { return voxEngine; }
    // The DETECT listener, which the view arms and stops (its flags are atomics).
    vox::KeyHistogram& getVoxKeyListener() noexcept { return voxEngine.tuner.listenHistogram; }

    // Rack string, message thread: the rack's whole setting as text, and back into the parameters.
    juce::String makeRackString() const;
    void applyRackString(const juce::String& text);
    // Rack settings from the rack parameters, before every chunk; any thread.
    mix::RackSettings getRackSettings() const noexcept;
    // The band the mix panel soloes, -1 when none is: set on the message thread, read on any.
    int32_t getSoloBand() const noexcept { return soloBand.load(); }
    void setSoloBandOnMessageThread(int32_t band) noexcept;
    // Ends the solo when that band holds it; message thread.
    void clearSoloBandOnMessageThread(int32_t band) noexcept;
    // The mix panel reads the rack's meters and the equaliser's PRE ring, dynamic and auto gains.
    const mix::MixRack& getMixRack() const noexcept { return mixRack; }

    // The loop restored with the state; message or host thread.
    std::shared_ptr<LoopData> getCurrentLoop() const { return loopPlayer.getCurrent(); }

    // Configures the engines for the cube position and the current FX mode.
    void recomputeFx() noexcept;

    int getChunkSize() const noexcept { return chunkSize; }
    // The key feed's reading side and the capture ring belong to the editor's message thread.
    KeyDetectFeed& getKeyFeed() noexcept { return keyFeed; }
    CaptureRing& getCaptureRing() noexcept { return capture; }
    int getEngineMode() const noexcept { return engineMode.load(std::memory_order_relaxed); }

    // The sequencer's steps (move codes, -1 a rest): the editor writes them on the message thread, the
    // audio thread plays them; any thread reads. The step playing, -1 while stopped; any thread.
    static constexpr int numSteps = 16;
    int32_t getStep(int index) const noexcept { return sequence[(size_t)index].load(); }
    void setStepOnMessageThread(int index, int32_t code) noexcept;
    int32_t getCurrentStep() const noexcept { return currentStep.load(); }

    // The host's transport at the last block's start, written by the audio thread; any thread reads.
    double getHostBpm() const noexcept { return hostBpm.load(); }
    bool isHostPlaying() const noexcept { return hostPlaying.load(); }
    double getHostPpq() const noexcept { return hostPpq.load(); }
    // The host's beat position at the block's start whenever its play head gives one, playing or not;
    // the own count otherwise. The PPQ runs on while stopped, which would carry a freeze past the stop.
    double getHostPosition() const noexcept { return hostPosition.load(); }
    // When the last block began (milliseconds counter); any thread.
    uint32_t getLastProcessBlockMs() const noexcept { return lastProcessBlockMs.load(); }

    // The note editor's EDIT mode; message thread, not saved, so a reopened editor keeps it.
    bool isVoxEditModeOnMessageThread() const noexcept;
    void setVoxEditModeOnMessageThread(bool on) noexcept;

    // Set by the state and preset loads, which hosts may call from any thread; any thread reads.
    bool isDrumPreset() const noexcept { return drumPreset.load(); }
    int32_t getEngineVersion() const noexcept { return engineVersion.load(); }
    // Counts the state and preset loads, so the editor sees one happened.
    int32_t getStateSerial() const noexcept { return stateSerial.load(); }

    // The signal after the rack, for the EQ graph; the audio thread pushes every chunk, the message thread
    // reads.
    const mix::AnalyserRing& getPostRingOnMessageThread() const noexcept;
    // The rate of the last prepareToPlay; any thread.
    double getCurrentSampleRate() const noexcept { return currentSampleRate.load(); }
    // The editor's scale, 0 until one is known: the editor and the state load write it (any thread).
    float getUiScale() const noexcept { return uiScale.load(); }
    void setUiScale(float scale) noexcept { uiScale.store(scale); }

    // Written by the state and preset methods, which hosts may call from any thread, and read by the
    // editor: each goes through a lock of its own.
    juce::String getPresetName() const;
    void setPresetName(const juce::String& name);
    // The histories before and after the last load, for the editor to animate; taking them clears the
    // request.
    void setLoadAnimation(std::vector<Twist> before, std::vector<Twist> after);
    bool isLoadAnimationPending() const noexcept { return loadAnimationPending.load(); }
    bool takeLoadAnimation(std::vector<Twist>& before, std::vector<Twist>& after);
    // The key detector: the editor's timer runs it on the message thread; the key it found is an atomic
    // any thread reads.
    KeyDetectorState& getKeyDetectorOnMessageThread() noexcept;
    int getDetectedKey() const noexcept { return keyDetector.detectedKey.load(); }

    // Reports the rack's latency to the host. The audio thread only stores the figure (waking the message
    // thread from there could lock or allocate); a message-thread timer tells the host when it changed.
    class LatencyUpdater : private juce::Timer
    {
    public:
        static constexpr int pollIntervalMs = 50;
        explicit LatencyUpdater(QuorvaneProcessor& p) : owner(p) { startTimer(pollIntervalMs); }
        ~LatencyUpdater() override { stopTimer(); }

        // Audio thread.
        void publish(int32_t latency) noexcept { pendingLatency.store(latency, std::memory_order_relaxed); }
        int32_t pending() const noexcept { return pendingLatency.load(std::memory_order_relaxed); }
        // Message thread: tells the host when the published latency differs from the reported one.
        void report();

    private:
        void timerCallback() override { report(); }

        QuorvaneProcessor& owner;
        std::atomic<int32_t> pendingLatency{0};
    };

private:
    // Indices into paramRefs, in lookup order.
    enum CoreParam
    {
        pIntensity,
        pMix,
        pOut,
        pDry,
        pSeqRun,
        pSeqRate,
        pTempo,
        pLoopOn,
        pLoopLevel,
        pFxMode,
        pHiss,
        pTranspose,
        numCoreParams
    };

    float param(CoreParam p) const noexcept;
    BlockPosition readPosition(int numSamples, bool& playing, double& position) noexcept;
    void renderChunk(juce::AudioBuffer<float>& buffer, const BlockPosition& position, bool playing) noexcept;
    void renderVocalChain(juce::AudioBuffer<float>& buffer, const BlockPosition& position,
                          bool playing) noexcept;
    void renderMoreFx(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept;
    void renderCubeFx(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept;
    bool conditioningOn() const noexcept;
    float outputGain() const noexcept;
    void copySnapshotFields() noexcept;

    // Sequencer: fires the steps whose boundaries the chunk crosses; true when a twist was applied.
    bool runSequencer(const BlockPosition& position, int numSamples, bool playing) noexcept;
    StepPattern loadSteps() const noexcept;
    void storeSteps(const StepPattern& steps) noexcept;
    // Message thread with processing suspended: solved cube, then the saved moves, recorded, no events.
    void rebuildCube(const juce::String& moves);

    // Vocal handoff: the message thread queues, the vocal chunk picks up with one try per lock.
    void queueVoxParams(vox::VoxParams&& params);
    void takePendingVoxChanges() noexcept;
    // Message and host threads, under voxTakeLock.
    void setPitchCurve(std::vector<vox::PitchPoint>&& curve);

    // Cube channel internals: run on the audio thread, or on the message thread with processing suspended.
    int roundedFxMode() const noexcept;
    bool executeWaitingCommands() noexcept;
    // False when the command has to wait for a later chunk.
    bool executeCommand(const ProcessorCommand& command) noexcept;
    bool solve() noexcept;
    void applyTwist(const Twist& twist, bool record, bool fast) noexcept;
    void applySeededTwists(int64_t seed, int count) noexcept;
    void setEffectLevel(int bar, int level) noexcept;
    void publishSnapshotIfNeeded(bool changed) noexcept;
    // Message thread with processing suspended (idle service, preset, state restore): waits for the lock.
    void publishSnapshotBlocking() noexcept;

    // Declared first, so it goes last: the last instance of the process cancels and joins the background
    // requests, and none outlives the plug-in.
    services::ServiceLifetime serviceLifetime;
    std::array<std::atomic<int32_t>, numSteps> sequence;
    std::atomic<int32_t> currentStep{-1};
    std::atomic<double> hostBpm{140.0};
    std::atomic<bool> hostPlaying{false};
    std::atomic<double> hostPpq{0.0};
    std::atomic<double> hostPosition{0.0};
    bool voxEditMode = false;
    std::atomic<uint32_t> lastProcessBlockMs{0};
    std::atomic<uint32_t> lastBlockDurationMs{0}; // the audio length of the last block, rounded up
    std::atomic<bool> drumPreset{false};
    std::atomic<int32_t> engineVersion{2};
    std::atomic<int32_t> stateSerial{0};
    mix::AnalyserRing postRing;
    std::atomic<double> currentSampleRate{44100.0};
    std::atomic<float> uiScale{0.0f};
    std::atomic<int32_t> soloBand{-1};
    KeyDetectorState keyDetector;
    int chunkSize = 512;
    LoopPlayer loopPlayer;
    KeyDetectFeed keyFeed;
    CaptureRing capture;
    juce::AudioProcessorValueTreeState parameters;
    // The input history of the 10-effect engine (modes 0..6) and of MORE FX's TIME and CHOPS: only one of
    // the two engines runs in any mode, and both keep their own input there.
    SampleRing inputHistory;
    CubeFxEngine cubeFxEngine;
    ModeLayerEngine modeLayerEngine;
    MoreFxEngine moreFxEngine;
    juce::AudioBuffer<float> moreFxDry;
    TonalMatch tonalMatch;
    LoudnessMatch loudnessMatch;
    mix::MixRack mixRack;
    LatencyUpdater latencyUpdater{*this};
    vox::VoxEngine voxEngine;
    PitchShifter transposeShifter;
    mutable RackParameterRefs rackRefs;
    std::shared_ptr<const juce::String> voxString; // replaced whole, by atomic exchange
    SpinLockWord voxLock, notesLock;
    vox::VoxParams pendingVoxParams;
    std::vector<vox::VoxNote> pendingNotes;
    mutable std::mutex hostFieldsLock;  // message and host threads only, never the audio thread
    std::vector<vox::VoxNote> voxNotes; // under hostFieldsLock
    juce::String presetName{"INIT"};    // under hostFieldsLock
    std::vector<Twist> historyAfterLoad, historyBeforeLoad; // under hostFieldsLock
    std::atomic<bool> loadAnimationPending{false};
    // Replaced whole, by atomic exchange. A capture and a state restore each update it and the notes
    // together under voxTakeLock, so a restore never loses to a capture that read the old take.
    std::shared_ptr<const std::vector<vox::PitchPoint>> pitchCurve =
        std::make_shared<const std::vector<vox::PitchPoint>>();
    std::mutex voxTakeLock; // message and host threads only, taken before hostFieldsLock
    std::atomic<bool> voxChanged{false}, notesChanged{false}; // written under their locks
    juce::AudioBuffer<float> voxInput, voxOutput;
    std::atomic<int32_t> engineMode{-1}; // written only by recomputeFx; read by the editor
    CubeState cube;
    MoveHistory moveHistory;
    MoveHistoryKeeper historyKeeper{moveHistory};
    int32_t moveCount = 0;
    char lastTwistName[8] = {};
    juce::AbstractFifo commandQueue{commandQueueSize};
    std::array<ProcessorCommand, commandQueueSize> commandSlots;
    juce::AbstractFifo eventQueue{eventQueueSize};
    std::array<TwistEvent, eventQueueSize> eventSlots;
    SpinLockWord snapshotLock;
    CubeSnapshot snapshot;
    // Move count of the last published snapshot, and whether a publication was skipped on a busy lock.
    std::atomic<int32_t> publishedMoveCount{0};
    std::atomic<bool> snapshotPending{false};
    SequencerClock seqClock;
    juce::Random random;
    double ownPpq = 0.0;
    double sampleRate = 44100.0;
    std::array<std::atomic<float>*, numCoreParams> paramRefs{};

    friend struct test::ProcessorProbe; // lets tests hold the snapshot lock as a busy editor would

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorvaneProcessor)
};

} // namespace quorvane
