#pragma once

#include "QvResourceData.h"

#include <cstdint>

// The sixteen files compiled into the program: each is a byte array and its size under an identifier made
// from its file name ("-" dropped, "." turned into "_").
namespace BinaryData
{

using QvResourceData::ChakraPetchBold_ttf;
using QvResourceData::ChakraPetchBold_ttfSize;
using QvResourceData::DotGothic16Regular_ttf;
using QvResourceData::DotGothic16Regular_ttfSize;
using QvResourceData::GochiHandRegular_ttf;
using QvResourceData::GochiHandRegular_ttfSize;
using QvResourceData::LilitaOneRegular_ttf;
using QvResourceData::LilitaOneRegular_ttfSize;
using QvResourceData::PatrickHandRegular_ttf;
using QvResourceData::PatrickHandRegular_ttfSize;
using QvResourceData::ShrikhandRegular_ttf;
using QvResourceData::ShrikhandRegular_ttfSize;
using QvResourceData::TitanOneRegular_ttf;
using QvResourceData::TitanOneRegular_ttfSize;
using QvResourceData::VT323Regular_ttf;
using QvResourceData::VT323Regular_ttfSize;

using QvResourceData::blood_moon_jpg;
using QvResourceData::blood_moon_jpgSize;
using QvResourceData::blossom_jpg;
using QvResourceData::blossom_jpgSize;
using QvResourceData::christmas_jpg;
using QvResourceData::christmas_jpgSize;
using QvResourceData::crates_jpg;
using QvResourceData::crates_jpgSize;
using QvResourceData::golden_beach_jpg;
using QvResourceData::golden_beach_jpgSize;
using QvResourceData::kyoto_jpg;
using QvResourceData::kyoto_jpgSize;
using QvResourceData::neon_rain_jpg;
using QvResourceData::neon_rain_jpgSize;
using QvResourceData::throwed_jpg;
using QvResourceData::throwed_jpgSize;

// Identifiers and file names, in the same order.
using QvResourceData::namedResourceList;
using QvResourceData::namedResourceListSize;
using QvResourceData::originalFilenames;

// The identifier hash: h = 31 * h + byte over the identifier's bytes, 32-bit.
constexpr uint32_t resourceNameHash(const char* identifier) noexcept
{
    uint32_t h = 0;
    for (; *identifier != 0; ++identifier)
        h = 31u * h + (uint32_t)(unsigned char)*identifier;
    return h;
}

// The resource whose identifier hashes like the given one, and its size; null and 0 for a null or empty
// identifier or one that matches none.
const char* getNamedResource(const char* resourceNameUTF8, int& dataSizeInBytes);

} // namespace BinaryData
