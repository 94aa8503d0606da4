#pragma once

#include <memory>
#include <type_traits>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

class BarButtonItem;

class NavigationBar;
class Toolbar;

// A stack of view controllers: the top one's view fills the area below a navigation bar that
// shows the top controller's navigation item (the bar rests below the status bar when the
// controller's view begins at the window's top), and above the toolbar, when that shows, which
// holds the top controller's toolbar items. Push and pop are synchronous: the new top is in
// place at once, and when animated its view shows it sliding in or out (a view transition);
// while the navigation controller shows, they swap the views with appearance callbacks.
// Made with make<NavigationController>() or makeWithRootViewController(). Main
// thread only.
class NavigationController : public ViewController {
 public:
  static constexpr double navigationBarHeight = 44;
  static constexpr double toolbarHeight = 44;

  explicit NavigationController(MakeKey key);

  template <class T = NavigationController>
  [[nodiscard]] static std::shared_ptr<T> makeWithRootViewController(std::shared_ptr<ViewController> root) {
    static_assert(std::is_base_of_v<NavigationController, T>, "makes navigation controllers");
    auto controller = make<T>();
    controller->setViewControllers({std::move(root)}, false);
    return controller;
  }

  // Bottom (the root) to top.
  [[nodiscard]] const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
    return viewControllers_;
  }
  // Controllers that leave the stack leave this parent too; an empty stack shows nothing.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  // A controller already in the stack asserts and is not pushed again.
  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // The controller popped; null, and nothing happens, when only the root is left.
  std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);
  void popToRootViewControllerAnimated(bool animated);

  [[nodiscard]] std::shared_ptr<ViewController> topViewController() const;
  // What is presented, if anything is; else the top controller.
  [[nodiscard]] std::shared_ptr<ViewController> visibleViewController() const;
  // Presented as its root asks to be: a stack made round one screen to present it shows
  // where that screen would.
  [[nodiscard]] ModalPresentationStyle modalPresentationStyle() const override;
  [[nodiscard]] std::shared_ptr<NavigationBar> navigationBar() const { return navigationBar_; }
  [[nodiscard]] std::shared_ptr<Toolbar> toolbar() const { return toolbar_; }
  // Hidden until shown.
  [[nodiscard]] bool isToolbarHidden() const;
  void setToolbarHidden(bool hidden, bool animated);

  // Whether the bars hide on a swipe, while the keyboard shows and when the height is
  // compact. Kept for the screens that set them; the bars here do not hide by themselves.
  [[nodiscard]] bool hidesBarsOnSwipe() const { return hidesBarsOnSwipe_; }
  void setHidesBarsOnSwipe(bool hides) { hidesBarsOnSwipe_ = hides; }
  [[nodiscard]] bool hidesBarsWhenKeyboardAppears() const { return hidesBarsWhenKeyboardAppears_; }
  void setHidesBarsWhenKeyboardAppears(bool hides) { hidesBarsWhenKeyboardAppears_ = hides; }
  [[nodiscard]] bool hidesBarsWhenVerticallyCompact() const { return hidesBarsWhenVerticallyCompact_; }
  void setHidesBarsWhenVerticallyCompact(bool hides) { hidesBarsWhenVerticallyCompact_ = hides; }

 private:
  friend class ViewController;  // tells of new toolbar items

  // The toolbar takes the top controller's items.
  void showToolbarItems(bool animated);
  void didLoadView() override;
  void layoutChildViews() override;
  // The item that pops the top controller; null with one controller or none.
  [[nodiscard]] std::shared_ptr<BarButtonItem> backItem();
  // Shows the top controller (its title in the bar, its view) in place of `formerTop`.
  void showTopViewController(std::shared_ptr<ViewController> formerTop, bool animated);

  std::vector<std::shared_ptr<ViewController>> viewControllers_;
  std::shared_ptr<NavigationBar> navigationBar_;
  std::shared_ptr<Toolbar> toolbar_;
  bool hidesBarsOnSwipe_ = false;
  bool hidesBarsWhenKeyboardAppears_ = false;
  bool hidesBarsWhenVerticallyCompact_ = false;
};

}  // namespace platform
