// Writes presets/builtin/BuiltinPresetTable.cpp: the 2,800 built-in presets. The fixed rows, names and
// vocal chains come from the data files here; the move lists, intensities and sequencer settings of the
// other rows are searched for with the product's own cube model and effect mappings, from a fixed seed,
// so every run writes the same table. Run by hand: qv_presetgen [output file]. Preset names are keys in
// saved projects and liked lists: never rename a row.

#include "GeneratorData.h"

#include "processor/cube/CubeState.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoreFxMapping.h"
#include "processor/cube/MoveCodes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvane::presetgen
{
namespace
{

constexpr uint64_t generatorSeed = 0x51756f7276616e65ull;

// splitmix64: portable, so the table does not depend on the standard library's distributions.
class Rng
{
public:
    explicit Rng(uint64_t seed) : state(seed) {}

    uint64_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    int below(int n)
    {
        const uint64_t limit = UINT64_MAX - UINT64_MAX % (uint64_t)n;
        uint64_t x = next();
        while (x >= limit)
            x = next();
        return (int)(x % (uint64_t)n);
    }

    template <typename T> void shuffle(std::vector<T>& v)
    {
        for (size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[(size_t)below((int)i)]);
    }

private:
    uint64_t state;
};

void require(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

using Moves = std::vector<int>;

std::string movesText(const Moves& m)
{
    std::string s;
    for (const int c : m)
        s += (s.empty() ? "" : " ") + std::to_string(c);
    return s;
}

Moves parseMoves(const std::string& text)
{
    Moves m;
    std::istringstream in(text);
    int c = 0;
    while (in >> c)
        m.push_back(c);
    return m;
}

CubeState cubeOf(const Moves& m)
{
    CubeState cube;
    for (const int c : m)
        cube.twist(moveIndexToTwist(c));
    return cube;
}

bool sameFaceNeighbours(const Moves& m)
{
    for (size_t i = 1; i < m.size(); ++i)
        if (m[i] / 2 == m[i - 1] / 2)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------
// What the rows must meet.

struct CubeCategory
{
    const char* name;
    int fxMode;
    int intensityLow, intensityHigh;
    std::array<int, 8> lengths; // rows with 2..9 codes
    std::array<int, 5> profile; // studio switches 0-4: 1 on, 0 off, -1 either; all -2: no profile
    int drumMask;               // bit v: lead drum variant v allowed; 0: no drum rule
};

constexpr std::array<int, 5> noProfile{-2, -2, -2, -2, -2};

const std::vector<CubeCategory>& cubeCategories()
{
    static const std::vector<CubeCategory> c = {
        {"MAKE IT DUSTY", 0, 45, 68, {10, 37, 32, 24, 27, 29, 30, 17}, {1, 0, 0, -1, 0}, 0},
        {"WASH IT OUT", 0, 48, 68, {17, 39, 26, 24, 25, 29, 24, 22}, {1, 0, 1, 1, 0}, 0},
        {"ECHO THROWS", 0, 40, 60, {19, 28, 33, 33, 14, 26, 27, 26}, {-1, 0, 1, -1, 0}, 0},
        {"DARK SPACE", 0, 45, 68, {19, 26, 39, 37, 17, 25, 23, 20}, {-1, 0, 0, 1, 0}, 0},
        {"HALF-TIME IT", 0, 48, 70, {22, 29, 39, 24, 20, 25, 20, 27}, {-1, 1, -1, -1, 0}, 0},
        {"TAPE STOPS", 0, 48, 68, {18, 38, 31, 28, 22, 21, 30, 18}, {-1, 0, -1, -1, 1}, 0},
        {"LATE NIGHT", 2, 52, 74, {13, 29, 21, 24, 35, 34, 30, 20}, noProfile, 0},
        {"MOVES BY ITSELF", 0, 40, 60, {21, 24, 20, 27, 28, 29, 24, 33}, noProfile, 0},
        {"GLITCH IT", 1, 35, 55, {16, 24, 32, 29, 30, 30, 28, 17}, noProfile, 0},
        {"THROW ON GUITAR", 6, 50, 68, {17, 32, 26, 27, 28, 39, 32, 5}, noProfile, 0},
        {"ON VOCALS", 3, 55, 70, {24, 36, 48, 42, 48, 3, 1, 4}, noProfile, 0},
        {"THROW ON 808 + BASS", 4, 56, 72, {2, 4, 3, 0, 3, 1, 1, 1}, noProfile, (1 << 1) | (1 << 3)},
        {"THROW ON DRUM BUS", 4, 55, 70, {3, 6, 4, 10, 6, 4, 6, 0}, noProfile, 0b10111},
        {"GOOD FOR MIDS", 4, 55, 72, {4, 5, 5, 2, 1, 8, 3, 0}, noProfile, (1 << 3) | (1 << 5)},
        {"THROW ON HATS", 4, 56, 71, {1, 5, 3, 1, 4, 3, 4, 0}, noProfile, (1 << 0) | (1 << 4)},
        {"CHOP THE BREAK", 5, 50, 68, {6, 10, 20, 16, 15, 16, 16, 4}, noProfile, 0},
    };
    return c;
}

struct MoreFxCategory
{
    int intensityLow, intensityHigh;
    int minLength, maxLength;
    const char* firstMoves;
    int firstIntensity;
};

const std::vector<MoreFxCategory>& moreFxCategories()
{
    static const std::vector<MoreFxCategory> c = {
        {48, 68, 2, 9, "0 11 15", 63},
        {47, 70, 2, 9, "3 16 5 12 8 2 15", 58},
        {48, 70, 2, 9, "14 16 1 15 5 7 1 8 16", 59},
        {45, 69, 3, 9, "16 5 17 9 7 16", 57},
        {46, 68, 2, 9, "10 17 5 12 17 15 13", 58},
        {45, 69, 2, 9, "15 3 7 14 11 6 13", 62},
        {48, 70, 2, 9, "4 2", 68},
        {45, 70, 2, 9, "1 16 6 16 6", 54},
        {46, 70, 2, 9, "0 2 17 5 15", 59},
        {47, 67, 2, 9, "15 5 7 0 12 1 7 13", 57},
        {45, 70, 2, 9, "14 9 16 11", 55},
        {50, 70, 2, 9, "13 9 12 15 12 14 2 13 14", 64},
        {45, 70, 2, 9, "11 17 11 4 9 10 12 9", 65},
        {45, 69, 2, 8, "17 15 4", 53},
        {45, 70, 2, 9, "10 5 8 10 4 10 13 16 0", 59},
        {51, 70, 3, 9, "10 8 3 7 16 5", 53},
        {45, 69, 2, 9, "4 13 17 15 9", 47},
        {46, 62, 2, 9, "6 1 14 10 13 11 7 8 0", 62},
        {46, 70, 2, 9, "7 3 13", 64},
    };
    return c;
}

// Rows 0-2471 given whole: row, moves, intensity.
struct FixedCubeRow
{
    int row;
    const char* moves;
    int intensity;
};

const FixedCubeRow fixedCubeRows[] = {
    {0, "5 1", 45},
    {3, "2 8 17 14 9 6", 56},
    {206, "9 12 5 0", 57},
    {412, "16 9", 40},
    {1236, "13 3 7 4 0 7", 67},
    {1442, "12 8", 59},
    {1445, "4 9 7 10 17 4 3 1 3", 48},
    {1648, "16 14", 48},
    {2266, "8 11 16 1 17 14", 71},
    {2369, "7 10 1 10", 67},
    {2401, "10 6 0 5 16 3 11 14", 52},
};

// Rows whose exact effect settings are pinned beyond their category's rule.
struct PinnedStages
{
    int row;
    std::array<int, 5> switches;
};
const PinnedStages pinnedStageRows[] = {
    {824, {1, 1, 1, 0, 0}}, {1030, {0, 0, 0, 0, 1}}, {0, {1, 0, 0, 0, 0}}, {206, {1, 0, 1, 1, 0}}};
struct PinnedDrum
{
    int row;
    int drumMain;
};
const PinnedDrum pinnedDrumRows[] = {{2266, 1}, {2281, 2}, {2348, 0}};

// The 20 sequencer patterns of "MOVES BY ITSELF" and how many of its rows use each.
struct StepPatternUse
{
    const char* pattern;
    int rows;
};
const StepPatternUse stepPatterns[] = {
    {"R . . . U . . . R' . . . U' . . .", 10},    {"R' . . F . . R . . . F' . . . . .", 9},
    {"R . U . R' . U . R . U . U . R' .", 8},     {"R U R' U' R' F R R U' R' U' R U R' F' .", 9},
    {"U . . . U . . . U . . . U . . .", 8},       {"R . . . R' . . . R . . . R' . . .", 7},
    {"F . . . . . . . F' . . . . . . .", 8},      {"R . . . . . . . R' . . . U U' U U'", 13},
    {"M M . . E E . . S S . . . . . .", 13},      {"R . . L' . . U . . D' . . F . B' .", 11},
    {"R . U . R' . U' . R . U . R' . U' .", 12},  {"R' . . F . . R . . . F' . . R' F R", 11},
    {"R U2 . . R' U' . . R U' . . R' . . .", 11}, {"R . U R' . U' . R' F . R2 . U' . . .", 11},
    {"U . . U' . . U . . U' . . U U' . .", 14},   {"L . . . L' . . . R . . . R' . . .", 12},
    {"F . . . . . . . B . . . . . . .", 10},      {"R . . R . . R . R' . . R' . . R' .", 11},
    {"M . E . S . M' . E' . S' . M M' E E'", 9},  {"R . . L' . U . . D' . F . B' . . .", 9},
};
constexpr int numPatterns = 20;
constexpr int seqRateRows[3] = {48, 112, 46}; // rows of "MOVES BY ITSELF" at seqRate 0, 1, 2

constexpr int companionRows[3] = {18, 111, 99}; // MORE FX rows with 0, 1, 2 companions
constexpr int distinctCubeLists = 2445;
constexpr int codeCountLow = 630, codeCountHigh = 807;

const char* const vocalVariantLabels[5] = {"Verse", "Hook Double", "Adlib", "Backing Stack", "Dry Comp"};

// ---------------------------------------------------------------------------------------------------
// Rows under construction.

enum class Rule
{
    free,
    studio, // studio switches, pattern in Row::switches
    drums,  // lead drum variant in Row::drumMask
    lead,   // MORE FX lead Row::lead, distance 12-40
    none    // vocal chain: no move list
};

struct Row
{
    std::string name;
    int category = 0;
    int fxMode = 0;
    Rule rule = Rule::free;
    std::array<int, 5> switches = noProfile;
    int drumMask = 0;
    int lead = -1;
    int length = 0;
    bool fixedMoves = false;
    bool filled = false;
    Moves moves;
    int intensity = -1;
    int seqRate = 1;
    int pattern = -1;
    std::string vox;
};

int companionsOf(const MoreFxConfig& cfg)
{
    int on = 0;
    for (const auto& slot : cfg.slots)
        on += slot.on ? 1 : 0;
    return on - 1;
}

bool meetsRule(const Row& row, const Moves& m)
{
    if (m.size() < 2 || m.size() > 9 || sameFaceNeighbours(m))
        return false;
    const CubeState cube = cubeOf(m);
    switch (row.rule)
    {
    case Rule::free:
        return true;
    case Rule::studio:
    {
        const auto cfg = deriveModeLayerConfig(cube, 0);
        for (int s = 0; s < 5; ++s)
            if (row.switches[(size_t)s] >= 0 && cfg.stages[s] != (row.switches[(size_t)s] == 1))
                return false;
        return true;
    }
    case Rule::drums:
    {
        const auto cfg = deriveModeLayerConfig(cube, 4);
        return cfg.stages[stageDrums] && ((row.drumMask >> cfg.drumMain) & 1) != 0;
    }
    case Rule::lead:
    {
        const int d = cube.distance();
        return d >= 12 && d <= 40 && deriveMoreFxConfig(cube).lead == row.lead;
    }
    case Rule::none:
        return false;
    }
    return false;
}

class TableBuilder
{
public:
    TableBuilder() : rng(generatorSeed) {}

    std::vector<Row> build()
    {
        layOutRows();
        placeFixedRows();
        assignLengths();
        fillMoreFxRows();
        fillCubeRows();
        makeDuplicateLists();
        balanceCodeCounts();
        assignIntensities();
        assignPatterns();
        check();
        return rows;
    }

    const std::vector<std::string>& categories() const { return categoryNames; }

private:
    Rng rng;
    std::vector<Row> rows;
    std::vector<std::string> categoryNames;
    std::vector<int> firstRow;    // per category
    std::vector<int> rowCount;    // per category
    std::set<Moves> used;         // every move list in the table
    std::map<Moves, int> listUse; // cube lists in more than one row

    // --- names, categories and rules --------------------------------------------------------------
    void addCategory(const std::string& name)
    {
        categoryNames.push_back(name);
        firstRow.push_back((int)rows.size());
        rowCount.push_back(0);
    }

    void layOutRows()
    {
        const auto& cubeCats = cubeCategories();
        const auto& cubeNames = cubeCategoryNames();
        require(cubeNames.size() == cubeCats.size(), "cube category count");
        for (size_t c = 0; c < cubeCats.size(); ++c)
        {
            const auto& cat = cubeCats[c];
            const auto& names = cubeNames[c];
            require(names.category == cat.name, "cube category order");
            int n = 0;
            for (const int k : cat.lengths)
                n += k;
            require((int)(names.listed.size() + names.chosen.size()) == n,
                    std::string("name count ") + cat.name);
            addCategory(cat.name);
            size_t listed = 0;
            for (int p = 1; p <= n; ++p)
            {
                Row r;
                const auto chosen = std::find_if(names.chosen.begin(), names.chosen.end(),
                                                 [p](const ChosenName& cn) { return cn.position == p; });
                r.name = chosen != names.chosen.end() ? chosen->name : names.listed.at(listed++);
                r.category = (int)c;
                r.fxMode = cat.fxMode;
                if (cat.profile[0] != -2 && p <= 180)
                {
                    r.rule = Rule::studio;
                    r.switches = cat.profile;
                }
                else if (cat.drumMask != 0)
                {
                    r.rule = Rule::drums;
                    r.drumMask = cat.drumMask;
                }
                rows.push_back(r);
            }
            rowCount.back() = n;
        }
        require(rows.size() == 2472, "cube rows");

        const auto& moreNames = moreFxCategoryNames();
        require(moreNames.size() == (size_t)numMoreFxEffects, "MORE FX categories");
        for (int c = 0; c < numMoreFxEffects; ++c)
        {
            const auto& names = moreNames[(size_t)c];
            require(names.listed.size() + names.chosen.size() == 12, "MORE FX names " + names.category);
            addCategory(names.category);
            for (size_t k = 0; k < 12; ++k)
            {
                Row r;
                r.name =
                    k < names.listed.size() ? names.listed[k] : names.chosen.at(k - names.listed.size()).name;
                r.category = (int)categoryNames.size() - 1;
                r.fxMode = 8;
                r.rule = Rule::lead;
                r.lead = c;
                rows.push_back(r);
            }
            rowCount.back() = 12;
        }

        // Vocal rows: the singles in order, then the families; the nine categories interleave.
        const auto& vocalCats = vocalCategoryNames();
        const auto addVocal = [&](const std::string& name, int vocalCategory, const std::string& vox)
        {
            Row r;
            r.name = name;
            r.fxMode = 7;
            r.rule = Rule::none;
            r.vox = vox;
            r.intensity = 50;
            r.filled = true;
            r.category = -1 - vocalCategory; // resolved below
            rows.push_back(r);
        };
        for (const auto& s : vocalSingles())
            addVocal(s.name, s.category, s.vox);
        for (const auto& f : vocalFamilies())
        {
            addVocal(f.name + " Lead", f.category, f.lead);
            const auto variants = vocalVariants(f.lead);
            for (size_t v = 0; v < 5; ++v)
                addVocal(f.name + " " + vocalVariantLabels[v], f.category, variants[v]);
        }
        require(rows.size() == (size_t)numRows, "row count");
        std::vector<int> vocalToCategory(vocalCats.size(), -1);
        for (size_t i = 2700; i < rows.size(); ++i)
        {
            const int v = -1 - rows[i].category;
            if (vocalToCategory[(size_t)v] < 0)
            {
                vocalToCategory[(size_t)v] = (int)categoryNames.size();
                categoryNames.push_back(vocalCats[(size_t)v]);
                firstRow.push_back((int)i);
                rowCount.push_back(0);
            }
            rows[i].category = vocalToCategory[(size_t)v];
            ++rowCount[(size_t)rows[i].category];
        }
        require(categoryNames.size() == 44, "category count");
        for (size_t i = 0; i < vocalCats.size(); ++i)
            require(categoryNames[35 + i] == vocalCats[i],
                    "vocal categories must appear in their listed order");
    }

    static constexpr int numRows = 2800;

    // --- fixed rows --------------------------------------------------------------------------------
    void placeFixedRows()
    {
        for (const auto& f : fixedCubeRows)
            fix(rows[(size_t)f.row], parseMoves(f.moves), f.intensity);
        for (int c = 0; c < numMoreFxEffects; ++c)
        {
            const auto& cat = moreFxCategories()[(size_t)c];
            fix(rows[(size_t)(2472 + 12 * c)], parseMoves(cat.firstMoves), cat.firstIntensity);
        }
        for (const auto& p : pinnedStageRows)
        {
            rows[(size_t)p.row].rule = Rule::studio;
            rows[(size_t)p.row].switches = p.switches;
        }
        for (const auto& p : pinnedDrumRows)
        {
            rows[(size_t)p.row].rule = Rule::drums;
            rows[(size_t)p.row].drumMask = 1 << p.drumMain;
        }
        for (const auto& r : rows)
            if (r.fixedMoves)
                require(meetsRule(r, r.moves), "fixed row breaks its rule: " + r.name);
    }

    void fix(Row& r, const Moves& m, int intensity)
    {
        r.moves = m;
        r.length = (int)m.size();
        r.intensity = intensity;
        r.fixedMoves = true;
        r.filled = true;
        require(used.insert(m).second, "fixed list used twice: " + r.name);
    }

    // --- lengths -----------------------------------------------------------------------------------
    void assignLengths()
    {
        for (size_t c = 0; c < cubeCategories().size(); ++c)
        {
            std::vector<int> pool;
            for (int k = 0; k < 8; ++k)
                for (int i = 0; i < cubeCategories()[c].lengths[(size_t)k]; ++i)
                    pool.push_back(k + 2);
            assignCategoryLengths((int)c, pool);
        }
        for (int c = 0; c < numMoreFxEffects; ++c)
        {
            const auto& cat = moreFxCategories()[(size_t)c];
            const int fixedLength = rows[(size_t)firstRow[(size_t)(16 + c)]].length;
            std::vector<int> pool = {fixedLength, cat.minLength, cat.maxLength};
            while (pool.size() < 12)
                pool.push_back(cat.minLength + rng.below(cat.maxLength - cat.minLength + 1));
            assignCategoryLengths(16 + c, pool);
        }
    }

    // Gives the category's unfixed rows the lengths of the pool left after the fixed rows take theirs.
    void assignCategoryLengths(int category, std::vector<int> pool)
    {
        const int first = firstRow[(size_t)category];
        std::vector<size_t> open;
        for (int i = first; i < first + rowCount[(size_t)category]; ++i)
        {
            const auto& r = rows[(size_t)i];
            if (r.fixedMoves)
            {
                const auto it = std::find(pool.begin(), pool.end(), r.length);
                require(it != pool.end(), "fixed row length not in its category: " + r.name);
                pool.erase(it);
            }
            else
                open.push_back((size_t)i);
        }
        require(pool.size() == open.size(), "length pool");
        rng.shuffle(pool);
        for (size_t k = 0; k < open.size(); ++k)
            rows[open[k]].length = pool[k];
    }

    // --- move lists --------------------------------------------------------------------------------
    Moves randomList(int length)
    {
        Moves m;
        m.push_back(rng.below(numMoveCodes));
        while ((int)m.size() < length)
        {
            const int face = m.back() / 2;
            const int pick = rng.below(numMoveCodes - 2);
            m.push_back(pick < 2 * face ? pick : pick + 2);
        }
        return m;
    }

    std::vector<Moves> allPairs() const
    {
        std::vector<Moves> pairs;
        for (int a = 0; a < numMoveCodes; ++a)
            for (int b = 0; b < numMoveCodes; ++b)
                if (a / 2 != b / 2)
                    pairs.push_back({a, b});
        return pairs;
    }

    // A random unused two-code list meeting the row's rule (and accepted by the filter), or none.
    bool fillPair(Row& r, const std::function<bool(const Moves&)>& accept)
    {
        std::vector<Moves> candidates;
        for (const auto& m : allPairs())
            if (!used.count(m) && meetsRule(r, m) && accept(m))
                candidates.push_back(m);
        if (candidates.empty())
            return false;
        setList(r, candidates[(size_t)rng.below((int)candidates.size())]);
        return true;
    }

    void fillSampled(Row& r, const std::function<bool(const Moves&)>& accept)
    {
        for (int attempt = 0; attempt < 5000000; ++attempt)
        {
            const Moves m = randomList(r.length);
            if (!used.count(m) && meetsRule(r, m) && accept(m))
            {
                setList(r, m);
                return;
            }
        }
        throw std::runtime_error("no list found for " + r.name);
    }

    void setList(Row& r, const Moves& m)
    {
        r.moves = m;
        r.filled = true;
        used.insert(m);
    }

    void fillMoreFxRows()
    {
        int quota[3] = {companionRows[0], companionRows[1], companionRows[2]};
        for (size_t i = 2472; i < 2700; ++i)
            if (rows[i].fixedMoves)
                --quota[companionsOf(deriveMoreFxConfig(cubeOf(rows[i].moves)))];
        const auto accept = [&quota](const Moves& m)
        { return quota[companionsOf(deriveMoreFxConfig(cubeOf(m)))] > 0; };

        std::vector<size_t> order;
        for (size_t i = 2472; i < 2700; ++i)
            if (!rows[i].filled)
                order.push_back(i);
        rng.shuffle(order);
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b) { return rows[a].length < rows[b].length; });
        for (const size_t i : order)
        {
            auto& r = rows[i];
            if (r.length == 2)
                require(fillPair(r, accept), "no two-code list for " + r.name);
            else
                fillSampled(r, accept);
            --quota[companionsOf(deriveMoreFxConfig(cubeOf(r.moves)))];
        }
        for (const int q : quota)
            require(q == 0, "companion counts");
    }

    void fillCubeRows()
    {
        const auto any = [](const Moves&) { return true; };
        std::vector<size_t> open;
        for (size_t i = 0; i < 2472; ++i)
            if (!rows[i].filled)
                open.push_back(i);
        rng.shuffle(open);

        // The pinned rows, then the two-code rows under a rule: there are only 288 two-code lists.
        const auto isPinned = [](size_t i)
        {
            return std::any_of(std::begin(pinnedStageRows), std::end(pinnedStageRows),
                               [i](const PinnedStages& p) { return (size_t)p.row == i; }) ||
                   std::any_of(std::begin(pinnedDrumRows), std::end(pinnedDrumRows),
                               [i](const PinnedDrum& p) { return (size_t)p.row == i; });
        };
        for (const size_t i : open)
            if (isPinned(i))
                fillSampledOrPair(rows[i], any);
        for (const size_t i : open)
        {
            auto& r = rows[i];
            if (r.filled || r.length != 2 || r.rule == Rule::free)
                continue;
            if (!fillPair(r, any))
                moveTwoCodeRowToFreePosition(i);
        }
        for (const size_t i : open)
            if (!rows[i].filled && rows[i].length == 2)
                require(fillPair(rows[i], any), "no two-code list for " + rows[i].name);
        for (const size_t i : open)
            if (!rows[i].filled && rows[i].rule != Rule::free)
                fillSampled(rows[i], any);
        for (const size_t i : open)
            if (!rows[i].filled)
                fillSampled(rows[i], any);
    }

    void fillSampledOrPair(Row& r, const std::function<bool(const Moves&)>& accept)
    {
        if (r.length == 2)
            require(fillPair(r, accept), "no two-code list for " + r.name);
        else
            fillSampled(r, accept);
    }

    // A profiled row that finds no two-code list swaps lengths with an open row past position 180.
    void moveTwoCodeRowToFreePosition(size_t i)
    {
        const int c = rows[i].category;
        for (int k = firstRow[(size_t)c] + 180; k < firstRow[(size_t)c] + rowCount[(size_t)c]; ++k)
        {
            auto& other = rows[(size_t)k];
            if (!other.filled && other.rule == Rule::free && other.length != 2)
            {
                std::swap(other.length, rows[i].length);
                return;
            }
        }
        throw std::runtime_error("no free position for a two-code row of " + categoryNames[(size_t)c]);
    }

    bool isFreeCubeRow(const Row& r) const { return !r.fixedMoves && r.rule == Rule::free && r.fxMode != 8; }

    // 27 rows repeat another row's list: 25 lists stand in two rows and one in three.
    void makeDuplicateLists()
    {
        std::vector<size_t> candidates;
        for (size_t i = 0; i < 2472; ++i)
            if (isFreeCubeRow(rows[i]) && rows[i].length <= 4)
                candidates.push_back(i);
        rng.shuffle(candidates);
        std::set<size_t> involved;
        const auto copyInto = [&](size_t source, size_t target)
        {
            used.erase(rows[target].moves);
            rows[target].moves = rows[source].moves;
            listUse[rows[source].moves] =
                listUse.count(rows[source].moves) ? listUse[rows[source].moves] + 1 : 2;
            involved.insert(source);
            involved.insert(target);
        };
        int groups = 0;
        for (size_t a = 0; a < candidates.size() && groups < 26; ++a)
        {
            const size_t source = candidates[a];
            if (involved.count(source))
                continue;
            const int copies = groups == 0 ? 2 : 1;
            std::vector<size_t> targets;
            for (size_t b = a + 1; b < candidates.size() && (int)targets.size() < copies; ++b)
                if (!involved.count(candidates[b]) && rows[candidates[b]].length == rows[source].length &&
                    rows[candidates[b]].category != rows[source].category)
                    targets.push_back(candidates[b]);
            if ((int)targets.size() < copies)
                continue;
            for (const size_t t : targets)
                copyInto(source, t);
            ++groups;
        }
        require(groups == 26, "duplicate lists");
    }

    // Moves codes of free rows from over-used codes to under-used ones until the counts are on target:
    // the rarest code at the low end of the range, the commonest at the high end, the others inside it.
    void balanceCodeCounts()
    {
        std::array<int, numMoveCodes> count{};
        for (size_t i = 0; i < 2472; ++i)
            for (const int c : rows[i].moves)
                ++count[(size_t)c];
        std::array<int, numMoveCodes> target = count;
        const int lowest = (int)(std::min_element(count.begin(), count.end()) - count.begin());
        const int highest = (int)(std::max_element(count.begin(), count.end()) - count.begin());
        int total = 0;
        for (int c = 0; c < numMoveCodes; ++c)
        {
            target[(size_t)c] = std::clamp(count[(size_t)c], codeCountLow + 15, codeCountHigh - 15);
            total += count[(size_t)c];
        }
        target[(size_t)lowest] = codeCountLow;
        target[(size_t)highest] = codeCountHigh;
        int sum = 0;
        for (const int t : target)
            sum += t;
        for (int c = 0; sum != total; c = (c + 1) % numMoveCodes)
        {
            if (c == lowest || c == highest)
                continue;
            const int step = sum < total ? 1 : -1;
            target[(size_t)c] += step;
            sum += step;
        }

        std::vector<size_t> movable;
        for (size_t i = 0; i < 2472; ++i)
            if (isFreeCubeRow(rows[i]) && !listUse.count(rows[i].moves))
                movable.push_back(i);

        for (int guard = 0; guard < 100000; ++guard)
        {
            int from = -1, to = -1;
            for (int c = 0; c < numMoveCodes; ++c)
            {
                if (count[(size_t)c] > target[(size_t)c] && from < 0)
                    from = c;
                if (count[(size_t)c] < target[(size_t)c] && to < 0)
                    to = c;
            }
            if (from < 0)
                return;
            const size_t i = movable[(size_t)rng.below((int)movable.size())];
            Moves m = rows[i].moves;
            for (size_t k = 0; k < m.size(); ++k)
            {
                if (m[k] != from || (k > 0 && m[k - 1] / 2 == to / 2) ||
                    (k + 1 < m.size() && m[k + 1] / 2 == to / 2))
                    continue;
                m[k] = to;
                if (used.count(m))
                    break;
                used.erase(rows[i].moves);
                setList(rows[i], m);
                --count[(size_t)from];
                ++count[(size_t)to];
                break;
            }
        }
        throw std::runtime_error("code counts did not settle");
    }

    // --- intensities and patterns ------------------------------------------------------------------
    void assignIntensities()
    {
        for (size_t c = 0; c < 35; ++c)
        {
            const bool cube = c < 16;
            const int low = cube ? cubeCategories()[c].intensityLow : moreFxCategories()[c - 16].intensityLow;
            const int high =
                cube ? cubeCategories()[c].intensityHigh : moreFxCategories()[c - 16].intensityHigh;
            const int n = rowCount[c];
            const int width = high - low + 1;
            std::vector<int> pool;
            if (n >= width)
            {
                // Every value n / width times, the rest once more at random values.
                std::vector<int> values;
                for (int v = low; v <= high; ++v)
                    values.push_back(v);
                for (int k = 0; k < n / width; ++k)
                    pool.insert(pool.end(), values.begin(), values.end());
                rng.shuffle(values);
                pool.insert(pool.end(), values.begin(), values.begin() + n % width);
            }
            else
            {
                for (int k = 0; k < n; ++k)
                    pool.push_back(low + (int)std::lround((double)k * (width - 1) / (n - 1)));
            }
            std::vector<size_t> open;
            for (int i = firstRow[c]; i < firstRow[c] + n; ++i)
            {
                const auto& r = rows[(size_t)i];
                if (r.intensity < 0)
                {
                    open.push_back((size_t)i);
                    continue;
                }
                // A fixed intensity takes the place of the nearest pool value that is not an end of the
                // range.
                size_t best = pool.size();
                for (size_t k = 0; k < pool.size(); ++k)
                {
                    const bool soleEnd = (pool[k] == low || pool[k] == high) &&
                                         std::count(pool.begin(), pool.end(), pool[k]) == 1 &&
                                         pool[k] != r.intensity;
                    if (soleEnd)
                        continue;
                    if (best == pool.size() ||
                        std::abs(pool[k] - r.intensity) < std::abs(pool[best] - r.intensity))
                        best = k;
                }
                require(best < pool.size(), "intensity pool");
                pool.erase(pool.begin() + (long)best);
            }
            // Shuffled until the category's intensities show no trend with the length of the move list.
            do
            {
                rng.shuffle(pool);
                for (size_t k = 0; k < open.size(); ++k)
                    rows[open[k]].intensity = pool[k];
            } while (n >= 100 && std::abs(lengthCorrelation((int)c)) > 0.05);
        }
    }

    double lengthCorrelation(int category) const
    {
        double n = 0, sl = 0, si = 0, sll = 0, sii = 0, sli = 0;
        for (int i = firstRow[(size_t)category]; i < firstRow[(size_t)category] + rowCount[(size_t)category];
             ++i)
        {
            const double l = (double)rows[(size_t)i].moves.size(), v = rows[(size_t)i].intensity;
            n += 1;
            sl += l;
            si += v;
            sll += l * l;
            sii += v * v;
            sli += l * v;
        }
        return (n * sli - sl * si) / std::sqrt((n * sll - sl * sl) * (n * sii - si * si));
    }

    void assignPatterns()
    {
        const int first = firstRow[7];
        std::vector<int> patterns, rates;
        for (int p = 0; p < numPatterns; ++p)
            for (int k = 1; k < stepPatterns[p].rows; ++k)
                patterns.push_back(p);
        for (int rate = 0; rate < 3; ++rate)
            for (int k = 0; k < seqRateRows[rate] - (rate == 1 ? numPatterns : 0); ++k)
                rates.push_back(rate);
        require(patterns.size() == 186 && rates.size() == 186, "pattern pools");
        rng.shuffle(patterns);
        rng.shuffle(rates);
        for (int k = 0; k < 206; ++k)
        {
            auto& r = rows[(size_t)(first + k)];
            r.pattern = k < numPatterns ? k : patterns[(size_t)(k - numPatterns)];
            r.seqRate = k < numPatterns ? 1 : rates[(size_t)(k - numPatterns)];
        }
    }

    // --- the rules once more over the finished table --------------------------------------------------
    void check() const
    {
        std::set<std::string> lowerNames;
        std::map<Moves, int> cubeLists;
        std::array<int, numMoveCodes> count{};
        int companions[3] = {};
        std::set<Moves> moreLists;
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& r = rows[i];
            std::string lower = r.name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return (char)std::tolower(ch); });
            require(lowerNames.insert(lower).second, "name twice: " + r.name);
            if (r.fxMode == 7)
                continue;
            require(r.filled && meetsRule(r, r.moves), "row breaks its rule: " + r.name);
            if (i < 2472)
            {
                ++cubeLists[r.moves];
                for (const int c : r.moves)
                    ++count[(size_t)c];
            }
            else
            {
                require(moreLists.insert(r.moves).second, "MORE FX list twice: " + r.name);
                ++companions[companionsOf(deriveMoreFxConfig(cubeOf(r.moves)))];
            }
        }
        int most = 0;
        for (const auto& [list, n] : cubeLists)
            most = std::max(most, n);
        require((int)cubeLists.size() == distinctCubeLists && most == 3, "distinct cube lists");
        require(*std::min_element(count.begin(), count.end()) == codeCountLow &&
                    *std::max_element(count.begin(), count.end()) == codeCountHigh,
                "code counts");
        for (int k = 0; k < 3; ++k)
            require(companions[k] == companionRows[k], "companions");
        for (size_t c = 0; c < 16; ++c)
        {
            std::array<int, 8> hist{};
            for (int i = firstRow[c]; i < firstRow[c] + rowCount[c]; ++i)
                ++hist[rows[(size_t)i].moves.size() - 2];
            require(hist == cubeCategories()[c].lengths, "lengths of " + categoryNames[c]);
        }
    }
};

// ---------------------------------------------------------------------------------------------------
// Output.

std::string quoted(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s)
    {
        require(c >= 32 && c < 127 && c != '\\', "unexpected character in " + s);
        if (c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

void writeTable(const std::vector<Row>& rows, const std::vector<std::string>& categories,
                const std::string& path)
{
    std::ostringstream out;
    out << "// Generated by tools/presetgen (qv_presetgen); do not edit. The names are lasting keys.\n\n"
        << "#include \"BuiltinPresetTable.h\"\n\nnamespace quorvane\n{\n\n"
        << "const char* const builtinCategoryNames[numBuiltinCategories] = {\n";
    for (const auto& c : categories)
        out << "    " << quoted(c) << ",\n";
    out << "};\n\nconst char* const builtinStepPatterns[numBuiltinStepPatterns] = {\n";
    for (const auto& p : stepPatterns)
        out << "    " << quoted(p.pattern) << ",\n";
    out << "};\n\nconst BuiltinPresetRow builtinPresetRows[numBuiltinPresets] = {\n";
    for (const auto& r : rows)
        out << "    {" << quoted(r.name) << ", " << r.category << ", " << quoted(movesText(r.moves)) << ", "
            << r.intensity << ", " << r.fxMode << ", " << r.seqRate << ", " << r.pattern << ", "
            << quoted(r.vox) << "},\n";
    out << "};\n\n} // namespace quorvane\n";

    const std::string text = out.str();
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        require(line.size() < 2000, "line too long");
    std::ofstream file(path, std::ios::binary);
    file << text;
    require((bool)file, "cannot write " + path);
}

} // namespace
} // namespace quorvane::presetgen

int main(int argc, char** argv)
{
    using namespace quorvane::presetgen;
    const std::string path = argc > 1 ? argv[1] : QV_SOURCE_DIR "/presets/builtin/BuiltinPresetTable.cpp";
    try
    {
        TableBuilder builder;
        const auto rows = builder.build();
        writeTable(rows, builder.categories(), path);
        std::printf("wrote %zu rows to %s\n", rows.size(), path.c_str());
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "qv_presetgen: %s\n", e.what());
        return 1;
    }
}
