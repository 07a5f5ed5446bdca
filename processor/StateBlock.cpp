#include "StateBlock.h"

#include "services/input/GuardedXml.h"

namespace quorvane
{

namespace
{
constexpr uint32_t magic = 0x21324356; // "VC2!"
constexpr int headerSize = 8;
// Far above any state with a loop of ours; a host hands the block over whole, so this only bounds the
// parse.
constexpr std::size_t maxStateXmlBytes = (std::size_t)256 << 20;
} // namespace

std::unique_ptr<juce::XmlElement> readStateBlock(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < headerSize + 1)
        return {};
    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != magic)
        return {};
    const uint32_t length = juce::ByteOrder::littleEndianInt(bytes + 4);
    if (length < 1)
        return {};
    const auto available = (uint32_t)(sizeInBytes - headerSize);
    return services::parseGuardedXml(bytes + headerSize, std::min(length, available), maxStateXmlBytes);
}

bool readMemoryBlockText(const juce::String& text, juce::MemoryBlock& out)
{
    const int dot = text.indexOfChar('.');
    if (dot < 1 || dot > 10)
        return false;
    const auto count = text.substring(0, dot);
    if (!count.containsOnly("0123456789"))
        return false;
    const int64_t bytes = count.getLargeIntValue();
    const int64_t characters = text.length() - dot - 1;
    if (bytes > characters * 6 / 8)
        return false;
    return out.fromBase64Encoding(text);
}

} // namespace quorvane
