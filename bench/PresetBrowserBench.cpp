#include "presets/builtin/BuiltinPresets.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetEffectTags.h"
#include "presets/model/PresetFile.h"
#include "presets/model/PresetFolder.h"
#include "presets/ui/PresetBar.h"
#include "presets/ui/PresetBrowser.h"
#include "processor/QuorvaneProcessor.h"
#include "services/SettingsStore.h"
#include "visuals/ThemePalette.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The browser and the list menu over the 2,800 built-in presets, 1,000 user presets in 20 folders
// and 500 likes: what a frame of the grid, a scroll step, a tab change, a search keystroke, the list
// menu and a step of the arrows cost. Frames should stay within the editor's 16-ms tick, the menu and
// a step within the 100 ms a click may take. Message thread.
namespace
{

constexpr int userPresets = 1000, folders = 20, likes = 500;
constexpr int viewWidth = 1036, viewHeight = 650;

// A home of its own for the library, set only while one of these benchmarks runs, so the other
// preset benchmarks keep theirs.
class BrowserHome
{
public:
    BrowserHome() : previous(juce::SystemStats::getEnvironmentVariable("HOME", {}))
    {
        setenv("HOME", folder().c_str(), 1);
        makeLibrary();
    }
    ~BrowserHome() { setenv("HOME", previous.toRawUTF8(), 1); }

private:
    static const std::string& folder()
    {
        static const std::string home = []
        {
            std::string pattern = "/tmp/qv-bench-browser-XXXXXX";
            if (mkdtemp(pattern.data()) == nullptr)
                std::abort();
            return pattern;
        }();
        // Added once the string is built, so that it runs before the string is destroyed.
        static const bool removedAtExit = std::atexit([] { std::filesystem::remove_all(folder()); }) == 0;
        juce::ignoreUnused(removedAtExit);
        return home;
    }

    static void makeLibrary()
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
            quorvane::savePresetToFolder(p, "Folder " + juce::String(i % folders));
        }
        for (int i = 0; i < likes; ++i)
            quorvane::toggleLiked(i % 2 == 0 ? builtin[(size_t)(i * 5)].name
                                             : "User " + juce::String(i).paddedLeft('0', 4));
    }

    juce::String previous;
};

void needGui()
{
    quorvane::applyThemePalette(0);
}

std::vector<quorvane::PresetData> wholeList()
{
    auto list = quorvane::getBuiltinPresets();
    for (auto& p : quorvane::loadUserPresets())
        list.push_back(std::move(p));
    return list;
}

struct Browser
{
    explicit Browser(int tab)
    {
        quorvane::settings::set("preset_tab", juce::String(tab));
        browser = std::make_unique<quorvane::PresetBrowser>(
            list, "Cubie Tape", [](int) {}, [] {}, [] {});
        browser->setBounds(0, 0, 1080, 860);
    }

    void scrollToFraction(double fraction)
    {
        const int range = juce::jmax(0, browser->grid.getHeight() - browser->viewport.getViewHeight());
        browser->scrollTo((int)(range * fraction));
    }

    // What the window repaints of the grid: the visible part, clipped.
    void paintVisible()
    {
        const int y = browser->viewport.getViewPositionY();
        juce::Graphics g(frame);
        g.setOrigin(0, -y);
        g.reduceClipRegion(0, y, viewWidth, viewHeight);
        browser->grid.paint(g);
    }

    std::vector<quorvane::PresetData> list = wholeList();
    std::unique_ptr<quorvane::PresetBrowser> browser;
    juce::Image frame{juce::Image::ARGB, viewWidth, viewHeight, true};
};

// Arguments: tab (1 BY SOUND, 2 ALL) and where the view stands (0 top, 1 middle, 2 end).
void paintVisibleGrid(benchmark::State& state)
{
    needGui();
    BrowserHome home;
    Browser b((int)state.range(0));
    b.scrollToFraction((double)state.range(1) / 2.0);
    for (auto _ : state)
        b.paintVisible();
    state.counters["height"] = b.browser->grid.getHeight();
}
BENCHMARK(paintVisibleGrid)->ArgsProduct({{1, 2}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// One 19-px wheel step down the ALL tab and the repaint it brings.
void scrollStepWithRepaint(benchmark::State& state)
{
    needGui();
    BrowserHome home;
    Browser b(2);
    b.scrollToFraction(0.5);
    int step = 19;
    for (auto _ : state)
    {
        b.browser->scrollTo(b.browser->viewport.getViewPositionY() + step);
        step = -step;
        b.paintVisible();
    }
}
BENCHMARK(scrollStepWithRepaint)->Unit(benchmark::kMillisecond);

// A tab click: the settings write, the two rebuilds and the chips.
void tabChange(benchmark::State& state)
{
    needGui();
    BrowserHome home;
    Browser b(1);
    int tab = 1;
    for (auto _ : state)
    {
        tab = tab == 1 ? 2 : 1;
        b.browser->setTab(tab);
    }
}
BENCHMARK(tabChange)->Unit(benchmark::kMillisecond);

// One keystroke in the search field: the grid rebuilt twice with the chips.
void searchKeystroke(benchmark::State& state)
{
    needGui();
    BrowserHome home;
    Browser b(2);
    bool longer = false;
    for (auto _ : state)
    {
        b.browser->grid.searchText = (longer = !longer) ? "dust" : "dus";
        b.browser->layoutContent();
    }
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

// Opening on BEST OF when no effect tags are known yet: FOR YOU tags every candidate.
void firstBestOfColdTags(benchmark::State& state)
{
    needGui();
    BrowserHome home;
    Browser b(2);
    for (auto _ : state)
    {
        state.PauseTiming();
        quorvane::releaseFingerprintCache();
        state.ResumeTiming();
        b.browser->setTab(0);
    }
}
BENCHMARK(firstBestOfColdTags)->Unit(benchmark::kMillisecond);

void buildListMenu(benchmark::State& state)
{
    needGui();
    BrowserHome home;
    quorvane::QuorvaneProcessor processor;
    quorvane::PresetBar bar(processor);
    processor.setPresetName("Cubie Tape");
    for (auto _ : state)
        benchmark::DoNotOptimize(bar.listMenu());
}
BENCHMARK(buildListMenu)->Unit(benchmark::kMillisecond);

// A click on the forward arrow: the list read again from the disk, the preset applied and noted.
void nextPresetStep(benchmark::State& state)
{
    needGui();
    BrowserHome home;
    quorvane::QuorvaneProcessor processor;
    quorvane::PresetBar bar(processor);
    for (auto _ : state)
        bar.nextPreset();
}
BENCHMARK(nextPresetStep)->Unit(benchmark::kMillisecond);

} // namespace
