/*
 * Compares effect configuration records for GoogleTest and says which group of fields differs. The
 * overloads of sameConfig are chosen by record type and share two helpers, one for arrays of plain
 * values and one for effect slots. Records that hold slots have them checked first, so that a slot
 * difference gets its own message; the remaining fields form one chain of comparisons. Scalars are
 * compared exactly, with no tolerance. A field takes part only if it is named in its chain, so a
 * new member of a record has to be added here as well.
 */
#pragma once

#include "processor/cube/CubeFxConfig.h"
#include "processor/cube/ModeLayerConfig.h"
#include "processor/cube/MoreFxConfig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quorvane::test
{

namespace detail
{
// Arrays of plain values compared bytewise; every member of the records is compared on its own so that
// padding never decides.
template <typename T> bool sameArray(const T& a, const T& b)
{
    // T is deduced as the whole array type, so sizeof(T) covers all elements, and arrays of
    // different lengths do not compile. Comparing bytes is stricter than == for floating-point
    // elements in one way, since 0.0 and -0.0 differ, and looser in another, since two NaNs with
    // the same bits match. Element types with padding do not belong here.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// N is deduced from both arguments, so the two arrays must have the same length. The amount counts
// even in slots that are off: {off, 0.2} and {off, 0.5} are different.
template <size_t N> bool sameSlots(const FxSlot (&a)[N], const FxSlot (&b)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (a[i].on != b[i].on || a[i].amount != b[i].amount)
            return false;
    return true;
}
} // namespace detail

// Returns at the first slot difference without looking at the other fields, so a slot message does
// not mean that the rest agrees.
inline ::testing::AssertionResult sameConfig(const CubeFxConfig& a, const CubeFxConfig& b)
{
    using detail::sameArray;
    if (!detail::sameSlots(a.slots, b.slots))
        return ::testing::AssertionFailure() << "10-effect slots differ";
    // The code goes through strcmp and not sameArray, because only the text up to its terminator
    // matters: bytes left behind the terminator may differ. Both codes must therefore be
    // terminated.
    const bool equal = a.distance == b.distance && a.splitHz == b.splitHz &&
                       a.splitUpOctaves == b.splitUpOctaves && a.splitDownOctaves == b.splitDownOctaves &&
                       a.bandBleed == b.bandBleed && sameArray(a.sprayRates, b.sprayRates) &&
                       a.reverseChance == b.reverseChance && a.freezeRate == b.freezeRate &&
                       sameArray(a.stutterSteps, b.stutterSteps) && sameArray(a.warpSteps, b.warpSteps) &&
                       a.warpLengthShift == b.warpLengthShift && std::strcmp(a.code, b.code) == 0;
    // Both codes are printed to identify the two records. If they read the same, the difference
    // lies in one of the other fields.
    return equal ? ::testing::AssertionSuccess()
                 : ::testing::AssertionFailure()
                       << "10-effect fields differ (" << a.code << ", " << b.code << ")";
}

// This record has no slot check, so one message stands for the whole chain, and finding the field
// means comparing the values by hand.
inline ::testing::AssertionResult sameConfig(const ModeLayerConfig& a, const ModeLayerConfig& b)
{
    using detail::sameArray;
    // Members that are arrays must go through sameArray: a plain == between two arrays would
    // compare their addresses and be false for two separate records. Scalars use ==, so a
    // floating-point field holding NaN makes a record differ even from itself.
    const bool equal =
        sameArray(a.stages, b.stages) && a.tapeAmount == b.tapeAmount && a.delayBeats == b.delayBeats &&
        a.delayFeedback == b.delayFeedback && a.delayMix == b.delayMix && a.reverbMix == b.reverbMix &&
        a.cycleBars == b.cycleBars && a.cycleBeats == b.cycleBeats && sameArray(a.allowFx, b.allowFx) &&
        a.muffleHz == b.muffleHz && a.muffleDepth == b.muffleDepth && a.muffleMode == b.muffleMode &&
        a.pitchSemitones == b.pitchSemitones && a.pitchLevel == b.pitchLevel && a.voxToneHz == b.voxToneHz &&
        a.voxLowHz == b.voxLowHz && a.voxDrive == b.voxDrive && a.voxAmount == b.voxAmount &&
        a.voxMix == b.voxMix && sameArray(a.drumLevels, b.drumLevels) && a.drumMain == b.drumMain &&
        a.drumVariant == b.drumVariant && sameArray(a.sliceMoves, b.sliceMoves) &&
        sameArray(a.sliceOffsets, b.sliceOffsets) && a.glitch == b.glitch && a.colourOn == b.colourOn &&
        a.reverbType == b.reverbType && a.delayCentred == b.delayCentred && a.delayToneHz == b.delayToneHz &&
        a.toneHz == b.toneHz && a.colourDrive == b.colourDrive && a.tiltDb == b.tiltDb &&
        a.lowCutHz == b.lowCutHz && a.width == b.width;
    return equal ? ::testing::AssertionSuccess()
                 : ::testing::AssertionFailure() << "mode-layer fields differ";
}

inline ::testing::AssertionResult sameConfig(const MoreFxConfig& a, const MoreFxConfig& b)
{
    using detail::sameArray;
    if (!detail::sameSlots(a.slots, b.slots))
        return ::testing::AssertionFailure() << "MORE FX slots differ";
    // Every field is compared whether or not its effect is switched on in the slots, so two
    // records that would sound alike can still count as different.
    const bool equal =
        a.lead == b.lead && a.pumpRate == b.pumpRate && a.pumpCurve == b.pumpCurve &&
        a.swirlKind == b.swirlKind && a.swirlPeriodBeats == b.swirlPeriodBeats &&
        a.swirlFeedback == b.swirlFeedback && a.sweepBars == b.sweepBars && a.sweepKind == b.sweepKind &&
        a.sweepResonance == b.sweepResonance && a.sweepInverted == b.sweepInverted &&
        a.panRate == b.panRate && a.panShape == b.panShape && a.panSquareWave == b.panSquareWave &&
        a.vinylCrackle == b.vinylCrackle && a.vinylWow == b.vinylWow && a.vinylToneHz == b.vinylToneHz &&
        a.radioBand == b.radioBand && a.radioDrive == b.radioDrive && a.dirtType == b.dirtType &&
        a.dirtToneHz == b.dirtToneHz && a.gateLength == b.gateLength &&
        a.gateVerbPreDelay == b.gateVerbPreDelay && a.swellBeats == b.swellBeats &&
        a.swellTone == b.swellTone && a.shimmerMix == b.shimmerMix && a.shimmerFifth == b.shimmerFifth &&
        a.subDrive == b.subDrive && a.punchAttack == b.punchAttack && a.punchSustain == b.punchSustain &&
        a.resonateChord == b.resonateChord && a.resonateFeedback == b.resonateFeedback &&
        a.resonateTone == b.resonateTone && a.harmonyMode == b.harmonyMode &&
        a.harmonySpread == b.harmonySpread && a.robotOctave == b.robotOctave &&
        a.robotCarrier == b.robotCarrier && a.blurSize == b.blurSize &&
        a.blurFreezeBeats == b.blurFreezeBeats && sameArray(a.chopLevels, b.chopLevels) &&
        a.chopMode == b.chopMode && a.chopSmooth == b.chopSmooth && a.chopDecay == b.chopDecay &&
        sameArray(a.timeFills, b.timeFills) && a.timeOddBarsOnly == b.timeOddBarsOnly &&
        sameArray(a.chopsOrder, b.chopsOrder) && sameArray(a.chopsPitch, b.chopsPitch) &&
        a.chopsGrid == b.chopsGrid && a.chopsReverbSend == b.chopsReverbSend && a.chopsLofi == b.chopsLofi;
    return equal ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "MORE FX fields differ";
}

} // namespace quorvane::test
