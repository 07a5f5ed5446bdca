/*
 * Turns downloaded or cached bytes into an image, but only after checking the PNG's start,
 * declared size and end by hand. Both overloads go through the same check.
 */
#include "CubePicture.h"

#include <cstring>

namespace quorvane::packs
{

namespace
{

constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Length 0, "IEND" and its checksum: every whole PNG ends with them.
constexpr unsigned char trailer[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};

juce::uint32 bigEndian(const unsigned char* p) noexcept
{
    // The bytes 00 00 08 00 give 2048. Each byte is widened first, so the shift by 24 is done
    // unsigned.
    return ((juce::uint32)p[0] << 24) | ((juce::uint32)p[1] << 16) | ((juce::uint32)p[2] << 8) |
           (juce::uint32)p[3];
}

bool isAcceptablePng(const unsigned char* bytes, size_t size) noexcept
{
    // Signature, then the header chunk (length 13, "IHDR", width, height, ...), and the end chunk.
    constexpr size_t headerEnd = sizeof(signature) + 8 + 8;

    // headerEnd is 8 + 8 + 8 = 24 and the trailer 12, so at least 36 bytes are needed; with that
    // settled, no read below leaves the buffer.
    if (size < headerEnd + sizeof(trailer) || std::memcmp(bytes, signature, sizeof(signature)) != 0)
        return false;

    const auto* chunk = bytes + sizeof(signature);

    if (bigEndian(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0)
        return false;

    const auto width = bigEndian(chunk + 8);
    const auto height = bigEndian(chunk + 12);

    // 2048 passes and 2049 fails. Sizes with the top bit set stay large because the values are
    // unsigned.
    if (width < 1 || height < 1 || width > (juce::uint32)maxCubePictureSide ||
        height > (juce::uint32)maxCubePictureSide)
        return false;

    return std::memcmp(bytes + size - sizeof(trailer), trailer, sizeof(trailer)) == 0;
}

} // namespace

juce::Image decodeCubePicture(const void* data, size_t size)
{
    if (data == nullptr || !isAcceptablePng(static_cast<const unsigned char*>(data), size))
        return {};

    // The stream reads the caller's bytes without copying them, which is enough because decoding
    // ends before this returns.
    juce::MemoryInputStream in(data, size, false);
    juce::PNGImageFormat png;
    return png.decodeImage(in);
}

juce::Image decodeCubePicture(const juce::MemoryBlock& bytes)
{
    return decodeCubePicture(bytes.getData(), bytes.getSize());
}

} // namespace quorvane::packs
