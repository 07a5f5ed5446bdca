#include "support/HostileText.h"
#include "support/ProcessorHarness.h"
#include "support/StateBlocks.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane
{
namespace
{

using test::ProcessorHarness;

juce::MemoryBlock blockOfText(const std::string& xml)
{
    juce::MemoryOutputStream out;
    out.write("VC2!", 4);
    out.writeInt((int)xml.size());
    out.write(xml.data(), xml.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

// The XML text inside a state block, as the host holds it.
std::string textOf(const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*>(block.getData());
    return std::string(bytes + 8, (std::size_t)juce::ByteOrder::littleEndianInt(bytes + 4));
}

// The text with raw bytes put at the start of the value that follows the marker.
std::string spliced(std::string xml, const std::string& marker, const std::string& bytes)
{
    const auto at = xml.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    return at == std::string::npos ? xml : xml.insert(at + marker.size(), bytes);
}

// Each would crash or hang JUCE's reader inside setStateInformation; each is refused at once and the
// processor keeps the state it had. The same splices of a valid byte restore, so the blocks are sound
// in all else.
TEST(HostileState, RefusedQuicklyAndThePreviousStateKept)
{
    ProcessorHarness h;
    auto& p = *h.processor;
    PresetData preset;
    preset.moves = "0 4 1";
    preset.name = "KEPT";
    p.applyPreset(preset);
    h.set("mix", 40);
    const auto before = test::saveState(p);
    const auto good = textOf(before);
    const int serial = p.getStateSerial();

    const std::string markers[] = {"preset=\"", "vox=\"", "moves=\"", "id=\"mix\" value=\""};
    std::vector<std::pair<std::string, juce::MemoryBlock>> hostile = {
        {"deep nesting", blockOfText(test::deeplyNestedXml("<PARAMS preset=\"DEEP\">", "</PARAMS>"))},
        {"entity loop", blockOfText(test::entityLoopXml("PARAMS"))},
    };
    for (const auto& marker : markers)
        for (const auto* bytes : {"\x30\xa3\xa6", "\xc2\x80\xbb\xa6"})
            hostile.emplace_back(marker + " + bad UTF-8", blockOfText(spliced(good, marker, bytes)));

    // JUCE's reader takes seconds over a megabyte of printable junk, whose every "&<>\"'" is a reference.
    juce::Random random(7);
    std::string junk(1000000, ' ');
    for (auto& c : junk)
        c = (char)(32 + random.nextInt(95));
    auto junkName = test::stateXml(before);
    junkName->setAttribute("preset", junk.c_str());
    hostile.emplace_back("a megabyte of junk as the name", test::blockFromXml(*junkName));

    for (const auto& [what, block] : hostile)
    {
        SCOPED_TRACE(what);
        test::finishesWithin(std::chrono::seconds(5), what.c_str(), [&] { test::restoreState(p, block); });
        EXPECT_EQ(p.getStateSerial(), serial);
        EXPECT_EQ(test::saveState(p), before);
    }

    for (const auto& marker : markers)
    {
        SCOPED_TRACE(marker);
        test::restoreState(p, blockOfText(spliced(good, marker, "1")));
        EXPECT_GT(p.getStateSerial(), serial);
        test::restoreState(p, before);
    }
}

} // namespace
} // namespace quorvane
