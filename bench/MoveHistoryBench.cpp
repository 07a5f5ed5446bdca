/*
 * Measures what a long move history costs the processor in three places: a SOLVE, a running
 * sequencer and the restoring of saved state. The histories are built as text and loaded through
 * the processor's own state calls, after the shared preparation. Twist events are popped until
 * none remain, so that they don't pile up from one iteration to the next.
 */
#include "processor/ProcessorCommand.h"
#include "processor/QuorvaneProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void prepare(quorvane::QuorvaneProcessor& processor)
{
    // In JUCE prepareToPlay doesn't store the rate and block size in the base class, so they are
    // set here first.
    processor.setRateAndBufferSizeDetails(rate, blockSize);
    processor.prepareToPlay(rate, blockSize);
    processor.setParameterValue("fxMode", 7);
    processor.setParameterValue("dry", 1);
}

void restoreMoves(quorvane::QuorvaneProcessor& processor, int count)
{
    juce::StringArray codes;
    // 7 and 18 share no factor, so the codes run 0, 7, 14, 3, 10 and pass through all 18 values
    // before repeating.
    for (int i = 0; i < count; ++i)
        codes.add(juce::String((i * 7) % 18));
    // Starts from the current tree, so the parameters set in prepare are carried along and only
    // the moves property differs.
    auto state = processor.getParameterTree().copyState();
    state.setProperty("moves", codes.joinIntoString(" "), nullptr);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(*state.createXml(), block);
    processor.setStateInformation(block.getData(), (int)block.getSize());
}

// The chunk that runs SOLVE after a long history; a 512-sample block at 48 kHz lasts 10,667 us.
void solveAfterLongHistory(benchmark::State& state)
{
    const int moves = (int)state.range(0);
    quorvane::QuorvaneProcessor processor;
    prepare(processor);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    quorvane::TwistEvent events[quorvane::QuorvaneProcessor::maxTwistEventsPerPop];
    for (auto _ : state)
    {
        state.PauseTiming();
        // Reloaded untimed in each iteration, so every SOLVE meets the same history whatever the
        // last one left behind.
        restoreMoves(processor, moves);
        while (processor.popTwistEvents(events) > 0)
        {
        }
        quorvane::ProcessorCommand solve;
        solve.type = quorvane::ProcessorCommand::solve;
        // Queued while timing is paused; the measured part is the processBlock call alone.
        processor.pushCommand(solve);
        buffer.clear();
        state.ResumeTiming();
        processor.processBlock(buffer, midi);
    }
}

BENCHMARK(solveAfterLongHistory)->ArgName("moves")->Arg(1000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A block in which the sequencer records a move, long into a session: the cost stays that of a short one.
void sequencerStepAfterLongHistory(benchmark::State& state)
{
    quorvane::QuorvaneProcessor processor;
    prepare(processor);
    restoreMoves(processor, (int)state.range(0));
    processor.setParameterValue("seqRun", 1);
    processor.setParameterValue("seqRate", 2);
    processor.setParameterValue("tempo", 999);
    for (int i = 0; i < quorvane::QuorvaneProcessor::numSteps; ++i)
        processor.setStepOnMessageThread(i, 4);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    quorvane::TwistEvent events[quorvane::QuorvaneProcessor::maxTwistEventsPerPop];
    for (auto _ : state)
    {
        buffer.clear();
        processor.processBlock(buffer, midi);
        while (processor.popTwistEvents(events) > 0)
        {
        }
        state.PauseTiming();
        // With 50000 as the argument the history is reloaded once it passes 53000, which keeps its
        // length near the figure being measured.
        if (processor.readSnapshot().historyLength > state.range(0) + 3000)
            restoreMoves(processor, (int)state.range(0)); // stays within the room kept ahead
        state.ResumeTiming();
    }
}

BENCHMARK(sequencerStepAfterLongHistory)->ArgName("moves")->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace

namespace
{

// Restoring a saved history of this length, on the message thread.
void restoreLongHistory(benchmark::State& state)
{
    // One processor serves all iterations, so from the second on each restore lands on a history
    // already loaded.
    quorvane::QuorvaneProcessor processor;
    prepare(processor);
    for (auto _ : state)
        restoreMoves(processor, (int)state.range(0));
}

BENCHMARK(restoreLongHistory)->ArgName("moves")->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
