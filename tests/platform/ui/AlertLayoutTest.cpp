// Where alerts and action sheets put their buttons, as the platform shows them.
#include "platform/ui/AlertController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/support/AlertActions.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::AlertActionStyle;
using platform::AlertController;
using platform::AlertControllerStyle;
using platform::Rect;

// A shown window of `size` whose root screen presents the alerts.
class AlertLayout : public testing::Test {
 protected:
  // The window's frame starts at the origin with the given size. Each test calls this first, so
  // the root controller sits in a visible key window before anything is presented from it.
  void show(platform::Size size) {
    window = platform::make<platform::Window>(Rect{{}, size});
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }

  // Each title becomes one action, in order. Only the exact title "Cancel" gets the Cancel style;
  // every other title is Default. Each handler appends its own title to `handled`, so tests can
  // see which action answered.
  std::shared_ptr<AlertController> present(AlertControllerStyle style, const std::vector<std::string>& titles) {
    auto alert = platform::make<AlertController>("Title", "Message", style);
    for (const auto& title : titles) {
      const auto actionStyle = title == "Cancel" ? AlertActionStyle::Cancel : AlertActionStyle::Default;
      alert->addAction(platform::AlertAction::actionWithTitle(title, actionStyle, [this, title](auto&) {
        handled.push_back(title);
      }));
    }
    // Presenting without animation and then forcing layout means the button frames are final
    // before frameOf reads them.
    root->presentViewController(alert, false);
    alert->view()->layoutIfNeeded();
    return alert;
  }

  // Returns the frame of the first button whose title matches. If none matches, it records a
  // non-fatal failure and returns an empty Rect, so the test keeps running and fails on its
  // comparisons.
  static Rect frameOf(AlertController& alert, const std::string& title) {
    for (const auto& button : testsupport::alertButtons(alert)) {
      if (button->currentTitle() == title) return button->frame();
    }
    ADD_FAILURE() << "no button " << title;
    return {};
  }

  // Created with the fixture, while the window is only built in show().
  std::shared_ptr<platform::ViewController> root = platform::make<platform::ViewController>();
  std::shared_ptr<platform::Window> window;
  std::vector<std::string> handled;
};

TEST_F(AlertLayout, TwoButtonsSitSideBySideCancelFirstAndMoreStackCancelLast) {
  show({375, 667});
  auto pair = present(AlertControllerStyle::Alert, {"OK", "Cancel"});
  const Rect ok = frameOf(*pair, "OK");
  const Rect cancel = frameOf(*pair, "Cancel");
  EXPECT_EQ(cancel.origin.y, ok.origin.y);
  // Cancel was added second but is expected on the left, directly touching OK.
  EXPECT_EQ(cancel.origin.x + cancel.width(), ok.origin.x) << "cancel at the left";
  // The sum equals the width only when the left and right margins match. For example, 135-point
  // buttons at x 52.5 and 187.5 give 52.5 + 187.5 + 135 = 375.
  EXPECT_EQ(cancel.origin.x + ok.origin.x + ok.width(), 375) << "centred across the window";
  // Dismissed so that the next alert is again presented from the root.
  pair->dismissViewControllerAnimated(false);

  // Cancel is listed first here but is expected at the bottom of the stack.
  auto three = present(AlertControllerStyle::Alert, {"Cancel", "Keep", "Move"});
  EXPECT_LT(frameOf(*three, "Keep").origin.y, frameOf(*three, "Move").origin.y);
  EXPECT_LT(frameOf(*three, "Move").origin.y, frameOf(*three, "Cancel").origin.y) << "cancel last";
  testsupport::drainMainLoop();
}

TEST_F(AlertLayout, PhoneActionSheetRestsOnTheBottomWithItsCancelButtonApart) {
  show({375, 667});
  auto sheet = present(AlertControllerStyle::ActionSheet, {"Cancel", "Open", "Share"});

  const Rect share = frameOf(*sheet, "Share");
  const Rect cancel = frameOf(*sheet, "Cancel");
  // The cancel button's bottom edge sits 8 points above the window's bottom edge, at 659.
  EXPECT_EQ(cancel.origin.y + cancel.height(), 667 - 8);
  // There is an 8-point gap between Share, the last action listed, and the separate cancel button.
  EXPECT_EQ(cancel.origin.y, share.origin.y + share.height() + 8);
  EXPECT_LT(frameOf(*sheet, "Open").origin.y, share.origin.y);
}

TEST_F(AlertLayout, PadActionSheetShowsByItsSourceAndATapOutsideCancels) {
  platform::Device::currentDevice().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
  show({768, 1024});
  // The source is 44 points tall at y 100, so its bottom is at 144. That is why Open is expected
  // at 152.
  auto source = platform::make<platform::View>(Rect::make(600, 100, 44, 44));
  root->view()->addSubview(source);
  auto sheet = platform::make<AlertController>(std::nullopt, std::nullopt, AlertControllerStyle::ActionSheet);
  sheet->addAction(platform::AlertAction::actionWithTitle("Open", AlertActionStyle::Default, {}));
  sheet->addAction(platform::AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel,
                                                          [this](auto&) { handled.push_back("Cancel"); }));
  sheet->popoverPresentationController()->setSourceView(source);
  sheet->popoverPresentationController()->setSourceRect(source->bounds());
  root->presentViewController(sheet, false);
  sheet->view()->layoutIfNeeded();

  const Rect open = frameOf(*sheet, "Open");
  EXPECT_EQ(open.origin.y, 144 + 8) << "just below its source";
  EXPECT_LE(open.origin.x + open.width(), 768 - 8) << "kept inside the window";
  // A full touch, began and ended, far from the source at the top right.
  window->sendTouch(platform::TouchPhase::Began, {100, 900});
  window->sendTouch(platform::TouchPhase::Ended, {100, 900});
  // Only Cancel's handler records anything; Open was given an empty handler.
  EXPECT_EQ(handled, std::vector<std::string>{"Cancel"});
  EXPECT_EQ(root->presentedViewController(), nullptr);
  testsupport::drainMainLoop();
}

TEST_F(AlertLayout, EscapeAnswersWithTheCancelButtonAndClosesAPopover) {
  platform::Device::currentDevice().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
  show({768, 1024});
  // Sends one Escape key press to the window.
  const auto escape = [this] { window->sendKey(platform::KeyPress{platform::Key::Escape}); };

  // An alert and a pad's action sheet (a popover) alike.
  for (const auto style : {AlertControllerStyle::Alert, AlertControllerStyle::ActionSheet}) {
    auto alert = platform::make<AlertController>("Title", std::nullopt, style);
    alert->addAction(platform::AlertAction::actionWithTitle("Delete", AlertActionStyle::Destructive, {}));
    alert->addAction(platform::AlertAction::actionWithTitle("Cancel", AlertActionStyle::Cancel,
                                                            [this](auto&) { handled.push_back("Cancel"); }));
    // The source is set only when a popover controller is returned for this style.
    if (const auto& popover = alert->popoverPresentationController()) {
      popover->setSourceView(root->view());
      popover->setSourceRect(Rect::make(600, 100, 44, 44));
    }
    root->presentViewController(alert, false);
    escape();
    EXPECT_EQ(handled, std::vector<std::string>{"Cancel"});
    EXPECT_EQ(root->presentedViewController(), nullptr);
    handled.clear();
  }

  // An alert without a cancel button waits for an answer.
  auto question = present(AlertControllerStyle::Alert, {"OK"});
  escape();
  EXPECT_EQ(root->presentedViewController(), question);
  EXPECT_TRUE(handled.empty());
  question->dismissViewControllerAnimated(false);

  // Any other screen shown as a popover goes; a screen over the whole window stays.
  auto list = platform::make<platform::ViewController>();
  // An ordinary controller given a popover source before it is presented.
  list->popoverPresentation().setSourceView(root->view());
  root->presentViewController(list, false);
  escape();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  // No popover source is set here, so this one covers the whole window.
  auto full = platform::make<platform::ViewController>();
  root->presentViewController(full, false);
  escape();
  EXPECT_EQ(root->presentedViewController(), full);
  testsupport::drainMainLoop();
}

TEST_F(AlertLayout, ANewWindowSizeCentresTheAlertAgain) {
  show({375, 667});
  auto alert = present(AlertControllerStyle::Alert, {"OK"});

  // Width and height are swapped. Draining the main loop lets the alert lay out again before the
  // frames are read.
  window->setFrame(Rect::make(0, 0, 667, 375));
  testsupport::drainMainLoop();

  const Rect ok = frameOf(*alert, "OK");
  // Centred horizontally at 667 / 2 = 333.5.
  EXPECT_EQ(ok.origin.x + ok.width() / 2, 667 / 2.0);
  EXPECT_LT(ok.origin.y + ok.height(), 375);
}

}  // namespace
