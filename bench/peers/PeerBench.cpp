// What one instance costs beside the LV2 plug-ins a producer would use next to it: QUORVANE and a peer in
// one process, block by block interleaved, each block's thread CPU time summed on both sides. Prints the
// ratio (QUORVANE / peer, the median of the runs) beside its target, then memory per instance.
//
//   qv_peer_bench [--runs N] [--seconds S] [--no-memory] [WORD ...]
//
// With WORDs, only the rows whose name contains one of them run ("rack", "solved", "STUDIO scrambled 128").
#include "bench/VocalChainEveryStage.h"
#include "mix/dsp/MixRack.h"
#include "mix/dsp/RackTables.h"
#include "processor/QuorvaneProcessor.h"
#include "processor/cube/ModeLayerMapping.h"
#include "processor/cube/MoreFxMapping.h"
#include "processor/cube/MoveCodes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using quorvane::ModeLayerConfig;
namespace mix = quorvane::mix;

constexpr double rate = 48000.0;
constexpr int moreFxMode = 8;
const char* const modeNames[] = {"STUDIO", "CHAOS",  "AFTER HOURS", "VOCAL TEXTURE", "DRUMS",
                                 "BEAT",   "GLITCH", "VOCAL CHAIN", "MORE FX"};

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Loud program material: a low sine, a high sine and noise, near full scale.
class LoudInput
{
public:
    void fill(juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
        {
            seed = seed * 1664525u + 1013904223u;
            const float noise = ((float)(seed >> 8) * (1.0f / 16777216.0f) - 0.5f) * 0.4f;
            const float tone = 0.4f * std::sin(0.0173f * (float)(phase % 363)) +
                               0.2f * std::sin(0.291f * (float)(phase % 324));
            buffer.setSample(0, i, tone + noise);
            buffer.setSample(1, i, 0.9f * tone - noise);
        }
    }

private:
    int64_t phase = 0;
    unsigned seed = 77u;
};

int weight(const ModeLayerConfig& config)
{
    int w = 0;
    for (const bool on : config.stages)
        w += on ? 1 : 0;
    const bool convolution =
        config.stages[quorvane::stageReverb] && (!config.colourOn || config.reverbType == 0);
    for (const float level : config.drumLevels)
        w += level > 0.0f ? 1 : 0;
    return w + (convolution ? 10 : 0);
}

// MORE FX: the slots a position switches on (a lead and up to two companions), HARMONY and VINYL, the
// costliest alone, counting twice.
int weight(const quorvane::MoreFxConfig& config)
{
    int w = 0;
    for (int i = 0; i < quorvane::numMoreFxEffects; ++i)
        if (config.slots[i].on)
            w += i == quorvane::mfxHarmony || i == quorvane::mfxVinyl ? 2 : 1;
    return w;
}

// Of a few hundred reproducible 30-twist scrambles, the one that switches on the heaviest set of stages.
std::vector<int> heaviestScramble(int mode)
{
    std::vector<int> best;
    int bestWeight = -1;
    unsigned x = 12345u + (unsigned)mode;
    for (int attempt = 0; attempt < 600; ++attempt)
    {
        std::vector<int> moves;
        quorvane::CubeState cube;
        for (int i = 0; i < 30; ++i)
        {
            x = x * 1664525u + 1013904223u;
            moves.push_back((int)((x >> 16) % 18u));
            cube.twist(quorvane::moveIndexToTwist(moves.back()));
        }
        const int w = mode < 7 ? weight(quorvane::deriveModeLayerConfig(cube, mode))
                               : (mode == moreFxMode ? weight(quorvane::deriveMoreFxConfig(cube)) : 0);
        if (w > bestWeight)
        {
            bestWeight = w;
            best = moves;
        }
    }
    return best;
}

using Render = std::function<void(juce::AudioBuffer<float>&)>;

// The whole processor in one mode, scrambled with every effect the mode lets through at 80, or solved. In
// MORE FX the position lets through its lead and companions; `allMoreFx` sets all nineteen bars to 80, as
// the meters can.
Render makeProcessor(int mode, bool scrambled, int blockSize, bool allMoreFx = false)
{
    auto processor = std::make_shared<quorvane::QuorvaneProcessor>();
    processor->setRateAndBufferSizeDetails(rate, blockSize);
    processor->setParameterValue("fxMode", mode);
    processor->setParameterValue("intensity", 100.0);
    processor->prepareToPlay(rate, blockSize);
    if (scrambled)
    {
        for (const int code : heaviestScramble(mode))
        {
            const auto t = quorvane::moveIndexToTwist(code);
            processor->pushCommand({quorvane::ProcessorCommand::twist, t.axis, t.layer, t.dir, 0, 0});
        }
        if (mode <= 1)
            for (int i = 0; i < quorvane::numCubeFxEffects; ++i)
                processor->pushCommand({quorvane::ProcessorCommand::setLevel, 0, 1, 1, i, 80});
        if (mode == moreFxMode && allMoreFx)
            for (int i = 0; i < quorvane::numMoreFxEffects; ++i)
                processor->pushCommand({quorvane::ProcessorCommand::setLevel, 0, 1, 1, 100 + i, 80});
    }
    auto midi = std::make_shared<juce::MidiBuffer>();
    return [processor, midi](juce::AudioBuffer<float>& buffer) { processor->processBlock(buffer, *midi); };
}

// VOCAL CHAIN with every stage on.
Render makeVocalChain(int blockSize)
{
    auto processor = std::make_shared<quorvane::QuorvaneProcessor>();
    processor->setRateAndBufferSizeDetails(rate, blockSize);
    processor->prepareToPlay(rate, blockSize);
    processor->setParameterValue("fxMode", 7);
    processor->setParameterValue("intensity", 70);
    processor->setVoxString(quorvane::bench::vocalChainEveryStage);
    auto midi = std::make_shared<juce::MidiBuffer>();
    return [processor, midi](juce::AudioBuffer<float>& buffer) { processor->processBlock(buffer, *midi); };
}

// The rack alone: 24 CLEAN bands of the common kinds, six of them dynamic; or only its compressor, tape
// and drift. Phase mode: 0 ZERO LATENCY, 1 NATURAL, 2 LINEAR MEDIUM, 3 LINEAR MAX.
mix::RackSettings rackSettings(int phase, bool eqOn)
{
    mix::RackSettings s;
    s.rackOn = true;
    s.eq.model = mix::eqClean;
    s.eq.phaseMode = phase == 0 ? mix::zeroLatency : (phase == 1 ? mix::naturalPhase : mix::linearPhase);
    s.eq.resolution = phase == 3 ? 3 : 1;
    for (int b = 0; b < mix::numEqBands && eqOn; ++b)
    {
        auto& band = s.eq.bands[(size_t)b];
        band.on = true;
        band.freqHz = 40.0f * std::pow(2.0f, (float)b * 0.38f);
        band.gainDb = (b % 2 == 0 ? 3.0f : -2.5f);
        band.q = 1.2f;
        band.type = b % 6 == 0 ? mix::lowShelf : (b % 6 == 5 ? mix::highShelf : mix::bell);
        band.dynamic = b % 4 == 2;
        band.thresholdDb = -40.0f;
    }
    if (eqOn)
    {
        s.compType = 0;
        s.compAmount = 0.0f;
    }
    else
    {
        s.compType = 3;
        s.compAmount = 50.0f;
        s.tape = 50.0f;
        s.drift = 50.0f;
    }
    return s;
}

Render makeRack(int phase, bool eqOn, int blockSize)
{
    auto rack = std::make_shared<mix::MixRack>();
    auto settings = rackSettings(phase, eqOn);
    rack->prepare(rate, blockSize, settings);
    juce::AudioBuffer<float> scratch(2, blockSize);
    scratch.clear();
    // The linear-phase kernels are designed on a worker: wait for one, then past its crossfade.
    for (int i = 0;
         i < 4000 && settings.eq.phaseMode != mix::zeroLatency && rack->getEq().getActiveKernel() == nullptr;
         ++i)
    {
        rack->setSettings(settings);
        rack->process(scratch, blockSize, false);
        juce::Thread::sleep(1);
    }
    return [rack, settings, blockSize](juce::AudioBuffer<float>& buffer)
    {
        rack->setSettings(settings);
        rack->process(buffer, blockSize, false);
    };
}

struct PeerSetting
{
    juce::String id, value; // the port's symbol; a number in its units, or an enumeration's label
};

class Peers
{
public:
    std::unique_ptr<juce::AudioPluginInstance> create(const juce::String& uri,
                                                      const std::vector<PeerSetting>& settings, int blockSize)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, uri);
        if (found.isEmpty())
        {
            std::fprintf(stderr, "LV2 plug-in %s not found: run tools/install-bench-deps.sh\n",
                         uri.toRawUTF8());
            std::exit(2);
        }
        juce::String error;
        auto plugin = format.createInstanceFromDescription(*found[0], rate, blockSize, error);
        if (plugin == nullptr)
        {
            std::fprintf(stderr, "LV2 plug-in %s failed: %s\n", uri.toRawUTF8(), error.toRawUTF8());
            std::exit(2);
        }
        plugin->enableAllBuses();
        for (const auto& s : settings)
        {
            bool set = false;
            for (auto* p : plugin->getParameters())
                if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(p);
                    hosted != nullptr &&
                    hosted->getParameterID() == "sym:" + s.id) // JUCE names a port by its symbol
                {
                    p->setValue(p->getValueForText(s.value));
                    set = true;
                }
            if (!set)
            {
                std::fprintf(stderr, "%s has no parameter %s\n", uri.toRawUTF8(), s.id.toRawUTF8());
                std::exit(2);
            }
        }
        plugin->setRateAndBufferSizeDetails(rate, blockSize);
        plugin->prepareToPlay(rate, blockSize);
        return plugin;
    }

private:
    juce::LV2PluginFormat format;
};

const juce::String dragonflyRoom = "urn:dragonfly:room";
const juce::String lspEqualiser = "http://lsp-plug.in/plugins/lv2/para_equalizer_x32_stereo";
const juce::String lspCompressor = "http://lsp-plug.in/plugins/lv2/compressor_stereo";

const juce::String lspEqualiser16 = "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo";
const juce::String lspDelay = "http://lsp-plug.in/plugins/lv2/art_delay_stereo";
const juce::String x42PitchCorrection = "http://gareus.org/oss/lv2/fat1";
const juce::String dragonflyPlate = "urn:dragonfly:plate";

std::vector<PeerSetting> equaliserSettings(bool fir, int bands = 24)
{
    std::vector<PeerSetting> s{{"mode", fir ? "FIR" : "IIR"}};
    for (int b = 0; b < bands; ++b)
    {
        const juce::String n(b);
        s.push_back({"ft_" + n, b % 6 == 0 ? "Lo-shelf" : (b % 6 == 5 ? "Hi-shelf" : "Bell")});
        s.push_back({"f_" + n, juce::String(40.0 * std::pow(2.0, b * 0.38))});
        s.push_back({"g_" + n, juce::String(juce::Decibels::decibelsToGain(b % 2 == 0 ? 3.0 : -2.5))});
        s.push_back({"q_" + n, "1.2"});
    }
    return s;
}

// One LV2 plug-in of the peer side; a row's peer is a chain of them, run in order on the block.
struct PeerStage
{
    juce::String uri;
    std::vector<PeerSetting> settings;
};

struct Row
{
    std::string name;
    double target;
    int blockSize;
    std::function<Render()> makeOurs;
    std::vector<PeerStage> peer;
};

// The chain doing the vocal chain's work: pitch correction, three compressors, a 16-band equaliser, a
// delay and two reverbs.
std::vector<PeerStage> vocalPeerChain()
{
    return {{x42PitchCorrection, {}},
            {lspCompressor, {}},
            {lspCompressor, {}},
            {lspCompressor, {}},
            {lspEqualiser16, equaliserSettings(false, 16)},
            {lspDelay, {}},
            {dragonflyRoom, {{"decay", "0.5"}}},
            {dragonflyPlate, {}}};
}

std::vector<Row> allRows()
{
    std::vector<Row> rows;
    const std::vector<PeerSetting> room{{"decay", "0.5"}};
    for (const int block : {128, 32})
        for (int mode = 0; mode <= moreFxMode; ++mode)
            rows.push_back({std::string(modeNames[mode]) + " scrambled " + std::to_string(block),
                            block == 32 ? 1.5 : (mode == moreFxMode ? 0.8 : 1.2),
                            block,
                            [=] { return makeProcessor(mode, true, block); },
                            {{dragonflyRoom, room}}});
    for (const int block : {128, 32})
        rows.push_back({"MORE FX all 19 at 80 " + std::to_string(block),
                        block == 32 ? 1.5 : 0.8,
                        block,
                        [=] { return makeProcessor(moreFxMode, true, block, true); },
                        {{dragonflyRoom, room}}});
    for (int mode = 0; mode <= moreFxMode; ++mode)
        rows.push_back({std::string(modeNames[mode]) + " solved 128",
                        0.4,
                        128,
                        [=] { return makeProcessor(mode, false, 128); },
                        {{dragonflyRoom, room}}});
    const char* const phaseNames[] = {"ZERO LATENCY", "NATURAL", "LINEAR MEDIUM", "LINEAR MAX"};
    for (int phase = 0; phase < 4; ++phase)
        rows.push_back({std::string("rack eq ") + phaseNames[phase] + " 128",
                        1.5,
                        128,
                        [=] { return makeRack(phase, true, 128); },
                        {{lspEqualiser, equaliserSettings(phase >= 2)}}});
    rows.push_back({"rack comp+tape+drift 128",
                    1.5,
                    128,
                    [] { return makeRack(0, false, 128); },
                    {{lspCompressor, {}}}});
    for (const int block : {32, 128})
        rows.push_back({"vocal chain every stage " + std::to_string(block), 1.0, block,
                        [=] { return makeVocalChain(block); }, vocalPeerChain()});
    return rows;
}

juce::String peerName(const std::vector<PeerStage>& chain)
{
    return chain.size() == 1 ? chain[0].uri : juce::String((int)chain.size()) + " LV2 plug-ins in a chain";
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void runRow(Peers& peers, const Row& row, int runs, double seconds)
{
    auto ours = row.makeOurs();
    juce::MidiBuffer midi;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> chain;
    for (const auto& stage : row.peer)
        chain.push_back(peers.create(stage.uri, stage.settings, row.blockSize));
    const auto peer = [&](juce::AudioBuffer<float>& buffer)
    {
        for (auto& plugin : chain)
            plugin->processBlock(buffer, midi);
    };
    juce::AudioBuffer<float> input(2, row.blockSize), a(2, row.blockSize), b(2, row.blockSize);
    LoudInput source;
    for (int warm = 0; warm < (int)(2.0 * rate) / row.blockSize; ++warm) // commands applied, stages faded in
    {
        source.fill(input);
        a.makeCopyOf(input, true);
        b.makeCopyOf(input, true);
        ours(a);
        peer(b);
    }
    std::vector<double> ratios, oursLoad, peerLoad;
    const int blocks = (int)(seconds * rate) / row.blockSize;
    for (int run = 0; run < runs; ++run)
    {
        double tOurs = 0.0, tPeer = 0.0;
        for (int i = 0; i < blocks; ++i)
        {
            source.fill(input);
            a.makeCopyOf(input, true);
            b.makeCopyOf(input, true);
            // Who goes first alternates, so neither always finds the other's cache state.
            const bool oursFirst = (i & 1) == 0;
            const double t0 = threadSeconds();
            if (oursFirst)
                ours(a);
            else
                peer(b);
            const double t1 = threadSeconds();
            if (oursFirst)
                peer(b);
            else
                ours(a);
            const double t2 = threadSeconds();
            tOurs += oursFirst ? t1 - t0 : t2 - t1;
            tPeer += oursFirst ? t2 - t1 : t1 - t0;
        }
        ratios.push_back(tOurs / std::max(tPeer, 1.0e-12));
        const double audio = blocks * row.blockSize / rate;
        oursLoad.push_back(100.0 * tOurs / audio);
        peerLoad.push_back(100.0 * tPeer / audio);
    }
    const double ratio = median(ratios);
    std::printf("%-34s %7.2f  %6.2f  %-4s %8.2f %8.2f   %s\n", row.name.c_str(), ratio, row.target,
                ratio <= row.target ? "met" : "MISS", median(oursLoad), median(peerLoad),
                peerName(row.peer).toRawUTF8());
    std::fflush(stdout);
}

// Resident memory after prepare: the first instance, then each further one (the mean of two more). Each row
// runs in a child process of its own, so memory an earlier row freed cannot hide this row's new pages.
template <typename Make> void memoryRow(const char* name, double target, Make make)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0)
        std::printf("%-34s cannot fork\n", name);
    if (child != 0)
    {
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        return;
    }
    const double base = residentMiB();
    auto first = make();
    const double one = residentMiB();
    auto second = make();
    auto third = make();
    const double three = residentMiB();
    const double further = (three - one) / 2.0;
    std::printf("%-34s first %6.1f MiB, each further %6.1f MiB", name, one - base, further);
    if (target > 0.0)
        std::printf("  (target %.0f MiB: %s)", target, further <= target ? "met" : "MISS");
    std::printf("\n");
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    double seconds = 4.0;
    bool memory = true;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seconds" && i + 1 < argc)
            seconds = std::max(0.1, std::atof(argv[++i]));
        else if (arg == "--no-memory")
            memory = false;
        else
            words.push_back(arg);
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    Peers peers;

    if (memory)
    {
        // Before anything else, so earlier rows' freed memory does not hide new pages.
        std::printf("memory (resident after prepare and a second of audio in STUDIO, 128 samples)\n");
        // Buffers take memory once written, and a path writes only its own, so each path is measured too,
        // after 30 s of its own audio: longer than the longest ring (about 22 s at 48 kHz) takes to wrap.
        auto played = [](Render render, double playSeconds)
        {
            juce::AudioBuffer<float> buffer(2, 128);
            LoudInput source;
            for (int i = 0; i < (int)(playSeconds * rate / 128.0); ++i)
            {
                source.fill(buffer);
                render(buffer);
            }
            return render;
        };
        memoryRow("QUORVANE", 24.0, [&] { return played(makeProcessor(0, true, 128), 1.0); });
        memoryRow("QUORVANE STUDIO, 30 s played", 24.0,
                  [&] { return played(makeProcessor(0, true, 128), 30.0); });
        memoryRow("QUORVANE MORE FX, 30 s played", 24.0,
                  [&] { return played(makeProcessor(moreFxMode, true, 128, true), 30.0); });
        memoryRow("QUORVANE VOCAL CHAIN, 30 s played", 24.0,
                  [&] { return played(makeVocalChain(128), 30.0); });
        memoryRow("Dragonfly Room", 0.0,
                  [&] {
                      return peers.create(dragonflyRoom, {{"decay", "0.5"}}, 128);
                  });
        memoryRow("LSP equaliser x32", 0.0,
                  [&] { return peers.create(lspEqualiser, equaliserSettings(false), 128); });
        std::printf("\n");
    }

    std::printf("%-34s %7s  %6s  %-4s %8s %8s   %s\n", "cost at 48 kHz (QUORVANE / peer)", "ratio", "target",
                "", "ours %", "peer %", "peer");
    for (const auto& row : allRows())
    {
        bool keep = words.empty();
        for (const auto& w : words)
            keep = keep || row.name.find(w) != std::string::npos;
        if (keep)
            runRow(peers, row, runs, seconds);
    }
    return 0;
}
