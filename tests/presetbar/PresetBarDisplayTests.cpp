// The preset bar on an X display with a window manager: the real popup menu
// and the keyboard focus. They skip when DISPLAY is not set.
#include "tests/presetbar/MockPresetSource.h"
#include "tests/presetbar/PresetBarTestSupport.h"

#include "tests/support/kit/KitTestSupport.h"

#include "kit/presets/PresetBar.h"

#include <dlfcn.h>

namespace
{
using namespace kittest;
using namespace presetbartest;
using quillsong::PresetBar;
using ::testing::_;
using ::testing::NiceMock;

// JUCE opens the X libraries itself and closes them at shutdown; what Xlib
// keeps for the process then looks leaked to LeakSanitizer. One more
// reference keeps Xlib loaded until the process ends.
[[maybe_unused]] void* const keepXlibLoaded = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);

struct PresetBarDisplay : public ::testing::Test
{
    DebianFontsInSlots fonts;
    NiceMock<MockPresetSource> source;
    std::unique_ptr<TestWindow> window;
    std::unique_ptr<PresetBar> bar;

    void SetUp() override
    {
        MARVESTA_REQUIRE_DISPLAY();
        window = std::make_unique<TestWindow> (600, 120);
        ASSERT_TRUE (window->isReady());
        bar = std::make_unique<PresetBar> (source);
        bar->setBounds (50, 40, 490, 32);
        window->addAndMakeVisible (*bar);
        pumpMessages();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        bar.reset();
        pumpMessages (100);
        window.reset();
    }

    juce::Point<float> centreOf (juce::Component& c) const
    {
        return window->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    // The popup menu's window, once it shows.
    juce::Component* menuWindow (int waitMilliseconds = 5000) const
    {
        for (int waited = 0; waited <= waitMilliseconds; waited += 20)
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); c != window.get() && c->isVisible())
                    return c;
            if (waitMilliseconds > 0)
                pumpMessages (20);
        }
        return nullptr;
    }

    // A mouse button pressed and released through the window's peer.
    void clickWith (juce::ModifierKeys button, juce::Point<float> position)
    {
        auto* peer = window->getPeer();
        ASSERT_NE (peer, nullptr);
        auto time = juce::Time::currentTimeMillis();
        window->mouseMoveTo (position);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, button,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time + 40);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time + 60);
    }

    // Highlights the first item that can be chosen and chooses it, as the
    // keyboard does.
    static void chooseFirstItem (juce::Component& menu)
    {
        menu.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        menu.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }
};

TEST_F (PresetBarDisplay, AnyButtonOnTheDisplayOpensTheMenuAtLeastAsWideAsTheDisplay)
{
    for (const auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier })
    {
        SCOPED_TRACE (button == juce::ModifierKeys::leftButtonModifier ? "left button" : "right button");
        clickWith (juce::ModifierKeys (button), centreOf (partsOf (*bar).lcd));
        auto* menu = menuWindow();
        ASSERT_NE (menu, nullptr);
        EXPECT_GE (menu->getWidth(), partsOf (*bar).lcd.getScreenBounds().getWidth());

        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (100);
        EXPECT_EQ (menuWindow (0), nullptr);
    }
}

TEST_F (PresetBarDisplay, ChoosingAMenuItemLoadsIt)
{
    bar->showPresetMenu();
    auto* menu = menuWindow();
    ASSERT_NE (menu, nullptr);

    EXPECT_CALL (source, loadPreset (0));
    chooseFirstItem (*menu);
    pumpMessages (100);
}

TEST_F (PresetBarDisplay, AMenuResultArrivingAfterTheBarIsGoneDoesNothing)
{
    bar->showPresetMenu();
    auto* menu = menuWindow();
    ASSERT_NE (menu, nullptr);

    // The result is chosen and on its way when the bar goes.
    EXPECT_CALL (source, loadPreset (_)).Times (0);
    chooseFirstItem (*menu);
    bar.reset();
    pumpMessages (100);
}

TEST_F (PresetBarDisplay, ABarThatGoesClosesItsOpenMenu)
{
    bar->showPresetMenu();
    ASSERT_NE (menuWindow(), nullptr);

    EXPECT_CALL (source, loadPreset (_)).Times (0);
    bar.reset();
    pumpMessages (100);
    EXPECT_EQ (menuWindow (0), nullptr);
}

// The bar's buttons take no keyboard focus; a press on one of them ends the
// naming all the same, and the focus leaves the editor.
TEST_F (PresetBarDisplay, NamingEndsWhenAChevronIsClicked)
{
    window->click (centreOf (partsOf (*bar).saveButton));
    pumpMessages();
    ASSERT_EQ (modeOf (*bar), namingRow);
    EXPECT_TRUE (partsOf (*bar).nameEditor.hasKeyboardFocus (true));

    EXPECT_CALL (source, saveUserPreset (_)).Times (0);
    EXPECT_CALL (source, loadNextPreset());
    partsOf (*bar).nameEditor.setText ("Unsaved", false);
    window->click (centreOf (partsOf (*bar).nextButton));
    pumpMessages();
    EXPECT_EQ (modeOf (*bar), normalRow);
    EXPECT_FALSE (partsOf (*bar).nameEditor.hasKeyboardFocus (true));
    EXPECT_FALSE (partsOf (*bar).nextButton.hasKeyboardFocus (false));
}

// Users confirm a name with the button they began with: a press on SAVE
// while naming saves the typed name as Return does, and its click opens no
// new naming. With nothing typed it saves nothing and the display returns.
TEST_F (PresetBarDisplay, ClickingSaveWhileNamingSavesTheTypedName)
{
    struct Case { const char* typed; const char* saved; };
    const Case cases[] = {
        { " Loud master ", "Loud master" },
        { "   ", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("typed \"") + c.typed + "\"");
        window->click (centreOf (partsOf (*bar).saveButton));
        pumpMessages();
        ASSERT_EQ (modeOf (*bar), namingRow);
        partsOf (*bar).nameEditor.setText (c.typed, false);

        if (c.saved != nullptr)
            EXPECT_CALL (source, saveUserPreset (juce::String (c.saved)));
        else
            EXPECT_CALL (source, saveUserPreset (_)).Times (0);
        window->click (centreOf (partsOf (*bar).saveButton));
        pumpMessages();
        EXPECT_EQ (modeOf (*bar), normalRow);
        ::testing::Mock::VerifyAndClearExpectations (&source);
    }

    // A press that slides off SAVE saves all the same but clicks nothing; a
    // click after it, even one without a press (a screen reader's), begins
    // a naming as ever.
    window->click (centreOf (partsOf (*bar).saveButton));
    pumpMessages();
    EXPECT_CALL (source, saveUserPreset (juce::String ("Slid")));
    partsOf (*bar).nameEditor.setText ("Slid", false);
    window->press (centreOf (partsOf (*bar).saveButton));
    window->dragTo (centreOf (partsOf (*bar).lcd));
    window->release (centreOf (partsOf (*bar).lcd));
    pumpMessages();
    EXPECT_EQ (modeOf (*bar), normalRow);
    partsOf (*bar).saveButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (modeOf (*bar), namingRow);
}

TEST_F (PresetBarDisplay, ReturnSavesOnceDespiteTheFocusLossThatFollows)
{
    bar->beginSave();
    pumpMessages();
    ASSERT_TRUE (partsOf (*bar).nameEditor.hasKeyboardFocus (true));

    EXPECT_CALL (source, saveUserPreset (juce::String ("Keeper")));
    partsOf (*bar).nameEditor.setText (" Keeper ", false);
    partsOf (*bar).nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_EQ (modeOf (*bar), normalRow);
    EXPECT_FALSE (partsOf (*bar).nameEditor.hasKeyboardFocus (true));
}
}
