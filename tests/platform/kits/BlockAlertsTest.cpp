/*
 * Drives the block-based alert helpers through a window that is really shown. Alerts, action
 * sheets and text-input alerts are presented from one screen, and their buttons are tapped through
 * test-support helpers. The fixture's tap block records each index it receives and whether an
 * alert was still presented when it ran, which shows how titles map to indices and that blocks run
 * only after dismissal. Tests that switch the device idiom to Pad rely on TearDown to set it back
 * to Phone.
 */
#include "platform/kits/BlockAlerts.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/AlertActions.h"

namespace {

namespace blockalerts = platform::blockalerts;
using platform::AlertController;
using Titles = std::vector<std::string>;
using Taps = std::vector<std::size_t>;

// A screen in a shown window to present from; taps are written down with what was presented
// when the block ran.
class BlockAlertsTest : public testing::Test {
 protected:
  // An alert can be presented from the screen only once it is the root of a key, visible window.
  void SetUp() override {
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    // The idiom is set on the shared current device, so a Pad setting would otherwise carry over
    // into later tests.
    platform::Device::currentDevice().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
  }

  // The block captures this, so it may only be handed to alerts shown within the same test.
  blockalerts::TapBlock recordTaps() {
    return [this](AlertController& /*alert*/, std::size_t index) {
      taps.push_back(index);
      presentedDuringTap = screen->presentedViewController() != nullptr;
    };
  }

  Taps taps;
  // It starts true, so a block that never runs fails the check that nothing was presented during
  // the tap.
  bool presentedDuringTap = true;
  std::shared_ptr<platform::ViewController> screen = platform::make<platform::ViewController>();
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
};

TEST_F(BlockAlertsTest, ButtonsCountFromCancelThenDestructiveThenTheOthers) {
  const struct {
    const char* tapped;
    std::size_t index;
  } cases[] = {{"Cancel", 0}, {"Delete", 1}, {"Copy", 2}, {"Paste", 3}};
  // Indices count Cancel as 0, the destructive button as 1, then the other buttons from 2, so
  // tapping Copy must report 2 and Paste 3.
  for (const auto& row : cases) {
    // It is cleared each round so that the single-entry check sees only this alert's tap.
    taps.clear();
    const auto alert = blockalerts::showAlert(*screen,
                                              {.title = "Delete",
                                               .message = "Delete 3 files?",
                                               .cancelButtonTitle = "Cancel",
                                               .destructiveButtonTitle = "Delete",
                                               .otherButtonTitles = {"Copy", "Paste"}},
                                              recordTaps());
    ASSERT_EQ(screen->presentedViewController(), alert);
    EXPECT_EQ(testsupport::alertButtonTitles(*alert), (Titles{"Cancel", "Delete", "Copy", "Paste"}));

    const auto buttons = testsupport::alertButtons(*alert);
    // The button's spot is read while the alert is still up, so that the second tap lands where
    // the button was.
    const auto place = testsupport::middleInWindow(*buttons.at(row.index));
    ASSERT_TRUE(testsupport::tapAlertButton(*alert, row.tapped));
    testsupport::tapAt(*window, place);  // again, quickly

    // There is exactly one index: the second tap at the same spot must not run the block again.
    EXPECT_EQ(taps, Taps{row.index}) << row.tapped << ": once";
    EXPECT_FALSE(presentedDuringTap) << "the block runs once the alert is gone";
  }

  const auto sheet =
      blockalerts::showActionSheet(*screen, {.cancelButtonTitle = "Cancel", .otherButtonTitles = {"Paste"}}, {},
                                   recordTaps());
  EXPECT_EQ(sheet->preferredStyle(), platform::AlertControllerStyle::ActionSheet);
  ASSERT_TRUE(testsupport::tapAlertButton(*sheet, "Paste"));
  // Paste still gets firstOtherButtonIndex, which is 2 in the cases above and not 1, so the
  // destructive button's index stays reserved when there is none.
  EXPECT_EQ(taps.back(), blockalerts::firstOtherButtonIndex) << "without a destructive button too";
}

TEST_F(BlockAlertsTest, ActionSheetIsAPopoverPointingAtItsSourceOnlyOnAPad) {
  const auto view = screen->view();
  // Points the popover at the screen's whole view; the last checks compare against the same view
  // and frame.
  const auto pointAtScreen = [&](platform::PopoverPresentationController& popover) {
    popover.setSourceView(view);
    popover.setSourceRect(view->frame());
  };

  const auto phoneSheet = blockalerts::showActionSheet(*screen, {.cancelButtonTitle = "Cancel"}, pointAtScreen, {});
  EXPECT_EQ(phoneSheet->popoverPresentationController(), nullptr);
  // Tapping Cancel dismisses the phone sheet, so the screen is free to present the Pad sheet that
  // the last check expects.
  ASSERT_TRUE(testsupport::tapAlertButton(*phoneSheet, "Cancel"));

  platform::Device::currentDevice().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
  const auto padSheet = blockalerts::showActionSheet(*screen, {.cancelButtonTitle = "Cancel"}, pointAtScreen, {});
  const auto popover = padSheet->popoverPresentationController();
  ASSERT_TRUE(popover);
  EXPECT_EQ(popover->sourceView(), view);
  EXPECT_EQ(popover->sourceRect(), view->frame());
  EXPECT_EQ(screen->presentedViewController(), padSheet);
}

TEST_F(BlockAlertsTest, TextInputAlertAsksWhetherToEnableItsFirstOtherButtonOnEveryChange) {
  int checks = 0;
  std::optional<std::string> typed;
  const auto alert = blockalerts::showTextInputAlert(
      *screen,
      {.title = "New Directory",
       .message = "Enter Directory Name",
       .cancelButtonTitle = "Cancel",
       .otherButtonTitles = {"OK", "Later"}},
      [](platform::TextField& field) { field.setClearButtonMode(platform::TextFieldViewMode::Always); },
      [&checks](AlertController& shown) {
        // Counts the checks: 1 when shown, plus 5 keys for "Music", 5 backspaces and 4 keys for
        // "Live", which makes 15.
        ++checks;
        return !shown.textFields().front()->text().empty();
      },
      [&typed](AlertController& shown, std::size_t index) {
        // Index 2 is OK, the first other button, after Cancel at 0 and the unused destructive slot
        // at 1.
        if (index == 2) typed = shown.textFields().front()->text();
      });
  ASSERT_EQ(alert->textFields().size(), 1u);
  const auto field = alert->textFields().front();
  EXPECT_EQ(field->clearButtonMode(), platform::TextFieldViewMode::Always);
  EXPECT_TRUE(field->isFirstResponder()) << "ready for typing";
  // The helper marks a disabled button by adding "(disabled)"; OK starts that way because the
  // field is empty.
  EXPECT_EQ(testsupport::alertButtonTitles(*alert), (Titles{"Cancel", "OK (disabled)", "Later"}));

  ASSERT_TRUE(testsupport::tapAlertButton(*alert, "OK"));
  EXPECT_EQ(screen->presentedViewController(), alert) << "a disabled button takes no tap";
  testsupport::type(*window, "Music");
  EXPECT_EQ(testsupport::alertButtonTitles(*alert), (Titles{"Cancel", "OK", "Later"}));
  // Five backspaces clear all of "Music", so the check returns false again and OK goes back to
  // disabled.
  for (int deletes = 0; deletes < 5; ++deletes) testsupport::press(*window, platform::Key::Backspace);
  EXPECT_EQ(testsupport::alertButtonTitles(*alert), (Titles{"Cancel", "OK (disabled)", "Later"}));
  testsupport::type(*window, "Live");
  EXPECT_EQ(checks, 1 + 5 + 5 + 4) << "as it showed, then once per key";

  // With "Live" typed, OK is enabled, and the block reads the field's text when it receives index
  // 2.
  ASSERT_TRUE(testsupport::tapAlertButton(*alert, "OK"));
  EXPECT_EQ(typed, "Live");
}

}  // namespace
