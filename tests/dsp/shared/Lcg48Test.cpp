#include "processor/dsp/Lcg48.h"

#include <gtest/gtest.h>

namespace quorvane
{
namespace
{

// First draws of the engine's seed, worked out by hand from state * 0x5DEECE66D + 11 modulo 2^48.
TEST(Lcg48, DrawsFromTheEngineSeed)
{
    Lcg48 rng(0x5C4A3B1E);
    EXPECT_EQ(rng.next(), 0.9310684204101562f);
    EXPECT_EQ(rng.next(), 0.12171316891908646f);
    EXPECT_EQ(rng.next(), 0.6715983748435974f);
}

TEST(Lcg48, ADrawThatRoundsUpToOneIsHeldBelowIt)
{
    Lcg48 rng(0x590fae12aa9ull); // next state 0xFFFFFFFF0000
    EXPECT_EQ(rng.next(), 0.9999999f);
}

} // namespace
} // namespace quorvane
