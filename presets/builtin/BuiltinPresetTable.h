#pragma once

#include <cstdint>

namespace quorvane
{

inline constexpr int numBuiltinPresets = 2800;
inline constexpr int numBuiltinCategories = 44;
inline constexpr int numBuiltinStepPatterns = 20;

// One built-in preset as constant data. mix (100), pack (0) and the empty rack string are the same
// on every row and are not stored; the sequencer runs exactly on the rows that carry a pattern.
struct BuiltinPresetRow
{
    const char* name;
    int8_t category; // index into builtinCategoryNames
    const char* moves;
    int8_t intensity;
    int8_t fxMode;
    int8_t seqRate;
    int8_t pattern; // index into builtinStepPatterns, -1 for none
    const char* vox;
};

// The categories in the order of their first row.
extern const char* const builtinCategoryNames[numBuiltinCategories];
// The sequencer patterns of the rows that move by themselves.
extern const char* const builtinStepPatterns[numBuiltinStepPatterns];
// The rows in table order; written by tools/presetgen.
extern const BuiltinPresetRow builtinPresetRows[numBuiltinPresets];

} // namespace quorvane
