/*
 * Checks the seeded twist stream against a juce::Random given the same seed, and pins the first
 * fifteen twists of one date seed.
 */
#include "processor/cube/SeededTwistSequence.h"
#include "processor/cube/MoveCodes.h"
#include "support/CubeMoves.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace quorvane
{
namespace
{

TEST(SeededTwistSequence, DrawsAsJuceRandomAndNeverRepeatsAFace)
{
    for (const int64_t seed : {int64_t{0}, int64_t{20240611}, int64_t{-1}, int64_t{-2147483647 - 1},
                               int64_t{0x7FFFFFFFFFFFLL}, int64_t{-123456789012345LL}})
    {
        SCOPED_TRACE(seed);
        SeededTwistSequence sequence(seed);
        juce::Random reference(seed);
        int previousAxis = -1, previousLayer = 0;
        for (int i = 0; i < 200; ++i)
        {
            Twist expected;
            // Redraws until the face differs from the last one, whichever way it turns. A rejected
            // draw also uses up a random number, so the two generators stay in step only if the
            // sequence rejects by the same rule. Opposite faces on one axis may follow each other,
            // as R′ L does in the pinned names below.
            do
                expected = moveIndexToTwist(reference.nextInt(12));
            while (expected.axis == previousAxis && expected.layer == previousLayer);
            const Twist t = sequence.next();
            ASSERT_EQ(t, expected) << "twist " << i;
            EXPECT_NE(t.layer, 0) << "middle slices never come up";
            previousAxis = t.axis;
            previousLayer = t.layer;
        }
    }
}

// A date seed names one position for ever: the first fifteen twists from solved are pinned here.
TEST(SeededTwistSequence, DateSeedGivesAFixedPosition)
{
    SeededTwistSequence sequence(20240611);
    std::string names;
    CubeState cube;
    for (int i = 0; i < 15; ++i)
    {
        const Twist t = sequence.next();
        cube.twist(t);
        // The prime mark takes three bytes in UTF-8, so a reversed face needs five with its
        // terminator.
        char name[8];
        twistName(t, name);
        names += name;
        names += ' ';
    }
    EXPECT_EQ(names, "L D B U R′ L D B′ L D L U′ L′ D′ L ");
}

} // namespace
} // namespace quorvane
