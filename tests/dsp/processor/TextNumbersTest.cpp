/*
 * Tables of texts and expected results for two parsers with different strictness. leadingInteger
 * takes what it can from the start of a text and falls back to 0, while parseFiniteNumber needs
 * the whole text to be one finite decimal number and otherwise returns no value.
 */
#include "processor/dsp/TextNumbers.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorvane
{
namespace
{

TEST(TextNumbers, LeadingIntegerReadsTheStartAndSaturates)
{
    const struct
    {
        const char* text;
        int32_t value;
    } cases[] = {{"17", 17},
                 {"-1", -1},
                 {"+4", 4},
                 {"  5x", 5},
                 {"4.9", 4},
                 {"", 0},
                 {"R", 0},
                 {"-", 0},
                 {"99999999999999999999", std::numeric_limits<int32_t>::max()},
                 {"-99999999999999999999", std::numeric_limits<int32_t>::min()}};
    for (const auto& c : cases)
        EXPECT_EQ(leadingInteger(c.text), c.value) << c.text;
}

TEST(TextNumbers, FiniteNumberAcceptsDecimalsOnly)
{
    const struct
    {
        const char* text;
        // Empty means refused. 1e308 still fits a double, whereas 1e400 would overflow to infinity
        // and is refused like inf itself.
        std::optional<double> value;
    } cases[] = {{"35", 35.0},   {"-6.5", -6.5}, {" 0.25 ", 0.25}, {".5", 0.5}, {"1e3", 1000.0},
                 {"1E-2", 0.01}, {"+2", 2.0},    {"1e308", 1e308}, {"", {}},    {"nan", {}},
                 {"inf", {}},    {"-inf", {}},   {"1e400", {}},    {"abc", {}}, {"12abc", {}},
                 {"1,5", {}},    {".", {}},      {"1e", {}},       {"--1", {}}};
    for (const auto& c : cases)
    {
        const auto parsed = parseFiniteNumber(c.text);
        // Must stop the test on a mismatch, because the expected value is dereferenced below
        // whenever parsing succeeded.
        ASSERT_EQ(parsed.has_value(), c.value.has_value()) << c.text;
        if (parsed)
        {
            EXPECT_DOUBLE_EQ(*parsed, *c.value) << c.text;
        }
    }
}

} // namespace
} // namespace quorvane
