#pragma once

#include "engines/morefx/BlurSlot.h"
#include "engines/morefx/ChopSlot.h"
#include "engines/morefx/ChopsSlot.h"
#include "engines/morefx/DirtSlot.h"
#include "engines/morefx/GateVerbSlot.h"
#include "engines/morefx/HarmonySlot.h"
#include "engines/morefx/HistoryRing.h"
#include "engines/morefx/PanSlot.h"
#include "engines/morefx/PumpSlot.h"
#include "engines/morefx/PunchSlot.h"
#include "engines/morefx/RadioSlot.h"
#include "engines/morefx/ResonateSlot.h"
#include "engines/morefx/RobotSlot.h"
#include "engines/morefx/ShimmerSlot.h"
#include "engines/morefx/SubSlot.h"
#include "engines/morefx/SweepSlot.h"
#include "engines/morefx/SwellSlot.h"
#include "engines/morefx/SwirlSlot.h"
#include "engines/morefx/TimeSlot.h"
#include "engines/morefx/VinylSlot.h"
#include "processor/cube/MoreFxConfig.h"
#include "processor/dsp/BlockPosition.h"
#include "processor/dsp/FdnReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace quorvane
{

// The 19-effect engine of MORE FX. It renders the processed signal only; the processor mixes it with the dry
// signal. The slots run in a fixed order: TIME, CHOPS, PUNCH, SUB, DIRT, RADIO, VINYL, ROBOT, the CHOPS
// reverb, HARMONY, then RESONATE, SWIRL, SWEEP, PAN, CHOP, GATE VERB, SWELL, SHIMMER, BLUR and PUMP last.
class MoreFxEngine
{
public:
    MoreFxEngine() = default;

    // Sizes and designs everything, then resets; allocates.
    void prepare(double sampleRate, int maxBlockSize);
    // From the next prepare the TIME/CHOPS history lives in `storage` (2 x morefx::HistoryRing::sizeFor
    // or more, outliving the engine), which an engine that never runs at the same time may share.
    void shareHistory(SampleRing* storage) noexcept { sharedHistory = storage; }
    // Clears every ring, filter, follower and reverb; keeps the configuration, the levels and the random
    // state.
    void reset() noexcept;
    // Renders one chunk in place; a chunk longer than the prepared size passes unprocessed.
    void process(juce::AudioBuffer<float>& buffer, const BlockPosition& position) noexcept;

    // Copies the configuration whole (recomputeFx).
    void setConfig(const MoreFxConfig& newConfig) noexcept { config = newConfig; }
    const MoreFxConfig& getConfig() const noexcept { return config; }
    // The working copy; a meter edit changes single slots here until the next setConfig.
    MoreFxConfig& getConfig() noexcept { return config; }
    // One slot's switch and amount: 0 or less switches it off, values above 100 act as 100.
    void setSlot(int index, int value) noexcept;

    // Set by the processor before each chunk: "intensity" 0..100 and the detected key (-1 none, 0..11 major,
    // 12..23 minor).
    void setIntensity(float newIntensity) noexcept { intensity = newIntensity; }
    void setKey(int newKey) noexcept { key = newKey; }

    // 0 for a slot that is off; full strength is reached at "intensity" 50.
    float slotAmount(int index) const noexcept;
    bool isSlotActive(int index) const noexcept;
    float slotLevel(int index) const noexcept { return levels[(size_t)index].getCurrentValue(); }

    static void designBiquad(morefx::Biquad& biquad, int type, double sampleRate, double frequency, double q,
                             double gainDb) noexcept
    {
        morefx::designBiquad(biquad, type, sampleRate, frequency, q, gainDb);
    }
    static float noteToHz(double note) noexcept { return morefx::noteToHz(note); }

private:
    static constexpr int idleCap = 1 << 30;

    // Samples of tail after a space slot or CHOPS went inactive.
    struct TailClock
    {
        int idle = idleCap;
        int limit = 0;
        bool running() const noexcept { return idle < limit; }
        // Returns true when the tail has just run out.
        bool advance(bool active, int n) noexcept
        {
            const bool wasRunning = running();
            idle = active ? 0 : std::min(idle + n, idleCap);
            return wasRunning && !running();
        }
    };

    int effectiveKey() const noexcept { return key >= 0 && key < 24 ? key : -1; }
    void beginChunk(const morefx::BeatClock& clock) noexcept;
    void firstPass(float* left, float* right, int n, const morefx::BeatClock& clock) noexcept;
    // After firstPass, which finds the chunk's grid positions.
    void secondPass(float* left, float* right, int n) noexcept;
    void addChopsTail(float* left, float* right, int n) noexcept;

    MoreFxConfig config;
    double sampleRate = 44100.0;
    int preparedBlockSize = 0;
    float intensity = 35.0f;
    int key = -1;
    Lcg48 random{255905};
    std::array<juce::SmoothedValue<float>, numMoreFxEffects> levels;

    juce::AudioBuffer<float> stageBuffer, voiceBufferA, voiceBufferB, gateSend, swellSend, chopsSend;
    std::vector<morefx::SampleBeat> beats; // the chunk's grid positions, found once for both passes
    FdnReverb chopsReverb;
    TailClock gateTail, swellTail, shimmerTail, blurTail, chopsTail;

    morefx::HistoryRing history;
    SampleRing* sharedHistory = nullptr;
    morefx::TimeSlot time;
    morefx::ChopsSlot chops;
    morefx::PunchSlot punch;
    morefx::SubSlot sub;
    morefx::DirtSlot dirt;
    morefx::RadioSlot radio;
    morefx::VinylSlot vinyl;
    morefx::RobotSlot robot;
    morefx::HarmonySlot harmony;
    morefx::ResonateSlot resonate;
    morefx::SwirlSlot swirl;
    morefx::SweepSlot sweep;
    morefx::PanSlot pan;
    morefx::ChopSlot chop;
    morefx::GateVerbSlot gateVerb;
    morefx::SwellSlot swell;
    morefx::ShimmerSlot shimmer;
    morefx::BlurSlot blur;
    morefx::PumpSlot pump;
};

} // namespace quorvane
