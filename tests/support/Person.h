#pragma once

// What a person does to the app, sent in where the person's own actions go in: a touch at a
// control's place on screen, through its window (which hit-tests it: a hidden parent or a
// view in front takes the touch, and the tap then fails the test), and keys through the
// window to its first responder. Tests of what a person does use these, never a control's
// tap() or a delegate's method.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarButton.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "tests/support/MainLoop.h"

namespace testsupport {

// The middle of `view`, in its window's coordinates.
inline platform::Point middleInWindow(const platform::View& view) {
  const auto frame = view.convertRectToView(view.bounds(), nullptr);
  return {frame.origin.x + frame.width() / 2, frame.origin.y + frame.height() / 2};
}

// Says what the window would hand a touch at `point` to, when that is not `view` or inside
// it; success when it is.
inline testing::AssertionResult touchReaches(const platform::View& view, platform::Point point) {
  const auto window = view.window();
  if (!window) return testing::AssertionFailure() << view.typeName() << " is in no window";
  if (window->isHidden()) return testing::AssertionFailure() << "the window is hidden";
  const auto bounds = window->bounds();
  if (point.x < 0 || point.y < 0 || point.x >= bounds.width() || point.y >= bounds.height()) {
    return testing::AssertionFailure() << view.typeName() << " is off the window, at (" << point.x << ", " << point.y
                                       << ")";
  }
  const auto hit = window->hitTest(point);
  if (hit && (hit.get() == &view || hit->isDescendantOfView(view))) return testing::AssertionSuccess();
  std::ostringstream failure;
  failure << "a touch at (" << point.x << ", " << point.y << ") meant for " << view.typeName() << " \""
          << view.contentDescription() << "\" reaches " << (hit ? hit->typeName() : std::string("nothing"));
  if (hit) failure << " \"" << hit->contentDescription() << "\"";
  return testing::AssertionFailure() << failure.str();
}

// A finger put down at `point` of the window and lifted there, then the main loop run.
inline void tapAt(platform::Window& window, platform::Point point) {
  window.sendTouch(platform::TouchPhase::Began, point);
  window.sendTouch(platform::TouchPhase::Ended, point);
  drainMainLoop();
}

// A tap in the middle of `view`, as the window hands it on. Use it as ASSERT_TRUE(tap(view)):
// it fails, touching nothing, when the view is not where a person could touch it.
[[nodiscard]] inline testing::AssertionResult tap(const platform::View& view) {
  drainMainLoop();  // the layout a person sees
  const auto point = middleInWindow(view);
  if (auto reaches = touchReaches(view, point); !reaches) return reaches;
  tapAt(*view.window(), point);
  return testing::AssertionSuccess();
}

// A tap on a bar button item where its bar shows it.
[[nodiscard]] inline testing::AssertionResult tap(const platform::BarButtonItem& item) {
  const auto view = item.view();
  if (!view) return testing::AssertionFailure() << "the item \"" << item.description() << "\" shows in no bar";
  return tap(*view);
}

// A tap on a row: the table is scrolled to it first, as a person would scroll to it.
[[nodiscard]] inline testing::AssertionResult tapRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  table.scrollToRowAtIndexPath(indexPath, false);
  table.layoutIfNeeded();
  const auto cell = table.cellForRowAtIndexPath(indexPath);
  if (!cell) {
    return testing::AssertionFailure() << "no row " << platform::describe(indexPath) << " in view";
  }
  return tap(*cell);
}

// A tap on the tab bar's button for tab `index`.
[[nodiscard]] inline testing::AssertionResult tapTab(const platform::TabBarController& tabs, std::size_t index) {
  std::size_t seen = 0;
  for (const auto& view : tabs.tabBar()->subviews()) {
    if (!std::dynamic_pointer_cast<platform::TabBarButton>(view)) continue;
    if (seen++ == index) return tap(*view);
  }
  return testing::AssertionFailure() << "no tab " << index;
}

// A key pressed while the window has the keyboard, then the main loop run.
inline void press(platform::Window& window, platform::Key key) {
  window.sendKey(platform::KeyPress{key});
  drainMainLoop();
}

// `text` typed on the keyboard, one character (one UTF-8 sequence) at a time.
inline void type(platform::Window& window, std::string_view text) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = start + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    window.sendKey(platform::KeyPress{platform::Key::Character, std::string(text.substr(start, end - start))});
    start = end;
  }
  drainMainLoop();
}

// A finger put down in the middle of `view` and moved by `translation` in `steps` moves,
// then lifted: a swipe or a drag.
[[nodiscard]] inline testing::AssertionResult drag(const platform::View& view, platform::Point translation,
                                                   int steps = 5) {
  drainMainLoop();
  const auto start = middleInWindow(view);
  if (auto reaches = touchReaches(view, start); !reaches) return reaches;
  auto& window = *view.window();
  window.sendTouch(platform::TouchPhase::Began, start);
  platform::Point at = start;
  for (int step = 1; step <= steps; ++step) {
    at = {start.x + translation.x * step / steps, start.y + translation.y * step / steps};
    window.sendTouch(platform::TouchPhase::Moved, at);
  }
  window.sendTouch(platform::TouchPhase::Ended, at);
  drainMainLoop();
  return testing::AssertionSuccess();
}

// Two taps in quick succession in the middle of `view` (a double click on the desktop).
[[nodiscard]] inline testing::AssertionResult doubleTap(const platform::View& view) {
  drainMainLoop();
  const auto point = middleInWindow(view);
  if (auto reaches = touchReaches(view, point); !reaches) return reaches;
  auto& window = *view.window();
  for (int tapCount = 1; tapCount <= 2; ++tapCount) {
    window.sendTouch(platform::TouchPhase::Began, point, tapCount);
    window.sendTouch(platform::TouchPhase::Ended, point, tapCount);
  }
  drainMainLoop();
  return testing::AssertionSuccess();
}

// Two fingers spread (`scale` over 1) or drawn together over the middle of `view` (Ctrl and
// the wheel, or a touchpad's pinch, on the desktop).
[[nodiscard]] inline testing::AssertionResult pinch(const platform::View& view, double scale) {
  drainMainLoop();
  const auto point = middleInWindow(view);
  if (auto reaches = touchReaches(view, point); !reaches) return reaches;
  view.window()->sendPinch(point, scale);
  drainMainLoop();
  return testing::AssertionSuccess();
}

// A tap on the button of the alert (or action sheet) titled `title`.
[[nodiscard]] inline testing::AssertionResult tapAlertButtonTitled(platform::AlertController& alert,
                                                                   const std::string& title) {
  for (const auto& view : alert.view()->subviews()) {
    const auto button = std::dynamic_pointer_cast<platform::Button>(view);
    if (button && button->titleForState(platform::ControlState::Normal) == title) return tap(*button);
  }
  return testing::AssertionFailure() << "no button \"" << title << "\" on the alert";
}

// A finger put down in the middle of `view` and held there while `hold` lets time pass (a
// virtual clock advanced, say), then lifted.
[[nodiscard]] inline testing::AssertionResult longPress(const platform::View& view,
                                                        const std::function<void()>& hold) {
  drainMainLoop();
  const auto point = middleInWindow(view);
  if (auto reaches = touchReaches(view, point); !reaches) return reaches;
  auto& window = *view.window();
  window.sendTouch(platform::TouchPhase::Began, point);
  hold();
  drainMainLoop();
  window.sendTouch(platform::TouchPhase::Ended, point);
  drainMainLoop();
  return testing::AssertionSuccess();
}

// The row's cell once the table is scrolled to it, as a person would scroll; null when there
// is no such row.
inline std::shared_ptr<platform::TableViewCell> scrolledToRow(platform::TableView& table,
                                                              const platform::IndexPath& indexPath) {
  table.scrollToRowAtIndexPath(indexPath, false);
  table.layoutIfNeeded();
  return table.cellForRowAtIndexPath(indexPath);
}

// A tap on the detail button at the right end of a row, scrolled to first.
[[nodiscard]] inline testing::AssertionResult tapRowAccessory(platform::TableView& table,
                                                              const platform::IndexPath& indexPath) {
  const auto cell = scrolledToRow(table, indexPath);
  if (!cell) return testing::AssertionFailure() << "no row " << platform::describe(indexPath) << " in view";
  drainMainLoop();
  const auto frame = cell->convertRectToView(cell->bounds(), nullptr);
  const platform::Point point{frame.origin.x + frame.width() - platform::TableViewCell::accessoryWidth / 2,
                              frame.origin.y + frame.height() / 2};
  if (auto reaches = touchReaches(*cell, point); !reaches) return reaches;
  tapAt(*cell->window(), point);
  return testing::AssertionSuccess();
}

// All of the text being edited selected (Ctrl+A) and deleted, then `text` typed.
inline void replaceTypedText(platform::Window& window, std::string_view text) {
  window.sendKey(platform::KeyPress{.key = platform::Key::Character, .text = "a", .control = true});
  window.sendKey(platform::KeyPress{platform::Key::Backspace});
  type(window, text);
}

// A swipe to the left across a row, scrolled to first: it shows the row's Delete button
// where the row may be deleted.
[[nodiscard]] inline testing::AssertionResult swipeRowLeft(platform::TableView& table,
                                                           const platform::IndexPath& indexPath) {
  const auto cell = scrolledToRow(table, indexPath);
  if (!cell) return testing::AssertionFailure() << "no row " << platform::describe(indexPath) << " in view";
  return drag(*cell, {-120, 0});
}

// A tap on the Delete button that a swiped row shows.
[[nodiscard]] inline testing::AssertionResult tapDeleteButton(platform::TableView& table,
                                                              const platform::IndexPath& indexPath) {
  const auto cell = table.cellForRowAtIndexPath(indexPath);
  if (!cell) return testing::AssertionFailure() << "no row " << platform::describe(indexPath) << " in view";
  for (const auto& view : cell->subviews()) {
    const auto button = std::dynamic_pointer_cast<platform::Button>(view);
    if (button && button->currentTitle() == "Delete") return tap(*button);
  }
  return testing::AssertionFailure() << "no Delete button on row " << platform::describe(indexPath);
}

}  // namespace testsupport
