/*
 * Checks the resources compiled into the program: the identifier list, the list of original file
 * names and the lookup by identifier must agree entry by entry. A lookup returns a pointer and
 * writes the size through a reference; a miss gives null and size zero.
 */
#include "services/EmbeddedResources.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstring>

namespace
{

TEST(EmbeddedResources, LooksUpEveryIdentifier)
{
    // Fatal, because the loop below reads both lists up to index 15.
    ASSERT_EQ(BinaryData::namedResourceListSize, 16);
    // The order counts: the eight fonts come first, and the signature check below goes by index.
    const char* files[] = {"DotGothic16-Regular.ttf",
                           "ChakraPetch-Bold.ttf",
                           "LilitaOne-Regular.ttf",
                           "Shrikhand-Regular.ttf",
                           "TitanOne-Regular.ttf",
                           "VT323-Regular.ttf",
                           "PatrickHand-Regular.ttf",
                           "GochiHand-Regular.ttf",
                           "golden_beach.jpg",
                           "throwed.jpg",
                           "blood_moon.jpg",
                           "neon_rain.jpg",
                           "crates.jpg",
                           "kyoto.jpg",
                           "blossom.jpg",
                           "christmas.jpg"};
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_STREQ(BinaryData::originalFilenames[i], files[i]);
        // The identifier is the file name without "-" and with "_" for ".".
        juce::String id = juce::String(files[i]).removeCharacters("-").replaceCharacter('.', '_');
        // For example, "DotGothic16-Regular.ttf" becomes "DotGothic16Regular_ttf".
        EXPECT_STREQ(BinaryData::namedResourceList[i], id.toRawUTF8());
        int size = -1;
        const char* data = BinaryData::getNamedResource(id.toRawUTF8(), size);
        ASSERT_NE(data, nullptr) << id;
        EXPECT_GT(size, 10000) << id;
        // Where char is signed, 0xff would read as -1 and never match.
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        if (i < 8)
            EXPECT_EQ(std::memcmp(bytes, "\x00\x01\x00\x00", 4), 0) << id; // TrueType
        else
            EXPECT_TRUE(bytes[0] == 0xff && bytes[1] == 0xd8) << id; // JPEG
    }
    int size = 0;
    EXPECT_EQ(BinaryData::getNamedResource("crates_jpg", size), BinaryData::crates_jpg);
    EXPECT_EQ(size, BinaryData::crates_jpgSize);
}

TEST(EmbeddedResources, UnknownNamesGiveNothing)
{
    // The lookup is exact: a file name, another case or a trailing space finds nothing.
    for (const char* id : {"crates.jpg", "Crates_jpg", "", "crates_jpg ", "\xc3\xa9"})
    {
        // Starts above zero to show that a miss really resets it.
        int size = 123;
        EXPECT_EQ(BinaryData::getNamedResource(id, size), nullptr) << id;
        EXPECT_EQ(size, 0) << id;
    }
    int size = 123;
    EXPECT_EQ(BinaryData::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
}

// Each step multiplies by 31 and adds the next byte, so "ab" gives 31 * 97 + 98 = 3105. Taken as
// signed, 0xe9 would add -23 instead of 233.
TEST(EmbeddedResources, HashTakesBytesUnsigned)
{
    EXPECT_EQ(BinaryData::resourceNameHash(""), 0u);
    EXPECT_EQ(BinaryData::resourceNameHash("ab"), 31u * 'a' + 'b');
    EXPECT_EQ(BinaryData::resourceNameHash("\xe9"), 0xe9u);
}

} // namespace
