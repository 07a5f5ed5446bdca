/*
 * Gives the pack store tests a store to act on, either bare or inside a desktop window, along with
 * the JSON for its catalogue. The catalogue is written first and the store made after it, so that
 * the store finds it. Catalogue and artwork caches outlive a single store, which is why they are
 * released on both sides of each test.
 */
#pragma once

#include "core/services/ServicesTestFixture.h"
#include "presets/packs/PackCatalogue.h"
#include "presets/ui/CubeImageCache.h"
#include "presets/ui/PackStore.h"
#include "support/UsageEvents.h"

#include <memory>

namespace quorvane::test
{

// A pack store over a catalogue from "packs-test.json" or from a loopback server, in a temporary
// home with fresh catalogue, picture and usage state.
class PackStoreTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        packs::releasePackCatalogue();
        packs::releaseStoreArtworkCache();
    }

    void TearDown() override
    {
        // The window only shows the store and does not own it, so both are reset, the window
        // first. Stalling ends before the base class cleans up, so that no request is left held.
        window.reset();
        store.reset();
        server.setStalling(false);
        ServicesTest::TearDown();
        packs::releasePackCatalogue();
        packs::releaseStoreArtworkCache();
    }

    // pack(1, "a") gives {"n": 1, "id": "a", "name": "Pack 1"}. The extra text is appended as raw
    // JSON members.
    static juce::String pack(int n, const juce::String& id, const juce::String& extra = {})
    {
        return "{\"n\": " + juce::String(n) + ", \"id\": \"" + id + "\", \"name\": \"Pack " +
               juce::String(n) + "\"" + (extra.isEmpty() ? juce::String() : ", " + extra) + "}";
    }

    static void useLocalCatalogue(const juce::StringArray& entries)
    {
        ASSERT_TRUE(dataFolder().createDirectory());
        ASSERT_TRUE(dataFolder()
                        .getChildFile("packs-test.json")
                        .replaceWithText("{\"packs\": [" + entries.joinIntoString(", ") + "]}"));
    }

    // A second call destroys the previous store, and references to it become invalid.
    PackStore& makeStore(int width = 1080, int height = 860)
    {
        store = std::make_unique<PackStore>();
        store->setBounds(0, 0, width, height);
        return *store;
    }

    // The store on the display, for real clicks and keyboard focus.
    PackStore& showStore(int width = 1080, int height = 860)
    {
        window = std::make_unique<juce::Component>();
        window->setSize(width, height);
        window->addAndMakeVisible(makeStore(width, height));
        window->addToDesktop(0);
        window->setVisible(true);
        // Lets the window appear before clicks are sent to it.
        pumpMessagesFor(20);
        return *store;
    }

    // Scale 1 keeps image pixels equal to component coordinates.
    static juce::Image snapshot(juce::Component& c)
    {
        return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
    }

    // Calls the timer callback by hand, so animations advance by a known number of steps instead
    // of by elapsed time.
    static void tick(PackStore& s, int times)
    {
        for (int i = 0; i < times; ++i)
            s.timerCallback();
    }

    static juce::StringArray clicks() { return queuedUsageEvents("click"); }

    static bool hasDisplay() { return std::getenv("DISPLAY") != nullptr; }

    LoopbackHttpServer server;
    std::unique_ptr<PackStore> store;
    std::unique_ptr<juce::Component> window;
};

} // namespace quorvane::test
