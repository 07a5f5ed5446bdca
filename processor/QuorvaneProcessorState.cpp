/*
 * Moves a whole session in and out of the processor, as a preset or as the host's saved state.
 * Both loading paths replay the stored moves on a solved cube with processing suspended, recompute
 * the effects, publish the snapshot and advance stateSerial as their last step. The saving paths
 * take copies of the history, steps and texts instead, so they need no suspension. Parameters are
 * set ahead of the cube work in both loads, because the effects are recomputed from the new mode.
 * The preset name and the two animation histories are shared between threads under hostFieldsLock.
 */
#include "QuorvaneProcessor.h"

#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/CategoryGroup.h"
#include "presets/model/PresetFieldText.h"
#include "processor/FxModes.h"
#include "processor/ParameterLayout.h"
#include "processor/ProcessingSuspension.h"
#include "processor/SafeParameterState.h"
#include "processor/StateBlock.h"
#include "processor/VoxNoteText.h"
#include "processor/cube/MoveCodes.h"
#include "processor/cube/MoveList.h"
#include "processor/dsp/LoopWav.h"
#include "processor/dsp/TextNumbers.h"

// What brings work back: presets applied and captured, and the plug-in state.
namespace quorvane
{

namespace
{
// Names of the state's own properties.
namespace key
{
// These strings are the saved format: renaming one makes states already saved lose that property
// on restore.
const juce::Identifier moves{"moves"}, seq{"seq"}, preset{"preset"}, vox{"vox"}, voxNotes{"voxNotes"},
    uiScale{"uiScale"}, engine{"engine"}, loopWav{"loopWav"}, loopBpm{"loopBpm"}, loopBars{"loopBars"},
    loopSeed{"loopSeed"}, loopKey{"loopKey"}, loopStyle{"loopStyle"}, loopKit{"loopKit"};
}

constexpr int oldEngineVersion = 1;
constexpr int loopWavBits = 16;
} // namespace

// Replays the parsed codes from the solved position and stores the same twists as the history, so
// undoing the history always leads back to solved. It neither changes moveCount nor publishes, and
// it writes the cube the render also twists, so callers suspend processing first and do the rest
// themselves.
void QuorvaneProcessor::rebuildCube(const juce::String& moves)
{
    cube.reset();
    std::vector<Twist> twists;
    for (const int code : parseMoveCodes(moves))
    {
        const Twist twist = moveIndexToTwist(code);
        cube.twist(twist);
        twists.push_back(twist);
    }
    moveHistory.assign(twists); // with room ahead for the render's appends
}

// Fields a preset leaves empty mean "keep the current one" for the steps and the rack. The vocal
// text is looked at only in the vocal chain mode.
void QuorvaneProcessor::applyPreset(const PresetData& preset)
{
    setParameterValue(paramId::intensity, preset.intensity);
    setParameterValue(paramId::mix, preset.mix);
    setParameterValue(paramId::fxMode, preset.fxMode);
    drumPreset.store(categoryGroup(preset.category) == drumSoundGroup, std::memory_order_relaxed);
    setParameterValue(paramId::seqRate, preset.seqRate);
    setParameterValue(paramId::seqRun, preset.seqRun ? 1.0 : 0.0);

    {
        // Covers just the cube, history and step changes, which the render must not meet half
        // done. The vocal text below has its own handoff to the audio thread and needs no
        // suspension.
        const ProcessingSuspension suspension(*this);
        // Has to be copied before rebuildCube replaces the history; it is the starting side of the
        // load animation.
        auto before = moveHistory.copy();
        rebuildCube(preset.moves);
        if (preset.seq.isNotEmpty())
            storeSteps(parsePresetPattern(preset.seq));
        // The load counts as one change however many moves it holds, and queues no twist events,
        // since rebuildCube twists the cube directly and not through applyTwist.
        ++moveCount;
        recomputeFx();
        seqClock.resync();
        publishSnapshotBlocking();
        setLoadAnimation(std::move(before), moveHistory.copy());
    }

    // An empty text in this mode is not ignored: setVoxString puts the default text in its place.
    if (preset.fxMode == vocalChainMode)
        setVoxString(preset.vox);
    if (preset.rack.isNotEmpty())
        applyRackString(preset.rack);
    setPresetName(preset.name);
    stateSerial.fetch_add(1);
}

// The index is ignored: whatever program is asked for, the answer is the name of the current
// preset.
const juce::String QuorvaneProcessor::getProgramName(int)
{
    const juce::String name = getPresetName();
    return name.isNotEmpty() ? name : juce::String("Default");
}

// The counterpart of applyPreset. The vocal text is filled only in the vocal chain mode and the
// rack only while it is switched on, so a preset captured with the rack off leaves the rack alone
// when applied later.
PresetData QuorvaneProcessor::capturePreset(const juce::String& name)
{
    PresetData preset;
    preset.name = name;
    preset.category = "MY PRESETS";
    preset.moves = formatMoveHistory(moveHistory.copy()); // the render keeps running meanwhile
    preset.intensity = param(pIntensity);
    preset.mix = param(pMix);
    preset.fxMode = roundedFxMode();
    preset.seqRun = param(pSeqRun) > 0.5f;
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    preset.seqRate = (int32_t)std::nearbyint(param(pSeqRate));
    preset.seq = formatSteps(loadSteps());
    if (preset.fxMode == vocalChainMode)
        preset.vox = getVoxString();
    if (const auto* rackOn = getRawParameter("rackOn"); rackOn != nullptr && rackOn->load() > 0.5f)
        preset.rack = makeRackString();
    return preset;
}

// Writes everything into a copy of the parameter tree, so the properties added here never reach
// the live one. The copy can still carry properties from an earlier restore, which the current
// values overwrite.
void QuorvaneProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    // Read without suspending the render: a suspended plug-in outputs silence, and hosts save often.
    state.setProperty(key::moves, formatMoveHistory(moveHistory.copy()), nullptr);
    state.setProperty(key::seq, formatSteps(loadSteps()), nullptr);
    state.setProperty(key::preset, getPresetName(), nullptr);
    state.setProperty(key::vox, getVoxString(), nullptr);
    // An empty list is written too when a restored one is still in the tree, so deleted notes stay deleted.
    const auto notes = getVoxNotes();
    if (!notes.empty() || state.hasProperty(key::voxNotes))
        state.setProperty(key::voxNotes, formatVoxNotes(notes), nullptr);
    if (const float scale = uiScale.load(); scale > 0.0f)
        state.setProperty(key::uiScale, scale, nullptr);
    state.setProperty(key::engine, (int)engineVersion.load(std::memory_order_relaxed), nullptr);

    // Held for the encoding: a restore on another thread may replace the loop meanwhile.
    if (const auto loop = loopPlayer.getCurrent())
    {
        juce::MemoryOutputStream wav;
        // The tempo, length and names are written only along with audio that encoded, matching the
        // restore, which reads them only when loopWav is present.
        if (encodeLoopWav(*loop, wav, loopWavBits))
        {
            // JUCE's own text form, with the byte count in front, not standard Base64; a general
            // decoder cannot read it.
            state.setProperty(key::loopWav, wav.getMemoryBlock().toBase64Encoding(), nullptr);
            state.setProperty(key::loopBpm, loop->bpm, nullptr);
            state.setProperty(key::loopBars, (int)loop->bars, nullptr);
            state.setProperty(key::loopSeed, (int)loop->seed, nullptr);
            state.setProperty(key::loopKey, loop->key, nullptr);
            state.setProperty(key::loopStyle, loop->style, nullptr);
            state.setProperty(key::loopKit, loop->kit, nullptr);
        }
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

// Properties are optional: a missing one reads as empty text or takes the fallback given where it
// is read, so a state without them still loads.
void QuorvaneProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto xml = readStateBlock(data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName(parameters.state.getType().toString()))
        return; // not a state of ours: everything stays as it is
    const auto restored = juce::ValueTree::fromXml(*xml);
    if (!restored.isValid())
        return;

    // JUCE would take a PARAM value of "nan", "inf" or far out of range as it stands.
    parameters.replaceState(safeParameterState(restored, getParameters()));

    // Held to the end of the function, longer than in applyPreset, because the engine version and
    // loudness settings further down are also written straight into objects of the audio side.
    const ProcessingSuspension suspension(*this);
    rebuildCube(restored.getProperty(key::moves).toString());
    storeSteps(parseStateSteps(restored.getProperty(key::seq).toString()));
    ++moveCount;
    recomputeFx();

    // The name ends up as one line of the liked and taste files.
    const auto restoredName = withoutLineBreaks(restored.getProperty(key::preset, "INIT").toString());
    setPresetName(restoredName);
    // The state holds no category, so the drum flag is worked out from the name. A name that
    // matches no built-in preset clears it.
    const auto* builtin = findPresetByName(getBuiltinPresets(), restoredName);
    drumPreset.store(builtin != nullptr && categoryGroup(builtin->category) == drumSoundGroup,
                     std::memory_order_relaxed);

    setVoxString(restored.getProperty(key::vox).toString());
    {
        // Keeps captureVoxNotes out until curve and notes are both replaced; otherwise it could
        // merge a take into the new curve and the old notes. This lock is taken before
        // hostFieldsLock and the notes lock, never inside them.
        const std::lock_guard<std::mutex> hold(voxTakeLock);
        // The curve is not part of the state, so the one belonging to the previous notes is
        // dropped.
        setPitchCurve({});
        setVoxNotes(parseVoxNotes(restored.getProperty(key::voxNotes).toString()));
    }

    if (restored.hasProperty(key::uiScale))
        if (const auto scale = parseFiniteNumber(restored.getProperty(key::uiScale).toString()))
            uiScale = (float)*scale;

    // A state without the property counts as version 1, which leaves loudness matching off below;
    // version 2 and up turn it on.
    const int version = restored.hasProperty(key::engine)
                            ? leadingInteger(restored.getProperty(key::engine).toString())
                            : oldEngineVersion;
    engineVersion.store(version, std::memory_order_relaxed);
    // Only the correction line follows at once; the layer and shimmer lines follow at the next prepare.
    voxEngine.setCorrectionVersion(version);
    loudnessMatch.enabled = version >= 2;

    if (restored.hasProperty(key::loopWav))
    {
        juce::MemoryBlock wav;
        // Filled in apart from the player and handed over only once the audio has decoded, so
        // unreadable audio leaves the player's loop as it was.
        auto loop = makeLoopData();
        if (readMemoryBlockText(restored.getProperty(key::loopWav).toString(), wav) &&
            decodeLoopWav(*loop, wav.getData(), wav.getSize()))
        {
            // A tempo or length that is not a positive number would break the player's index arithmetic.
            const auto bpm = parseFiniteNumber(restored.getProperty(key::loopBpm).toString());
            // A saved tempo of 0 or -5 gives the default, while 92.5 is kept.
            loop->bpm = bpm && *bpm > 0.0 ? *bpm : LoopData::defaultBpm;
            const int bars = restored.hasProperty(key::loopBars)
                                 ? leadingInteger(restored.getProperty(key::loopBars).toString())
                                 : LoopData::defaultBars;
            loop->bars = bars > 0 ? bars : LoopData::defaultBars;
            loop->seed = leadingInteger(restored.getProperty(key::loopSeed).toString());
            loop->key = restored.getProperty(key::loopKey).toString();
            loop->style = restored.getProperty(key::loopStyle).toString();
            loop->kit = restored.getProperty(key::loopKit).toString();
            loopPlayer.setLoop(std::move(loop));
        }
    }

    publishSnapshotBlocking();
    // Last, so an editor that notices the load finds everything else in place.
    stateSerial.fetch_add(1);
}

juce::String QuorvaneProcessor::getPresetName() const
{
    const std::lock_guard<std::mutex> hold(hostFieldsLock);
    return presetName;
}

void QuorvaneProcessor::setPresetName(const juce::String& name)
{
    const std::lock_guard<std::mutex> hold(hostFieldsLock);
    presetName = name;
}

// The swaps leave the previous lists in the parameters, so they are freed after the lock is
// released. A second load before the editor asks replaces the first.
void QuorvaneProcessor::setLoadAnimation(std::vector<Twist> before, std::vector<Twist> after)
{
    {
        const std::lock_guard<std::mutex> hold(hostFieldsLock);
        historyBeforeLoad.swap(before);
        historyAfterLoad.swap(after);
    }
    // Raised only after both lists are in place, so whoever sees it finds a matching pair.
    loadAnimationPending.store(true);
}

// Returns false and leaves both outputs untouched when no load is waiting. The flag is cleared
// under the same lock that covers the copying, so the two histories always come from the same
// load.
bool QuorvaneProcessor::takeLoadAnimation(std::vector<Twist>& before, std::vector<Twist>& after)
{
    const std::lock_guard<std::mutex> hold(hostFieldsLock);
    if (!loadAnimationPending.exchange(false))
        return false;
    before = historyBeforeLoad;
    after = historyAfterLoad;
    return true;
}

} // namespace quorvane
