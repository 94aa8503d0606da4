#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Make.h"

namespace platform {

class BarButtonItem;
class NavigationController;
class NavigationItem;
class PopoverPresentationController;
class TabBarController;
class TabBarItem;
class View;

// How a presented controller covers its presenter: the whole screen, a centred sheet (on a
// pad), or the presenting controller's own area.
enum class ModalPresentationStyle { FullScreen, FormSheet, CurrentContext };

// The controller of one screen. It loads its view on first use, is told when the view
// appears and disappears, may contain child controllers and may present another controller
// modally over the window. Made with make<ViewController>(). A parent owns its children, a
// presenter what it presents and a window its root controller; every way back is weak.
// Main thread only.
//
// Appearance runs one cycle, disappeared → appearing → appeared → disappearing, so no
// callback repeats: a begin or end that would not move the cycle on is ignored. A controller
// passes its appearance on to the children whose views are inside its own (the child that
// shows, for the containers).
//
// Presentation belongs to the outermost controller of a containment tree, its presentation
// context: a child asked to present or dismiss does so through that context, and reports
// what the context presents or is presented by.
class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  explicit ViewController(MakeKey key);
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // Made on first use: loadView(), then viewDidLoad().
  [[nodiscard]] std::shared_ptr<View> view();
  [[nodiscard]] bool isViewLoaded() const { return view_ != nullptr; }
  // What a loadView() override calls with the view it made.
  void setView(std::shared_ptr<View> view);

  // Default: a view of the screen's size with a white background.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void didReceiveMemoryWarning() {}
  // After each layout pass over this controller's view, once its subviews are placed.
  virtual void viewDidLayoutSubviews() {}

  // Moves the appearance cycle on: windows, containers and presentations call these
  // around a change of what shows.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  // Between viewDidAppear() and viewWillDisappear().
  [[nodiscard]] bool isVisible() const;

  [[nodiscard]] const std::optional<std::string>& title() const { return title_; }
  // Also titles the navigation item, and the tab bar item once there is one.
  void setTitle(std::optional<std::string> title);
  // Made on first use, with the title.
  [[nodiscard]] std::shared_ptr<NavigationItem> navigationItem();
  // Made on first use: the title, no image, tag 0.
  [[nodiscard]] std::shared_ptr<TabBarItem> tabBarItem();
  // The tab bar controller holding this controller shows the new item at once.
  void setTabBarItem(std::shared_ptr<TabBarItem> item);

  // Whether the screen lets the person change its content (delete rows, say).
  [[nodiscard]] bool isEditing() const { return editing_; }
  // Overrides call this first; it retitles the edit button item.
  virtual void setEditing(bool editing, bool animated);
  // The standard Edit/Done item, made on first use: titled "Edit" in the plain style, or
  // "Done" in the done style while editing; a tap switches editing, animated.
  [[nodiscard]] std::shared_ptr<BarButtonItem> editButtonItem();
  // What the navigation controller's toolbar shows while this controller is on top.
  [[nodiscard]] const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return toolbarItems_; }
  void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated);

  [[nodiscard]] std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
  // The nearest ancestor of that kind, or null.
  [[nodiscard]] std::shared_ptr<NavigationController> navigationController() const;
  [[nodiscard]] std::shared_ptr<TabBarController> tabBarController() const;
  [[nodiscard]] const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
    return children_;
  }
  // Moves `child` from any former parent. The child's view is the caller's to place.
  // Adding this controller or one of its ancestors asserts and does nothing.
  void addChildViewController(std::shared_ptr<ViewController> child);
  // Leaves the view where it is.
  void removeFromParentViewController();

  // How this controller's view comes in when presented, and leaves when dismissed, animated:
  // rising from the bottom (the default) or fading in.
  enum class ModalTransitionStyle { CoverVertical, CrossDissolve };
  [[nodiscard]] ModalTransitionStyle modalTransitionStyle() const { return modalTransitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style);

  // Covers the window with `controller`'s view, on top of everything in it (animated, as its
  // modal transition style shows it), where its presentation style puts it: the window, a
  // pad's form sheet over the dimmed window, or this presentation context's own area; this
  // side disappears and the presented side appears. `completion` is posted to the main queue,
  // never run inline. Refused (logged, no completion) when the presentation context is not
  // in a window or already presents, or when `controller` has a parent, a presenter or a
  // presented controller of its own.
  void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion = {});
  // On a presenter: dismisses what it presented, with whatever that presented in turn (the
  // front one drawn leaving, when animated). On a presented controller: asks its presenter to
  // dismiss it. `completion` is posted to the
  // main queue, even when there was nothing to dismiss.
  virtual void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
  [[nodiscard]] std::shared_ptr<ViewController> presentedViewController() const;
  [[nodiscard]] std::shared_ptr<ViewController> presentingViewController() const;
  // How this controller asks to be presented; the whole screen unless a subclass says.
  [[nodiscard]] virtual ModalPresentationStyle modalPresentationStyle() const { return ModalPresentationStyle::FullScreen; }
  // Asks for this controller to be presented as a popover: a card of popoverContentSize
  // beside the source rectangle, below it when there is room, else above, inside the
  // window. Made by the first call, to be pointed at its source before presenting.
  [[nodiscard]] PopoverPresentationController& popoverPresentation();
  [[nodiscard]] bool isPresentedAsPopover() const { return presentationPopover_ != nullptr; }
  static constexpr Size popoverContentSize{320, 480};
  // Where this controller's view goes when presented in `window`: a popover's card, else
  // where its presentation style puts it.
  [[nodiscard]] virtual Rect presentationFrameIn(const View& window) const;
  // The keyboard's way out, Escape, pressed while this controller is presented in front of
  // everything: whether it did something. By default a popover is dismissed (as a tap
  // outside it would), and nothing else happens.
  virtual bool performEscape();

  // The dynamic class name without namespaces: "ViewController", "KLBrowserController".
  [[nodiscard]] std::string typeName() const;

 protected:
  // For containers: gives `to`'s view its size, then puts it behind everything else in this
  // controller's view in place of `from`'s (either may be null), with appearance callbacks
  // as this controller shows, then lays the view out. Does nothing before this controller's view is loaded.
  void showChildView(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to, bool animated);
  // For containers: removes every child not in `kept`.
  void removeChildViewControllersExcept(const std::vector<std::shared_ptr<ViewController>>& kept);

 private:
  friend class View;    // runs layoutChildViews()
  friend class Window;  // places presented views

  enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

  // Containers put their bars and the showing child's view into the view just loaded;
  // runs after viewDidLoad().
  virtual void didLoadView() {}
  // Containers place their bars and the showing child's view; runs in each layout pass
  // that lays out this controller's view.
  virtual void layoutChildViews() {}

  // The children whose views are inside this controller's view.
  [[nodiscard]] std::vector<std::shared_ptr<ViewController>> showingChildren() const;
  void updateEditButtonItem();
  // Puts this presented controller's view, and the dimming around it, where its presentation
  // style says in its window; nothing when not presented in a window.
  void placePresentedView();
  // The outermost controller of this one's containment tree.
  [[nodiscard]] ViewController& presentationContext() const;
  // Whether `controller` is this one or one of its descendants.
  [[nodiscard]] bool containsController(const ViewController& controller) const;
  template <class Container>
  [[nodiscard]] std::shared_ptr<Container> nearestAncestor() const;

  std::shared_ptr<View> view_;
  std::optional<std::string> title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  std::shared_ptr<BarButtonItem> editButtonItem_;
  std::vector<std::shared_ptr<BarButtonItem>> toolbarItems_;
  bool editing_ = false;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  // Behind a form sheet, dimming the window while it is presented.
  std::shared_ptr<View> dimmingView_;
  AppearanceState appearanceState_ = AppearanceState::Disappeared;
  bool appearanceAnimated_ = false;
  ModalTransitionStyle modalTransitionStyle_ = ModalTransitionStyle::CoverVertical;
  std::shared_ptr<PopoverPresentationController> presentationPopover_;
};

}  // namespace platform
