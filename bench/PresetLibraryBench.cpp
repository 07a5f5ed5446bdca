#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetEffectTags.h"
#include "presets/model/PresetFile.h"
#include "presets/model/PresetFolder.h"
#include "presets/model/PresetRecommendations.h"
#include "presets/model/PresetUserFolders.h"
#include "presets/model/TasteLists.h"
#include "presets/ui/PresetBar.h"
#include "processor/QuorvaneProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The preset library as a heavy user has it: the 2,800 built-in presets and 1,000 user preset files,
// half of them in 20 folders, among 450 folders in all. Everything runs on the message thread.
namespace
{

// The library lives in a home of its own, never in the user's Music folder.
const std::string& benchHome()
{
    static const std::string home = []
    {
        std::string pattern = "/tmp/qv-bench-home-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        setenv("HOME", pattern.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
        return pattern;
    }();
    // Added once the string is built, so that it runs before the string is destroyed.
    static const bool removedAtExit = std::atexit([] { std::filesystem::remove_all(benchHome()); }) == 0;
    juce::ignoreUnused(removedAtExit);
    return home;
}

[[maybe_unused]] const bool homeIsSet = !benchHome().empty();

constexpr int userPresets = 1000, presetFolders = 20, allFolders = 450;

void makeLibrary()
{
    static bool made = false;
    if (made)
        return;
    made = true;

    const auto& builtin = quorvane::getBuiltinPresets();
    for (int i = 0; i < userPresets; ++i)
    {
        auto p = builtin[(size_t)(i * 7 % (int)builtin.size())];
        p.name = "User " + juce::String(i).paddedLeft('0', 4);
        p.intensity = (float)(i % 101);
        if (i % 2 == 0)
            quorvane::savePreset(p);
        else
            quorvane::savePresetToFolder(p, "Folder " + juce::String(i / 2 % presetFolders));
    }
    for (int i = presetFolders; i < allFolders; ++i)
        quorvane::myFoldersFolder().getChildFile("Folder " + juce::String(i)).createDirectory();

    // 30 kept and 30 liked names of user presets: the taste is the 24 newest kept ones.
    quorvane::TasteLists taste;
    for (int i = 0; i < 30; ++i)
    {
        taste.kept.add("User " + juce::String(i * 11).paddedLeft('0', 4));
        quorvane::toggleLiked("User " + juce::String(i * 13 + 1).paddedLeft('0', 4));
    }
    for (int i = 0; i < 20; ++i)
        taste.skipped.add("User " + juce::String(i * 17 + 2).paddedLeft('0', 4));
    quorvane::saveTasteLists(taste);
}

std::vector<quorvane::PresetData> wholeList()
{
    auto list = quorvane::getBuiltinPresets();
    for (auto& p : quorvane::loadUserPresets())
        list.push_back(std::move(p));
    return list;
}

void loadUserPresetFiles(benchmark::State& state)
{
    makeLibrary();
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::loadUserPresets());
    state.counters["presets"] = (double)quorvane::loadUserPresets().size();
}
BENCHMARK(loadUserPresetFiles)->Unit(benchmark::kMillisecond);

void effectTagsColdCache(benchmark::State& state)
{
    makeLibrary();
    const auto list = wholeList();
    for (auto _ : state)
    {
        state.PauseTiming();
        quorvane::releaseFingerprintCache();
        state.ResumeTiming();
        for (const auto& p : list)
            benchmark::DoNotOptimize(quorvane::presetEffectTags(p));
    }
    state.counters["presets"] = (double)list.size();
}
BENCHMARK(effectTagsColdCache)->Unit(benchmark::kMillisecond);

// What a rebuild of the BEST OF tab costs once the tags are known: the taste file read, the tick and
// about 91,000 similarities.
void forYouWarm(benchmark::State& state)
{
    makeLibrary();
    const auto list = wholeList();
    const auto liked = quorvane::loadLikedNames();
    benchmark::DoNotOptimize(quorvane::forYouList(list, "User 0500", liked));
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::forYouList(list, "User 0500", liked));
    state.counters["taste"] =
        (double)quorvane::collectTasteIndices(list, quorvane::loadTasteLists(), liked).size();
}
BENCHMARK(forYouWarm)->Unit(benchmark::kMillisecond);

void moreLikeWarm(benchmark::State& state)
{
    makeLibrary();
    const auto list = wholeList();
    benchmark::DoNotOptimize(quorvane::moreLikeList(list, "User 0500"));
    for (auto _ : state)
        benchmark::DoNotOptimize(quorvane::moreLikeList(list, "User 0500"));
}
BENCHMARK(moreLikeWarm)->Unit(benchmark::kMillisecond);

// The heart menu's folder items with 450 folders, the preset in force filed in one of them.
void folderMenuItems(benchmark::State& state)
{
    makeLibrary();
    quorvane::QuorvaneProcessor processor;
    quorvane::PresetBar bar(processor);
    processor.setPresetName("User 0001");
    for (auto _ : state)
        benchmark::DoNotOptimize(bar.folderMenuItems());
    state.counters["folders"] = (double)quorvane::listUserFolders().size();
}
BENCHMARK(folderMenuItems)->Unit(benchmark::kMillisecond);

} // namespace
