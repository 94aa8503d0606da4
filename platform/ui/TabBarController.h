#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

class TabBar;
class TabBarController;

// Told of a person's taps on a tab bar; every method may be left as it is.
class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  // False keeps the current tab.
  virtual bool shouldSelectViewController(TabBarController& /*tabBarController*/,
                                          ViewController& /*viewController*/) {
    return true;
  }
  virtual void didSelectViewController(TabBarController& /*tabBarController*/,
                                       ViewController& /*viewController*/) {}
};

// Tabs of view controllers: the selected one's view fills the area above a tab bar with one
// button per controller's tab bar item. The buttons follow the controllers and their items.
// Selecting swaps the views, with appearance callbacks while the tab bar controller shows.
// Made with make<TabBarController>(). The delegate is weak: one that is gone is neither
// asked nor told. Main thread only.
class TabBarController : public ViewController {
 public:
  static constexpr double tabBarHeight = 49;

  explicit TabBarController(MakeKey key);

  // Selects the first controller; controllers no longer in the list leave this parent.
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  [[nodiscard]] const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
    return viewControllers_;
  }
  // 0 when there are no controllers.
  [[nodiscard]] std::size_t selectedIndex() const { return selectedIndex_; }
  // What a program does: the delegate is neither asked nor told. An index past the
  // controllers is ignored. A search active over the tab being left ends.
  void setSelectedIndex(std::size_t index);
  // Null when there are no controllers.
  [[nodiscard]] std::shared_ptr<ViewController> selectedViewController() const;

  [[nodiscard]] std::weak_ptr<TabBarControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate);

  [[nodiscard]] std::shared_ptr<TabBar> tabBar() const { return tabBar_; }

  // What a person's tap on tab `index` does: asks the delegate, selects, tells the delegate.
  // A tap on the tab already selected takes a navigation controller back to its root.
  void tapTabBarItemAtIndex(std::size_t index);

 private:
  friend class ViewController;  // tells of a new tab bar item

  void tabBarItemsDidChange();
  void showSelectedViewController(std::shared_ptr<ViewController> formerSelected);
  void didLoadView() override;
  void layoutChildViews() override;

  std::vector<std::shared_ptr<ViewController>> viewControllers_;
  std::size_t selectedIndex_ = 0;
  std::weak_ptr<TabBarControllerDelegate> delegate_;
  std::shared_ptr<TabBar> tabBar_;
};

}  // namespace platform
