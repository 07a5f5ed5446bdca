/*
 * Finds a compiled-in font or picture by its identifier. The name is hashed with resourceNameHash
 * and compared with the hashes in a fixed table, which is built on the first lookup and only read
 * afterwards. The caller gets a pointer to the compiled-in bytes themselves, so nothing is copied
 * and nothing must be freed.
 */
#include "EmbeddedResources.h"

#include <array>

namespace BinaryData
{

namespace
{
struct Entry
{
    uint32_t hash;
    // The address of the resource's pointer variable, not of its bytes; getNamedResource follows
    // it once more at lookup.
    const char* const* data;
    int size;
};

// Only the hash decides, as the lookup has always done; no two identifiers share one.
const std::array<Entry, 16>& entries()
{
    // Hash, data and size in a row must name the same resource, since nothing checks them against
    // each other. A new resource needs a row here and a larger array count.
    static const std::array<Entry, 16> table = {{
        {resourceNameHash("DotGothic16Regular_ttf"), &DotGothic16Regular_ttf, DotGothic16Regular_ttfSize},
        {resourceNameHash("ChakraPetchBold_ttf"), &ChakraPetchBold_ttf, ChakraPetchBold_ttfSize},
        {resourceNameHash("LilitaOneRegular_ttf"), &LilitaOneRegular_ttf, LilitaOneRegular_ttfSize},
        {resourceNameHash("ShrikhandRegular_ttf"), &ShrikhandRegular_ttf, ShrikhandRegular_ttfSize},
        {resourceNameHash("TitanOneRegular_ttf"), &TitanOneRegular_ttf, TitanOneRegular_ttfSize},
        {resourceNameHash("VT323Regular_ttf"), &VT323Regular_ttf, VT323Regular_ttfSize},
        {resourceNameHash("PatrickHandRegular_ttf"), &PatrickHandRegular_ttf, PatrickHandRegular_ttfSize},
        {resourceNameHash("GochiHandRegular_ttf"), &GochiHandRegular_ttf, GochiHandRegular_ttfSize},
        {resourceNameHash("golden_beach_jpg"), &golden_beach_jpg, golden_beach_jpgSize},
        {resourceNameHash("throwed_jpg"), &throwed_jpg, throwed_jpgSize},
        {resourceNameHash("blood_moon_jpg"), &blood_moon_jpg, blood_moon_jpgSize},
        {resourceNameHash("neon_rain_jpg"), &neon_rain_jpg, neon_rain_jpgSize},
        {resourceNameHash("crates_jpg"), &crates_jpg, crates_jpgSize},
        {resourceNameHash("kyoto_jpg"), &kyoto_jpg, kyoto_jpgSize},
        {resourceNameHash("blossom_jpg"), &blossom_jpg, blossom_jpgSize},
        {resourceNameHash("christmas_jpg"), &christmas_jpg, christmas_jpgSize},
    }};
    return table;
}
} // namespace

const char* getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes)
{
    // Set first, so that each return of null leaves the size at 0.
    dataSizeInBytes = 0;
    // The null test must come before hashing, which reads the first byte at once.
    if (resourceNameUTF8 == nullptr || *resourceNameUTF8 == 0)
        return nullptr;
    const uint32_t hash = resourceNameHash(resourceNameUTF8);
    for (const auto& e : entries())
        if (e.hash == hash)
        {
            dataSizeInBytes = e.size;
            return *e.data;
        }
    return nullptr;
}

} // namespace BinaryData
