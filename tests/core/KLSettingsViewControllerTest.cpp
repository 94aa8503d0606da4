// The Settings tab as a person uses it: the form's sections and choices, the custom user
// agent, the playback speed, and setting and deleting the passcode.
#include "core/KLSettingsViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/KLSettings.h"
#include "media/KLSpeedControls.h"
#include "platform/display/Offscreen.h"
#include "platform/kits/PasscodeLock.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/TableViewController.h"
#include "tests/core/SettingsTab.h"
#include "tests/support/Person.h"
#include "tests/support/Pictures.h"
#include "tests/support/fixtures/FileTree.h"

namespace {

using settingstest::Lines;
using settingstest::SettingsTab;

// The choices of the option list on top, chosen one marked.
Lines choicesOnTop(const SettingsTab& tab) {
  // top<> casts the navigation stack's top screen, and with no list pushed that is the Settings
  // form itself, also a table view controller, so the comparison with tab.settings tells the two
  // apart.
  const auto list = tab.top<platform::TableViewController>();
  if (!list || list == tab.settings) return {"(no list)"};
  return settingstest::rowsOf(*list->tableView());
}

// Opens the option list of `row`, taps `choice` in it and goes back to the form, so the form's row
// can be read again with the new choice. The ASSERT only leaves this helper, not the calling test.
void choose(const SettingsTab& tab, const std::string& row, const std::string& choice) {
  tab.tapRow(row);
  const auto list = tab.top<platform::TableViewController>();
  ASSERT_TRUE(list && list != tab.settings) << row;
  // rowTitled adds a failure and returns an index path that matches no row when no choice has that
  // title, so the tap fails too and the message names the choice.
  EXPECT_TRUE(testsupport::tapRow(*list->tableView(), settingstest::rowTitled(*list->tableView(), choice))) << choice;
  tab.tapBack();
}

// Reads the form with no passcode stored, then checks that one choice is stored and shown.
TEST(SettingsTab, ShowsBrowserMediaAndPasscodeSectionsAndStoresAChoice) {
  SettingsTab tab;
  EXPECT_EQ(tab.settings->title(), "Settings");
  // With no passcode stored the lock presents nothing over the tab bar, so the constructor could
  // open the Settings tab.
  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr) << "no passcode: nothing covers the tabs";
  EXPECT_EQ(tab.table->tableFooterView()->frame().height(), 60);
  // The passcode section holds a single row here because nothing is stored yet.
  EXPECT_EQ(tab.rows(), (Lines{"[Browser Options]", "Search Engine = Google >", "Homepage [https://www.google.com/]",
                               "User Agent = Default >", "[Media Options]", "Playback Speed (0.5-2.0) [1.0]",
                               "File Types >", "[Passcode]", "Set a Passcode"}));
  EXPECT_EQ(tab.cellOf("File Types")->textLabel()->textAlignment(), platform::TextAlignment::Left);

  // Each option list marks the current choice with a checkmark. Going back between the lists
  // returns to the form, so the next tapRow searches the form's rows.
  tab.tapRow("User Agent");
  EXPECT_EQ(choicesOnTop(tab), (Lines{"Default ✓", "Safari Mac", "Chrome Mac", "Firefox Mac", "Custom"}));
  tab.tapBack();
  tab.tapRow("Search Engine");
  EXPECT_EQ(choicesOnTop(tab), (Lines{"Google ✓", "DuckDuckGo"}));
  tab.tapBack();

  choose(tab, "Search Engine", "DuckDuckGo");

  // The choice is stored as its position in the list, the second entry giving 1, both in the
  // shared settings and under its defaults key.
  EXPECT_EQ(KLSettings::sharedInstance().searchEngine(), 1);
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults().integerForKey("searchEngine_KL"), 1);
  // Index 1 is the search engine row, just after the section header line.
  EXPECT_EQ(tab.rows().at(1), "Search Engine = DuckDuckGo >");
}

TEST(SettingsTab, CustomUserAgentRowShowsOnlyWhileCustomIsChosen) {
  SettingsTab tab;
  auto& settings = KLSettings::sharedInstance();

  // Choosing the last entry adds a text row right after the user agent row: header, search engine,
  // homepage and user agent come first, so it lands at index 4.
  choose(tab, "User Agent", "Custom");
  EXPECT_EQ(tab.rows().at(4), "Custom User Agent []");
  tab.tapRow("Custom User Agent");
  // The keys go to the window's first responder, the field that the tap focused. The value is
  // checked without Return being pressed, because it is stored as each key is typed.
  testsupport::type(tab.window(), "Agent/1");
  EXPECT_EQ(settings.customUserAgent(), "Agent/1") << "stored as it is typed";
  EXPECT_EQ(settings.userAgent(), "Agent/1");

  // A built-in agent removes the custom row from the form, but the stored custom text stays.
  choose(tab, "User Agent", "Chrome Mac");
  EXPECT_EQ(tab.rows().at(3), "User Agent = Chrome Mac >");
  EXPECT_EQ(tab.rows().at(4), "[Media Options]") << "the custom row is gone";
  EXPECT_EQ(settings.customUserAgent(), "Agent/1") << "and its text kept";
}

// Each case types into the speed field and ends editing with Return. "3" is stored and shown as
// 2.0, and "2" stays 2.0. Empty, negative, non-numeric and overflowing "1e999" input all become
// 1.0. "0.3" and "1.25" are stored as typed, and the field always shows at least one decimal.
TEST(SettingsTab, PlaybackSpeedIsCappedAtTwoAndAnythingButASpeedBecomesOne) {
  SettingsTab tab;
  const struct {
    const char* typed;
    double stored;
    const char* shown;
  } cases[] = {{"3", 2.0, "2.0"}, {"0.3", 0.3, "0.3"}, {"2", 2.0, "2.0"}, {"", 1.0, "1.0"},
               {"-1", 1.0, "1.0"}, {"abc", 1.0, "1.0"}, {"1e999", 1.0, "1.0"}, {"1.25", 1.25, "1.25"}};
  for (const auto& row : cases) {
    // Return ends editing, so each round taps the row again to focus the field before it replaces
    // the text.
    tab.tapRow("Playback Speed (0.5-2.0)");
    const auto field = tab.cellOf("Playback Speed (0.5-2.0)")->textField();
    ASSERT_TRUE(field->isFirstResponder()) << row.typed;
    testsupport::replaceTypedText(tab.window(), row.typed);
    testsupport::press(tab.window(), platform::Key::Return);

    EXPECT_EQ(KLSettings::sharedInstance().defaultPlaybackSpeed(), row.stored) << row.typed;
    EXPECT_EQ(platform::UserDefaults::standardUserDefaults().doubleForKey("defaultPlaybackSpeed_KL"), row.stored)
        << row.typed;
    // Index 5 is the speed row: browser header, three browser rows, media header, then speed.
    EXPECT_EQ(tab.rows().at(5), std::string("Playback Speed (0.5-2.0) [") + row.shown + "]") << row.typed;
  }
}

// Sets a passcode through its screen: one entry, a second entry to confirm it, and a fresh start
// whenever the two differ.
TEST(SettingsTab, SetPasscodeAsksTwiceStartsOverOnAMismatchAndKeepsOnlyAHash) {
  SettingsTab tab;
  tab.tapRow("Set a Passcode");
  // The passcode screen is presented over the tab bar inside its own navigation controller, not
  // pushed on the Settings stack.
  const auto screen = settingstest::passcodeScreenOver(*tab.tabs);
  ASSERT_TRUE(screen);
  EXPECT_EQ(settingstest::passcodeScreenText(*screen), "Set Passcode | Enter a new passcode | ○ ○ ○ ○");
  EXPECT_EQ(screen->view()->backgroundColor(), (platform::Color{239.0 / 255, 239.0 / 255, 244.0 / 255, 1}));
  EXPECT_TRUE(screen->passcodeField()->isFirstResponder());
  // The field that takes the digits is hidden, so progress shows only in the dots label, one
  // filled dot per digit.
  EXPECT_TRUE(screen->passcodeField()->isHidden());

  // The number pad drops the letter, so only 7 lands and one dot fills.
  testsupport::type(tab.window(), "7x");  // no "x" on a number pad
  EXPECT_EQ(screen->dotsLabel()->text(), "● ○ ○ ○");
  // Three more digits complete "7356". The screen clears them and asks for the passcode again.
  settingstest::typePasscode(*screen, "356");
  EXPECT_EQ(settingstest::passcodeScreenText(*screen), "Set Passcode | Please re-enter your passcode | ○ ○ ○ ○");
  // "7355" differs from the first entry, so the screen shows the mismatch prompt and stores
  // nothing.
  settingstest::typePasscode(*screen, "7355");
  EXPECT_EQ(screen->promptLabel()->text(), "Passcodes did not match. Try again");
  EXPECT_FALSE(platform::passcode::PasscodeLock::sharedLock().isPasscodeSet());

  settingstest::typePasscode(*screen, "7356");
  // After the mismatch, "7356" is taken as a new first entry, not as a confirmation.
  EXPECT_EQ(screen->promptLabel()->text(), "Please re-enter your passcode") << "the first entry started over";
  settingstest::typePasscode(*screen, "7356");

  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr) << "closed once stored";
  // The keychain item takes the digits as a match, and the passcode section now offers delete and
  // a switch that starts off.
  EXPECT_TRUE(platform::keychain::passwordMatches(settingstest::passcodeItem, "7356"));
  EXPECT_EQ(tab.rows(), (Lines{"[Browser Options]", "Search Engine = Google >", "Homepage [https://www.google.com/]",
                               "User Agent = Default >", "[Media Options]", "Playback Speed (0.5-2.0) [1.0]",
                               "File Types >", "[Passcode]", "Delete Passcode", "Use Touch ID (off)"}));
  // Every file under the app's home is searched for the digits as plain text, so the passcode may
  // live only in the keychain item.
  for (const auto& [name, entry] : testsupport::describeTree(platform::apphome::homeDirectory())) {
    EXPECT_EQ(entry.find("7356"), std::string::npos) << name << " holds the passcode";
  }
}

TEST(SettingsTab, CancelLeavesThePasscodeUnset) {
  SettingsTab tab;
  tab.tapRow("Set a Passcode");
  const auto screen = settingstest::passcodeScreenOver(*tab.tabs);
  ASSERT_TRUE(screen);
  settingstest::typePasscode(*screen, "1111");
  // The cancel button is the right bar item of the passcode screen. Tapping it after one full
  // entry dismisses the screen without storing anything.
  ASSERT_TRUE(testsupport::tap(*screen->navigationItem()->rightBarButtonItem()));

  EXPECT_EQ(tab.tabs->presentedViewController(), nullptr);
  EXPECT_FALSE(platform::passcode::PasscodeLock::sharedLock().isPasscodeSet());
  EXPECT_EQ(tab.rows().back(), "Set a Passcode");
}

// Covers a passcode stored outside the form's knowledge, deleting it, and deleting when the
// keychain item is already gone.
TEST(SettingsTab, DeletePasscodeAndTheAlertsOfAFormThatIsBehind) {
  SettingsTab tab;
  // Stored behind the form's back: the form still offers to set one.
  ASSERT_TRUE(platform::keychain::setPassword(settingstest::passcodeItem, "2468"));
  // The form still shows the set row, but the tap checks the lock and shows an alert instead of
  // the passcode screen.
  tab.tapRow("Set a Passcode");
  EXPECT_EQ(tab.alertText(), "Passcode already exists | Delete existing passcode first | Ok");
  EXPECT_EQ(settingstest::passcodeScreenOver(*tab.tabs), nullptr);
  ASSERT_TRUE(testsupport::tapAlertButton(*tab.alert(), "Ok"));
  // Dismissing the alert makes the form appear again, and it rebuilds its passcode rows from the
  // lock's current state.
  EXPECT_EQ(tab.rows().back(), "Use Touch ID (off)") << "rebuilt as the screen showed again";

  tab.tapRow("Delete Passcode");
  EXPECT_FALSE(platform::passcode::PasscodeLock::sharedLock().isPasscodeSet());
  EXPECT_EQ(tab.rows().back(), "Set a Passcode");

  ASSERT_TRUE(platform::keychain::setPassword(settingstest::passcodeItem, "2468"));
  // resetForm rebuilds the rows while the item exists, so delete is offered. The item is then
  // removed, and the delete tap finds nothing to delete.
  tab.settings->resetForm();
  ASSERT_TRUE(platform::keychain::deletePassword(settingstest::passcodeItem));
  tab.tapRow("Delete Passcode");
  // The message is empty, which leaves nothing between the two separators.
  EXPECT_EQ(tab.alertText(), "No passcode set |  | Ok");
  ASSERT_TRUE(testsupport::tapAlertButton(*tab.alert(), "Ok"));
}

// What the switch of a row shows in a picture of the window: "on" for its green track, "off"
// for a white track inside a grey rim, else "(not drawn)".
std::string drawnSwitch(const platform::Bitmap& picture, const platform::View& control) {
  // Converting to the nil view gives the switch's frame in window points, the coordinates of the
  // window picture.
  const auto frame = control.convertRectToView(control.bounds(), nullptr);
  int green = 0;
  int rim = 0;
  for (double y = frame.origin.y; y < frame.origin.y + frame.height(); ++y) {
    for (double x = frame.origin.x; x < frame.origin.x + frame.width(); ++x) {
      const auto pixel = testsupport::pixelAt(picture, {x, y});
      // Counts strongly green pixels, and light grey rim pixels whose red is between 211 and 237
      // and whose blue is within 3 of their red.
      green += pixel.green > 180 && pixel.red < 120 && pixel.blue < 150;
      rim += pixel.red > 210 && pixel.red < 238 && std::abs(pixel.red - pixel.blue) < 4;
    }
  }
  const auto middle = testsupport::pixelAt(picture, testsupport::middleInWindow(control));
  // "on" needs more than 500 green pixels. "off" needs no green at all, more than 30 rim pixels
  // and a white middle within a tolerance of 2. Anything else reads as not drawn.
  if (green > 500) return "on";
  if (green == 0 && rim > 30 && testsupport::shows(middle, platform::Color::white(), 2)) return "off";
  return "(not drawn)";
}

TEST(SettingsTab, TouchIDSwitchShowsItsStateAndATapTurnsTheLocksFingerprintPreferenceOn) {
  // The passcode is stored before launch, so the lock covers the tabs and the constructor leaves
  // the Settings tab closed.
  ASSERT_TRUE(platform::keychain::setPassword(settingstest::passcodeItem, "2468"));
  SettingsTab tab;
  // The app is locked: open it first.
  const auto entry = settingstest::passcodeEntry();
  ASSERT_TRUE(entry);
  settingstest::typePasscode(*entry, "2468");
  ASSERT_EQ(tab.tabs->presentedViewController(), nullptr);
  tab.open();
  const auto row = settingstest::rowTitled(*tab.table, "Use Touch ID");
  // cellForRowAtIndexPath gives no cell for a row out of view, so the last row is scrolled into
  // view before its switch is read.
  tab.table->scrollToRowAtIndexPath(row, false);
  const auto control = tab.cellOf("Use Touch ID")->switchControl();
  ASSERT_TRUE(control);
  // settle moves virtual time past the running transitions, so the picture shows where they end.
  tab.settle();
  auto picture = platform::renderView(tab.window());
  testsupport::keep(picture, "settings-switch-off");
  EXPECT_EQ(drawnSwitch(picture, *control), "off");

  // One tap sets the preference both in the app settings and in the shared lock.
  ASSERT_TRUE(testsupport::tap(*control));

  EXPECT_TRUE(KLSettings::sharedInstance().useTouchID());
  EXPECT_TRUE(platform::passcode::PasscodeLock::sharedLock().isTouchIDEnabled());
  EXPECT_EQ(tab.rows().back(), "Use Touch ID (on)");
  tab.settle();
  picture = platform::renderView(tab.window());
  testsupport::keep(picture, "settings-switch-on");
  EXPECT_EQ(drawnSwitch(picture, *tab.cellOf("Use Touch ID")->switchControl()), "on");
}

TEST(SettingsTab, ASpeedTypedAboveTwoPlaysAtTwoThoughItsEditingNeverEnded) {
  SettingsTab tab;
  tab.tapRow("Playback Speed (0.5-2.0)");
  const auto field = tab.cellOf("Playback Speed (0.5-2.0)")->textField();
  ASSERT_TRUE(field->isFirstResponder());
  testsupport::replaceTypedText(tab.window(), "7");
  // Return is never pressed, and the only event after the typing is the move to the background.
  // The typed 7 still reaches the players capped at 2.0.
  platform::Application::sharedApplication().moveToBackground();

  EXPECT_EQ(KLSpeedControls::defaultPlaybackSpeed(), 2.0) << "the speed the players start at";
}

}  // namespace
