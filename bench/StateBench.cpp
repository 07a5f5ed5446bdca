#include "processor/QuorvaneProcessor.h"

#include <benchmark/benchmark.h>

// Saving and restoring the plug-in state on the host's thread: hosts save at every autosave, and a state
// may come from a long session or from anywhere. Goal: under a second for any state.
namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void prepare(quorvane::QuorvaneProcessor& processor)
{
    processor.setRateAndBufferSizeDetails(rate, blockSize);
    processor.prepareToPlay(rate, blockSize);
}

juce::MemoryBlock stateWith(quorvane::QuorvaneProcessor& processor, const juce::Identifier& name,
                            const juce::String& value)
{
    auto state = processor.getParameterTree().copyState();
    state.setProperty(name, value, nullptr);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*state.createXml(), block);
    return block;
}

juce::String moveList(int count)
{
    juce::MemoryOutputStream text;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text << ' ';
        text << (i * 7) % 18;
    }
    return text.toString();
}

// A save with this many moves in the history (2,000,000 is a restored state of a very long session).
void saveLongHistory(benchmark::State& state)
{
    quorvane::QuorvaneProcessor processor;
    prepare(processor);
    const auto block = stateWith(processor, "moves", moveList((int)state.range(0)));
    processor.setStateInformation(block.getData(), (int)block.getSize());
    for (auto _ : state)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);
        benchmark::DoNotOptimize(saved.getSize());
    }
}

BENCHMARK(saveLongHistory)->ArgName("moves")->Arg(100000)->Arg(2000000)->Unit(benchmark::kMillisecond);

void restoreBlock(benchmark::State& state, const juce::Identifier& name, const juce::String& value)
{
    quorvane::QuorvaneProcessor processor;
    prepare(processor);
    const auto block = stateWith(processor, name, value);
    for (auto _ : state)
        processor.setStateInformation(block.getData(), (int)block.getSize());
}

void restoreMillionMoves(benchmark::State& state)
{
    restoreBlock(state, "moves", moveList(1000000));
}

// A megabyte of printable junk as the preset name; the plain variant holds no character that XML escapes.
void restoreMegabyteName(benchmark::State& state)
{
    const bool plain = state.range(0) != 0;
    juce::MemoryOutputStream text;
    for (int i = 0; i < (1 << 20); ++i)
        text << (char)(plain ? 'A' + (i * 31) % 26 : '!' + (i * 31) % 90);
    restoreBlock(state, "preset", text.toString());
}

BENCHMARK(restoreMillionMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(restoreMegabyteName)->ArgName("plain")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
