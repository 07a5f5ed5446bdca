/*
 * Checks the local half of the usage statistics: consent, recording events, the anonymous
 * identifier, and moving the queue to and from its file. The tests work on one shared usage state
 * that caches consent, and usage::releaseState resets it so that the next call reads the stored
 * settings afresh. Saving moves queued events into the file and restoring moves them back in front
 * of the queue, each with its own rule for consent and for the 500-event limit. Several tests
 * change the stored choice behind the cache to imitate a second process.
 */
#include "FileSizeLimit.h"
#include "ServicesTestFixture.h"

#include "services/UsageQueueFile.h"

namespace quorvane::test
{
namespace
{

using UsageStatisticsTest = ServicesTest;

void inject(juce::int64 time, const juce::String& name, const juce::String& detail = {},
            const juce::String& session = "0badcafe")
{
    // Bypasses track, so the event is queued whatever the consent and without the cuts to name and
    // detail. That lets a test place events that a refused or undecided state must then deal with.
    auto& s = usage::state();
    s.queue.push_back({s.nextSerial++, usage::makeEvent(time, name, detail, session)});
}

juce::String repeated(const juce::String& piece, int times)
{
    return juce::String::repeatedString(piece, times);
}

// A queue file of `count` events named "f0", "f1", ...
void writeQueueFileOf(int count)
{
    juce::Array<juce::var> events;

    for (int i = 0; i < count; ++i)
        events.add(usage::makeEvent(1000 + i, "f" + juce::String(i), {}, "11111111"));

    // A failing ASSERT in a helper returns from the helper only; the calling test is marked as
    // failed but runs on.
    ASSERT_TRUE(usage::queueFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE(usage::queueFile().replaceWithText(juce::JSON::toString(juce::var(events), true)));
}

TEST_F(UsageStatisticsTest, ConsentFollowsTheStoredChoiceAndIsCached)
{
    // Only the exact texts "1" and "0" are decisions. Anything else, even " 1" with a leading
    // space, reads as undecided, which is -1.
    const std::pair<const char*, int> cases[] = {{"1", 1},    {"0", 0},  {"", -1},
                                                 {"yes", -1}, {"2", -1}, {" 1", -1}};

    for (const auto& [stored, expected] : cases)
    {
        // Drops the value cached by the previous case; without this every later case would see the
        // first answer.
        usage::releaseState();
        storeConsent(stored);
        EXPECT_EQ(usage::consent(), expected) << stored;

        // A later change of the file is not seen by the cached value.
        storeConsent(expected == 1 ? "0" : "1");
        EXPECT_EQ(usage::consent(), expected) << stored;
    }

    usage::releaseState();
    settings::settingsFile().deleteFile();
    EXPECT_EQ(usage::consent(), -1);
}

TEST_F(UsageStatisticsTest, SetConsentStoresTheChoice)
{
    usage::setConsent(false);
    EXPECT_EQ(usage::consent(), 0);
    EXPECT_EQ(settings::get("usage_ok", {}).toString(), "0");

    usage::setConsent(true);
    EXPECT_EQ(usage::consent(), 1);
    EXPECT_EQ(settings::get("usage_ok", {}).toString(), "1");
}

TEST_F(UsageStatisticsTest, UndecidedKeepsEventsRefusedDropsThem)
{
    usage::track("open", "Unknown");
    EXPECT_EQ(queued(), 1u);

    // The reset also empties the queue, so the zero below counts only events recorded after the
    // refusal.
    usage::releaseState();
    storeConsent("0");
    usage::track("open", "Unknown");
    usage::track("click", "MIX");
    EXPECT_EQ(queued(), 0u);
}

TEST_F(UsageStatisticsTest, EventHoldsTimeNameDetailAndSession)
{
    // Event times are whole seconds, so the bounds are cut to seconds as well. Compared in
    // milliseconds, the recorded time would lie below the lower bound.
    const auto before = juce::Time::currentTimeMillis() / 1000;
    usage::track("click", "MIX");
    usage::track("theme", "GOLDEN BEACH");
    const auto after = juce::Time::currentTimeMillis() / 1000;

    ASSERT_EQ(queued(), 2u);
    const auto& first = usage::state().queue[0].event;
    ASSERT_TRUE(first.isArray());
    ASSERT_EQ(first.size(), 4);
    EXPECT_TRUE(first[0].isInt64());
    EXPECT_GE((juce::int64)first[0], before);
    EXPECT_LE((juce::int64)first[0], after);
    EXPECT_EQ(first[1].toString(), "click");
    EXPECT_EQ(first[2].toString(), "MIX");

    const auto session = first[3].toString();
    EXPECT_EQ(session.length(), 8);
    EXPECT_TRUE(session.containsOnly("0123456789abcdef")) << session;
    // Both events carry the same session, as it is made once for the state and not for each event.
    EXPECT_EQ(usage::state().queue[1].event[3].toString(), session);
}

TEST_F(UsageStatisticsTest, TheFiveHundredAndFirstEventDropsTheOldest)
{
    // Consent is undecided here, so passing 40 events starts no batch and the queue can fill up.
    // With 501 events e0 falls out, leaving e1 at index 0 and e500 at index 499.
    for (int i = 0; i < 501; ++i)
        usage::track("e" + juce::String(i), {});

    ASSERT_EQ(queued(), 500u);
    EXPECT_EQ(queuedName(0), "e1");
    EXPECT_EQ(queuedName(499), "e500");
}

TEST_F(UsageStatisticsTest, NameAndDetailAreCutInCharactersNotBytes)
{
    struct Case
    {
        juce::String name, detail, expectedName, expectedDetail;
    };

    const auto snowman = juce::String::fromUTF8("\xe2\x98\x83");   // three bytes
    const auto knobs = juce::String::fromUTF8("\xf0\x9f\x8e\x9b"); // four bytes

    // Names keep 24 characters and details 80. For the symbols that is 24 x 3 = 72 and 80 x 4 =
    // 320 bytes, so a cut made by bytes would shorten them too far or split a character. The
    // second row sits exactly on both limits and must pass unchanged.
    const Case cases[] = {
        {repeated("n", 30), repeated("d", 100), repeated("n", 24), repeated("d", 80)},
        {repeated("n", 24), repeated("d", 80), repeated("n", 24), repeated("d", 80)},
        {repeated(snowman, 30), repeated(knobs, 100), repeated(snowman, 24), repeated(knobs, 80)},
        {"open", {}, "open", {}},
    };

    for (const auto& c : cases)
    {
        usage::releaseState();
        usage::track(c.name, c.detail);

        const auto& event = usage::state().queue.at(0).event;
        EXPECT_EQ(event[1].toString(), c.expectedName);
        EXPECT_EQ(event[2].toString(), c.expectedDetail);
        EXPECT_EQ(event[1].toString().length(), c.expectedName.length());
    }
}

TEST_F(UsageStatisticsTest, AnonymousIdIsKeptAtSixteenCharactersAndRemadeOtherwise)
{
    // Length alone decides: the first text has 16 characters and is kept although it is not
    // hexadecimal, while 15 hexadecimal digits are replaced.
    const std::pair<const char*, bool> cases[] = {
        {"ZZZZ-not-hex!!!!", true}, {"0123456789abcdef", true}, {"0123456789abcde", false}, {"", false}};

    for (const auto& [stored, kept] : cases)
    {
        usage::releaseState();
        settings::set("usage_id", stored);

        const auto id = usage::anonymousId();

        if (kept)
        {
            EXPECT_EQ(id, stored);
            continue;
        }

        EXPECT_EQ(id.length(), 16) << stored;
        EXPECT_TRUE(id.containsOnly("0123456789abcdef")) << id;
        // A new identifier has to be stored at once and returned again by the next call, or each
        // use would appear as a different sender.
        EXPECT_EQ(settings::get("usage_id", {}).toString(), id);
        EXPECT_EQ(usage::anonymousId(), id);
    }
}

TEST_F(UsageStatisticsTest, NoIdentifierIsMadeBeforeItIsNeeded)
{
    usage::track("open", "Unknown");
    usage::setConsent(false);
    usage::setConsent(true);

    // Agreeing without a configured service sends nothing, so nothing needs the identifier.
    EXPECT_TRUE(settings::get("usage_id", {}).isVoid());
}

TEST_F(UsageStatisticsTest, QueueFileIsWrittenOnlyWithConsent)
{
    // Undecided, refused and unrecognised choices all keep the file from being created, although
    // an event is waiting.
    for (const auto* stored : {"", "0", "x"})
    {
        usage::releaseState();
        storeConsent(stored);
        inject(1, "close", "3");

        usage::saveQueue();

        EXPECT_FALSE(usage::queueFile().exists()) << stored;
    }
}

TEST_F(UsageStatisticsTest, QueueFileHoldsTheQueueAsOneLineOfJson)
{
    storeConsent("1");
    inject(1700000000, "open", "Unknown");
    inject(1700000005, "click", juce::String::fromUTF8("say \"hi\"\\ caf\xc3\xa9"));

    usage::saveQueue();

    juce::MemoryBlock bytes;
    ASSERT_TRUE(usage::queueFile().loadFileAsData(bytes));
    // JUCE's writer escapes every character outside ASCII.
    EXPECT_EQ(bytes.toString(), "[[1700000000, \"open\", \"Unknown\", \"0badcafe\"], "
                                "[1700000005, \"click\", \"say \\\"hi\\\"\\\\ caf\\u00e9\", \"0badcafe\"]]");
    EXPECT_NE((unsigned char)bytes[0], 0xef) << "no byte-order mark";
    // Saving moves the events: once they are in the file they leave memory, so a later save cannot
    // write them twice.
    EXPECT_EQ(queued(), 0u);
}

TEST_F(UsageStatisticsTest, SavingMergesWithTheEventsAlreadyInTheFile)
{
    // Two editors of one process close one after the other.
    storeConsent("1");
    inject(1, "first editor");
    usage::saveQueue();
    // The first save emptied the queue, so the second one adds just this event behind what the
    // file already holds.
    inject(2, "second editor");
    usage::saveQueue();

    const auto events = usage::readQueueFile(usage::queueFile());
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0][1].toString(), "first editor");
    EXPECT_EQ(events[1][1].toString(), "second editor");
}

TEST_F(UsageStatisticsTest, MergedFileKeepsTheNewestFiveHundred)
{
    storeConsent("1");
    writeQueueFileOf(450);

    // 450 + 100 = 550 events, 50 over the limit, so f0 to f49 are dropped. The file then starts at
    // f50, f449 is at index 399, and the queued events follow from index 400.
    for (int i = 0; i < 100; ++i)
        inject(5000 + i, "q" + juce::String(i));

    usage::saveQueue();

    const auto events = usage::readQueueFile(usage::queueFile());
    ASSERT_EQ(events.size(), 500);
    EXPECT_EQ(events[0][1].toString(), "f50");
    EXPECT_EQ(events[399][1].toString(), "f449");
    EXPECT_EQ(events[400][1].toString(), "q0");
    EXPECT_EQ(events[499][1].toString(), "q99");
}

TEST_F(UsageStatisticsTest, QueueFileNeverOutgrowsWhatTheReaderTakes)
{
    // Escaped characters outside the basic plane take twelve characters each in the file.
    const auto knobs = juce::String::fromUTF8("\xf0\x9f\x8e\x9b");
    storeConsent("1");

    // Each detail takes 80 x 12 = 960 characters, so 500 of them need 480,000, more than the
    // 400,000 the reader accepts. Saving therefore has to drop the oldest events, yet must keep
    // more than 250 and the newest one.
    for (int i = 0; i < 500; ++i)
        inject(1700000000 + i, "n" + juce::String(i), juce::String::repeatedString(knobs, 80));

    usage::saveQueue();

    EXPECT_LE(usage::queueFile().loadFileAsString().length(), usage::queueFileCharacterLimit);
    const auto events = usage::readQueueFile(usage::queueFile());
    ASSERT_GT(events.size(), 250);
    EXPECT_EQ(events.getLast()[1].toString(), "n499");
}

TEST_F(UsageStatisticsTest, FailedQueueFileWriteKeepsTheEventsAndTheOldFile)
{
    storeConsent("1");
    writeQueueFileOf(2);
    const auto before = usage::queueFile().loadFileAsString();

    for (int i = 0; i < 50; ++i)
        inject(1700000000 + i, "click", "PRESET NUMBER " + juce::String(i));

    {
        // Leaves room for 100 bytes beyond the old file, far less than 50 more events need, so the
        // write fails partway. The block ends the limit before the results are checked.
        const FileSizeLimit limit((rlim_t)before.length() + 100);
        usage::saveQueue();
    }

    EXPECT_EQ(queued(), 50u);
    EXPECT_EQ(usage::queueFile().loadFileAsString(), before);
}

TEST_F(UsageStatisticsTest, SavingRereadsConsentAndHonoursARefusalElsewhere)
{
    storeConsent("1");
    ASSERT_EQ(usage::consent(), 1);
    inject(1, "close", "3");

    // The other deliverable refused meanwhile.
    storeConsent("0");
    // The cached consent is still 1. Saving must read the stored 0, discard the queue and refresh
    // the cache, so that the track below is dropped as well.
    usage::saveQueue();

    EXPECT_FALSE(usage::queueFile().exists());
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(usage::consent(), 0);
    usage::track("click", "MIX");
    EXPECT_EQ(queued(), 0u);
}

TEST_F(UsageStatisticsTest, RestoreWithConsentPutsFileEventsInFront)
{
    storeConsent("1");
    inject(9000, "already queued");
    // Restoring takes the first 500 of the 600, f0 to f499, whereas saving keeps the newest. The
    // event already in memory is not counted against that limit, which gives 501.
    writeQueueFileOf(600);

    usage::restoreQueue();

    ASSERT_EQ(queued(), 501u);
    EXPECT_EQ(queuedName(0), "f0");
    EXPECT_EQ(queuedName(499), "f499");
    EXPECT_EQ(queuedName(500), "already queued");
    EXPECT_FALSE(usage::queueFile().exists());
}

TEST_F(UsageStatisticsTest, RestoreWithoutConsentDeletesTheFileOnly)
{
    for (const auto* stored : {"0", ""})
    {
        usage::releaseState();
        storeConsent(stored);
        writeQueueFileOf(3);

        // Without consent the stored events are discarded, not queued, for a refusal and for an
        // undecided user alike.
        usage::restoreQueue();

        EXPECT_EQ(queued(), 0u) << stored;
        EXPECT_FALSE(usage::queueFile().exists()) << stored;
    }
}

TEST_F(UsageStatisticsTest, RestoreSkipsWhatIsNotAnArrayOfArrays)
{
    storeConsent("1");
    ASSERT_TRUE(dataFolder().createDirectory().wasOk());

    // An object at the top level yields nothing even if it contains events. In a valid list the
    // entries that are not arrays are skipped one by one, so the second case keeps 2 of 5. A
    // document that does not parse yields nothing at all.
    const std::pair<juce::String, std::size_t> cases[] = {
        {"{\"ev\": [[1, \"a\", \"\", \"s\"]]}", 0},
        {"[[1, \"a\", \"\", \"s\"], 5, \"text\", {\"x\": 1}, [2, \"b\", \"\", \"s\"]]", 2},
        {"not json", 0},
        {"[[1, \"a\", \"\", \"s\"], [2, \"b\"", 0},
        // Past 400,000 characters the document is cut and no longer parses.
        {"[[1, \"" + repeated("x", 400000) + "\", \"\", \"s\"]]", 0},
    };

    for (const auto& [content, expected] : cases)
    {
        usage::releaseState();
        ASSERT_TRUE(usage::queueFile().replaceWithText(content));

        usage::restoreQueue();

        EXPECT_EQ(queued(), expected) << content.substring(0, 60);
        // The file is removed after every restore, including an unreadable one, so bad content is
        // not met again at the next start.
        EXPECT_FALSE(usage::queueFile().exists());
    }
}

TEST_F(UsageStatisticsTest, RefusingEmptiesTheQueueAndDeletesTheFile)
{
    // Consent is undecided, so both events are really queued and the refusal has memory as well as
    // a file to clear.
    usage::track("open", "Unknown");
    usage::track("click", "MIX");
    writeQueueFileOf(2);

    usage::setConsent(false);

    EXPECT_EQ(queued(), 0u);
    EXPECT_FALSE(usage::queueFile().exists());
}

} // namespace
} // namespace quorvane::test
