/*
 * Learns which presets the user keeps or skips from how long each stays loaded. notePresetLoaded
 * stamps the preset with its name and load time; tickTaste counts it as kept once it has been in
 * use for keptAfterMs, and loading another within skippedWithinMs counts it as skipped. Each
 * verdict reads both lists from the file, changes them and writes them back. The stamp is shared
 * by the whole process.
 */
#include "TasteLists.h"

#include "PresetFieldText.h"
#include "PresetFolder.h"
#include "processor/FxModes.h"
#include "services/AtomicFileWrite.h"
#include "services/UsageStatistics.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace quorvane
{

namespace
{

juce::File tasteFile()
{
    return entryIgnoringCase(presetsFolder(), "for-you.txt");
}

std::unique_ptr<PresetStamp>& stampHolder()
{
    static std::unique_ptr<PresetStamp> stamp;
    return stamp;
}

MillisecondCounter& clock()
{
    static MillisecondCounter counter = juce::Time::getMillisecondCounter;
    return counter;
}

juce::uint32 now()
{
    return clock()();
}

// Unsigned, so a counter that wrapped around between the two readings still gives the right span.
juce::uint32 inUseFor(const PresetStamp& stamp)
{
    return now() - stamp.loadedAt;
}

// The solved cube is never learnt; neither is a name that cannot be one line of the file.
bool judgeable(const juce::String& name)
{
    return name != "INIT" && !hasLineBreak(name);
}

void appendJudged(juce::StringArray& to, juce::StringArray& other, const juce::String& name)
{
    // Taking the name out of both lists first keeps it in one at most, with the latest verdict
    // winning. It returns at the end as the newest, and the limit drops names from the front, the
    // oldest.
    to.removeString(name);
    other.removeString(name);
    to.add(name);
    while (to.size() > maxTasteNames)
        to.remove(0);
}

} // namespace

TasteLists loadTasteLists()
{
    TasteLists lists;
    for (const auto& line : juce::StringArray::fromLines(tasteFile().loadFileAsString()))
    {
        // Lines with neither prefix are ignored, and so disappear at the next save.
        if (line.startsWith("K "))
            lists.kept.add(line.substring(2));
        else if (line.startsWith("S "))
            lists.skipped.add(line.substring(2));
    }
    return lists;
}

void saveTasteLists(const TasteLists& lists)
{
    juce::String text;
    for (const auto& name : lists.kept)
        if (!hasLineBreak(name))
            text << "K " << name << "\r\n";
    for (const auto& name : lists.skipped)
        if (!hasLineBreak(name))
            text << "S " << name << "\r\n";
    services::replaceFileText(tasteFile(), text);
}

PresetStamp& currentPresetStamp()
{
    // Shared by every editor of the process and not locked.
    JUCE_ASSERT_MESSAGE_THREAD
    auto& holder = stampHolder();
    if (holder == nullptr)
        holder = std::make_unique<PresetStamp>();
    return *holder;
}

void releaseCurrentPresetStamp()
{
    stampHolder().reset();
}

// A null counter restores the system's millisecond counter.
void setTasteClock(MillisecondCounter counter)
{
    clock() = counter != nullptr ? counter : juce::Time::getMillisecondCounter;
}

void tickTaste()
{
    auto& stamp = currentPresetStamp();
    if (stamp.name.isEmpty() || stamp.counted || inUseFor(stamp) < keptAfterMs)
        return;

    // Set before the name is tested, so "INIT" is settled as well and later ticks neither test nor
    // write again.
    stamp.counted = true;
    if (!judgeable(stamp.name))
        return;

    auto lists = loadTasteLists();
    appendJudged(lists.kept, lists.skipped, stamp.name);
    saveTasteLists(lists);
}

void notePresetLoaded(const PresetData& preset)
{
    auto& stamp = currentPresetStamp();

    // Loading the same preset again keeps its running time and its verdict.
    if (preset.name != stamp.name)
    {
        // The last chance to count the outgoing preset as kept, before its stamp is overwritten
        // below. It also sets counted, which rules out a skip.
        tickTaste();

        // A preset used for at least skippedWithinMs but less than keptAfterMs enters neither
        // list.
        if (stamp.name.isNotEmpty() && !stamp.counted && inUseFor(stamp) < skippedWithinMs &&
            judgeable(stamp.name))
        {
            auto lists = loadTasteLists();
            appendJudged(lists.skipped, lists.kept, stamp.name);
            saveTasteLists(lists);
        }

        stamp.name = preset.name;
        stamp.loadedAt = now();
        stamp.counted = false;
    }

    // Outside the name test, so a reload of the same preset is tracked too.
    usage::track("preset", preset.name + "|" + fxModeName(preset.fxMode));
}

} // namespace quorvane
