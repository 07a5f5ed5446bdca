#include "PresetBarFixture.h"
#include "presets/model/LikedPresets.h"
#include "presets/model/PresetFile.h"
#include "presets/model/PresetUserFolders.h"
#include "presets/ui/FeedbackDialog.h"

// The SAVE PRESET and NEW FOLDER dialogs and the LIKE menu as real windows on the display, driven by
// keys and clicks sent to their window's peer.
namespace quorvane::test
{
namespace
{

using PresetBarDialogsTest = PresetBarTest;

juce::Component* modalWindow()
{
    return juce::Component::getCurrentlyModalComponent();
}

// Windows close themselves on later turns of the message loop: hold them only through safe pointers.
using Dialog = juce::Component::SafePointer<juce::AlertWindow>;
using Menu = juce::Component::SafePointer<juce::Component>;

Dialog waitForDialog()
{
    pumpMessagesUntil([] { return dynamic_cast<juce::AlertWindow*>(modalWindow()) != nullptr; }, 10000);
    return Dialog(dynamic_cast<juce::AlertWindow*>(modalWindow()));
}

// The open popup menu's window: modal, and no dialog.
Menu waitForMenu()
{
    // A menu being dismissed can stay modal for a moment after its window has gone: wait for a shown one.
    pumpMessagesUntil(
        []
        {
            auto* w = modalWindow();
            return w != nullptr && dynamic_cast<juce::AlertWindow*>(w) == nullptr && w->isShowing() &&
                   w->getPeer() != nullptr;
        },
        10000);
    pumpMessagesFor(30);
    return Menu(modalWindow());
}

template <typename Window> bool waitUntilClosed(const juce::Component::SafePointer<Window>& window)
{
    return pumpMessagesUntil([&] { return window == nullptr || !window->isCurrentlyModal(); }, 10000);
}

void press(juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    peer->handleKeyPress(key);
    pumpMessagesFor(10);
}

void press(juce::Component& window, int keyCode, int times = 1)
{
    for (int i = 0; i < times; ++i)
        press(window, juce::KeyPress(keyCode));
}

// A click into the component, at its centre, through its window's peer.
void click(juce::Component& target)
{
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto at =
        peer->getComponent().getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
    const auto send = [&](juce::ModifierKeys mods)
    {
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                               juce::MouseInputSource::defaultPressure,
                               juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    };
    send({});
    send(juce::ModifierKeys::leftButtonModifier);
    send({});
    pumpMessagesFor(20);
}

// Replaces the text of the dialog's name field by typing into it.
void typeName(juce::AlertWindow& dialog, const juce::String& text)
{
    auto* field = dialog.getTextEditor("name");
    ASSERT_NE(field, nullptr);
    click(*field);
    ASSERT_TRUE(field->hasKeyboardFocus(false));
    press(dialog, juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
    press(dialog, juce::KeyPress(juce::KeyPress::deleteKey));
    for (const auto c : text)
        press(dialog, juce::KeyPress((int)c, {}, c));
    ASSERT_EQ(field->getText(), text);
}

juce::Button* buttonNamed(juce::Component& dialog, const juce::String& text)
{
    for (auto* child : dialog.getChildren())
        if (auto* b = dynamic_cast<juce::Button*>(child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

class PresetBarWindowTest : public PresetBarDialogsTest
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "no display";
        PresetBarDialogsTest::SetUp();
        pointerBefore = juce::Desktop::getMousePosition();
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE(display, nullptr);
        movePointer(display->totalArea.getBottomRight() - juce::Point<int>(1, 1));
    }

    // The display is shared with the tests that run after these: the pointer goes back where it was.
    void TearDown() override
    {
        PresetBarDialogsTest::TearDown();
        if (hasDisplay())
            movePointer(pointerBefore);
    }

    // An open menu follows the display's real pointer on its own timer: where the pointer rests on a
    // menu, the item under it is highlighted a moment after the menu opens, in place of the one the keys
    // chose. During these tests the pointer waits in the display's far corner, away from the bar and its
    // menus.
    static void movePointer(juce::Point<int> to)
    {
        juce::Desktop::setMousePosition(to);
        pumpMessagesUntil([to] { return juce::Desktop::getMousePosition() == to; }, 1000);
    }

    juce::Point<int> pointerBefore;
};

TEST_F(PresetBarWindowTest, SaveDialogOffersTheNameAndSavesWhatIsTyped)
{
    auto& b = showBar();
    b.saveButton.triggerClick();
    auto dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "SAVE PRESET");
    EXPECT_EQ(dialog->getTextEditorContents("name"), "My Preset"); // INIT offers a name of its own
    ASSERT_NE(buttonNamed(*dialog, "SAVE"), nullptr);
    ASSERT_NE(buttonNamed(*dialog, "CANCEL"), nullptr);

    load("Deep Tape", "0 2 4");
    typeName(*dialog, "Deep Tape ");
    press(*dialog, juce::KeyPress::returnKey);
    ASSERT_TRUE(waitUntilClosed(dialog));

    // Stored trimmed, made the preset in force, listed.
    const auto file = presetsRoot().getChildFile("Deep Tape.quorvane");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_TRUE(bytesOf(file).contains("name=\"Deep Tape\" category=\"MY PRESETS\" moves=\"0 2 4\""));
    EXPECT_EQ(h.processor->getPresetName(), "Deep Tape");
    EXPECT_EQ(b.nameButton.getButtonText(), "DEEP TAPE");
    EXPECT_EQ(b.presets.back().name, "Deep Tape");
    EXPECT_TRUE(clicks().isEmpty());

    // Offered again under its own name; SAVE clicked replaces the file.
    load("Deep Tape", "17");
    b.saveDialog();
    dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getTextEditorContents("name"), "Deep Tape");
    click(*buttonNamed(*dialog, "SAVE"));
    ASSERT_TRUE(waitUntilClosed(dialog));
    EXPECT_TRUE(bytesOf(file).contains("moves=\"17\""));
    EXPECT_EQ(loadUserPresets().size(), 1u);
}

TEST_F(PresetBarWindowTest, SaveDialogDoesNothingWhenCancelledOrBlank)
{
    auto& b = showBar();
    load("Keep Me");
    struct Case
    {
        const char* typed;
        bool escape;
    };
    for (const auto& c : {Case{"Escaped", true}, Case{"    ", false}, Case{"", false}})
    {
        SCOPED_TRACE(c.typed);
        b.saveDialog();
        auto dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        typeName(*dialog, c.typed);
        press(*dialog, c.escape ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey);
        ASSERT_TRUE(waitUntilClosed(dialog));
    }

    b.saveDialog();
    auto dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    click(*buttonNamed(*dialog, "CANCEL"));
    ASSERT_TRUE(waitUntilClosed(dialog));

    EXPECT_TRUE(loadUserPresets().empty());
    EXPECT_EQ(h.processor->getPresetName(), "Keep Me");
}

TEST_F(PresetBarWindowTest, DialogAnsweredAfterTheBarIsGoneChangesNothing)
{
    auto& b = showBar();
    load("Orphan");
    b.saveDialog();
    auto dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    window.reset();
    bar.reset();
    press(*dialog, juce::KeyPress::returnKey);
    ASSERT_TRUE(waitUntilClosed(dialog));
    EXPECT_FALSE(presetsRoot().getChildFile("Orphan.quorvane").exists());

    auto& again = showBar();
    again.newFolderDialog();
    dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    typeName(*dialog, "late");
    window.reset();
    bar.reset();
    press(*dialog, juce::KeyPress::returnKey);
    ASSERT_TRUE(waitUntilClosed(dialog));
    EXPECT_TRUE(listUserFolders().isEmpty());
}

// The keyboard goes to the name field as the dialog opens: typing needs no click first, Return confirms and
// Escape cancels.
TEST_F(PresetBarWindowTest, DialogFieldHasTheFocusOnOpenReturnConfirmsEscapeCancels)
{
    auto& b = showBar();
    load("Glow", "4 6");
    struct Case
    {
        const char* title;
        std::function<void()> open;
        std::function<bool()> made; // what typing "Night Run" and Return made
    };
    const Case cases[] = {
        {"SAVE PRESET", [&] { click(b.saveButton); },
         [&] { return presetsRoot().getChildFile("Night Run.quorvane").existsAsFile(); }},
        {"NEW FOLDER", [&] { b.newFolderDialog(); },
         [&] { return myFoldersFolder().getChildFile("NIGHT RUN").isDirectory(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        for (const bool escape : {true, false})
        {
            c.open();
            auto dialog = waitForDialog();
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->getName(), c.title);
            auto* field = dialog->getTextEditor("name");
            ASSERT_NE(field, nullptr);
            ASSERT_TRUE(pumpMessagesUntil([&] { return field->hasKeyboardFocus(false); }, 3000));
            for (const auto ch : juce::String("Night Run"))
                press(*dialog, juce::KeyPress((int)ch, {}, ch));
            EXPECT_EQ(field->getText(), "Night Run"); // the offered name was selected and replaced
            press(*dialog, escape ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey);
            ASSERT_TRUE(waitUntilClosed(dialog));
            pumpMessagesFor(20);
            EXPECT_EQ(c.made(), !escape);
        }
    }
}

TEST_F(PresetBarWindowTest, HeartOnInitOpensNothing)
{
    auto& b = showBar();
    click(b.heartButton);
    pumpMessagesFor(50);
    EXPECT_EQ(modalWindow(), nullptr);
    EXPECT_TRUE(loadLikedNames().isEmpty());
}

TEST_F(PresetBarWindowTest, HeartLikesThenItsMenuUnlikes)
{
    auto& b = showBar();
    load("Silk");
    click(b.heartButton);
    auto menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(isLiked("Silk"));
    EXPECT_TRUE(b.heartButton.liked);

    // Escape leaves it liked; a click on a liked heart only opens the menu.
    press(*menu, juce::KeyPress::escapeKey);
    ASSERT_TRUE(waitUntilClosed(menu));
    EXPECT_TRUE(isLiked("Silk"));
    click(b.heartButton);
    menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(bytesOf(presetsRoot().getChildFile("liked.txt")), "Silk\r\n");

    press(*menu, juce::KeyPress::downKey); // Unlike, the first item
    press(*menu, juce::KeyPress::returnKey);
    ASSERT_TRUE(waitUntilClosed(menu));
    pumpMessagesFor(20);
    EXPECT_EQ(bytesOf(presetsRoot().getChildFile("liked.txt")), "");
    EXPECT_FALSE(b.heartButton.liked);
    EXPECT_EQ(clicks(), juce::StringArray("LIKE", "UNLIKE"));
}

TEST_F(PresetBarWindowTest, NewFolderFromTheHeartMenuFilesThePreset)
{
    auto& b = showBar();
    ASSERT_TRUE(myFoldersFolder().getChildFile("808S").createDirectory().wasOk());
    load("Silk", "4 6");
    b.showLikeMenu(b.heartButton);
    auto menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    press(*menu, juce::KeyPress::downKey, 3); // Unlike, 808S, + NEW FOLDER...
    press(*menu, juce::KeyPress::returnKey);
    ASSERT_TRUE(waitUntilClosed(menu));

    auto dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "NEW FOLDER");
    EXPECT_NE(buttonNamed(*dialog, "MAKE IT"), nullptr);
    EXPECT_TRUE(dialog->getTextEditorContents("name").isEmpty());
    typeName(*dialog, "dark loops");
    press(*dialog, juce::KeyPress::returnKey);
    ASSERT_TRUE(waitUntilClosed(dialog));

    const auto file = myFoldersFolder().getChildFile("DARK LOOPS/Silk.quorvane");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_TRUE(bytesOf(file).contains("category=\"DARK LOOPS\" moves=\"4 6\""));
    EXPECT_EQ(clicks(), juce::StringArray("NEW FOLDER"));
    EXPECT_EQ(b.presets.back().category, "DARK LOOPS");

    // Now ticked; choosing it takes the preset out, the folder stays.
    b.showLikeMenu(b.heartButton);
    menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    press(*menu, juce::KeyPress::downKey, 3); // Unlike, 808S, DARK LOOPS
    press(*menu, juce::KeyPress::returnKey);
    ASSERT_TRUE(waitUntilClosed(menu));
    pumpMessagesFor(20);
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(listUserFolders(), juce::StringArray("808S", "DARK LOOPS"));
    EXPECT_EQ(clicks(), juce::StringArray("NEW FOLDER", "FOLDER REMOVE"));
}

TEST_F(PresetBarWindowTest, NewFolderWithoutAUsableNameMakesNothing)
{
    auto& b = showBar();
    load("Silk");
    for (const auto* typed : {"???", "   ", "..", ""})
    {
        SCOPED_TRACE(typed);
        b.newFolderDialog();
        auto dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        typeName(*dialog, typed);
        click(*buttonNamed(*dialog, "MAKE IT"));
        ASSERT_TRUE(waitUntilClosed(dialog));
    }
    EXPECT_FALSE(myFoldersFolder().exists());
    EXPECT_TRUE(loadUserPresets().empty());
    EXPECT_TRUE(clicks().isEmpty());
}

TEST_F(PresetBarWindowTest, MenuChoiceAfterTheBarIsGoneChangesNothing)
{
    auto& b = showBar();
    load("Silk");
    ASSERT_TRUE(toggleLiked("Silk"));
    b.showLikeMenu(b.heartButton);
    auto menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    press(*menu, juce::KeyPress::downKey);
    window.reset();
    bar.reset();
    if (menu != nullptr && menu->isCurrentlyModal())
        press(*menu, juce::KeyPress::returnKey);
    pumpMessagesFor(50);
    EXPECT_TRUE(isLiked("Silk"));
}

TEST_F(PresetBarWindowTest, ListMenuChoiceByKeysAppliesThePreset)
{
    auto& b = showBar();
    b.showListMenu();
    auto menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    // Past the grid entry and INIT (the LIKED hint and INIT's folder submenu are disabled) to BEST OF,
    // into it, and its first preset.
    press(*menu, juce::KeyPress::downKey, 3);
    press(*menu, juce::KeyPress::rightKey);
    auto bestOf = Menu(modalWindow());
    ASSERT_NE(bestOf, nullptr);
    ASSERT_NE(bestOf.getComponent(), menu.getComponent());
    press(*bestOf, juce::KeyPress::returnKey);
    ASSERT_TRUE(waitUntilClosed(menu));
    pumpMessagesFor(20);
    EXPECT_EQ(h.processor->getPresetName(), "Cubie Tape");
    EXPECT_EQ(b.nameButton.getButtonText(), "CUBIE TAPE");
    EXPECT_EQ(b.nameButton.getTooltip(), "MAKE IT DUSTY");
}

TEST_F(PresetBarWindowTest, FeedbackOpensTheBetaFeedbackDialog)
{
    auto& b = showBar();
    click(b.feedbackButton);
    auto dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dynamic_cast<FeedbackDialog*>(dialog.getComponent()), nullptr);
    press(*dialog, juce::KeyPress::escapeKey);
    ASSERT_TRUE(waitUntilClosed(dialog));
}

} // namespace
} // namespace quorvane::test
