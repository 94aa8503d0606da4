/*
 * Runs the controller side of the screen system: lazy view loading, the appearance cycle, the
 * containment tree and modal presentation. Each appearance change moves a four-state cycle and
 * passes on only to children whose views sit inside this controller's view. Children are owned in
 * children_ and point back weakly through parent_. The root of that tree is the presentation
 * context, and it holds the presented_ and presenting_ links. Presenting, dismissing and child
 * swaps all hand ui_detail::transitionAppearance a closure that moves the views. Completions
 * always go to the main queue, never run inline.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cassert>

#include "platform/base/Log.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/AppearanceTransition.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Palette.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/PresentationFrame.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TypeName.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

// An empty function is dropped, so callers can pass whatever they were given.
void postCompletion(std::function<void()> completion) {
  if (completion) DispatchQueue::main().async(std::move(completion));
}

// A missing window and a hidden one both count as Hidden, so the presentation's appearance
// callbacks follow whether anything is on screen.
ui_detail::HostAppearance appearanceOf(const Window* window) {
  return !window || window->isHidden() ? ui_detail::HostAppearance::Hidden : ui_detail::HostAppearance::Shown;
}

}  // namespace

ViewController::ViewController(MakeKey /*key*/) {}

ViewController::~ViewController() = default;

// The first call runs loadView(), then viewDidLoad(), then didLoadView(), so containers add their
// bars after the subclass's setup. A view() call from inside viewDidLoad() finds view_ already set
// and does not load again.
std::shared_ptr<View> ViewController::view() {
  requireMainThread();
  if (view_) return view_;
  loadView();
  assert(view_ && "loadView() sets a view");
  viewDidLoad();
  didLoadView();
  return view_;
}

// The old view's back-link is cut before the swap, so a view never points at a controller that no
// longer holds it; the link itself is weak.
void ViewController::setView(std::shared_ptr<View> view) {
  requireMainThread();
  if (view_) view_->viewController_.reset();
  view_ = std::move(view);
  if (view_) view_->viewController_ = weak_from_this();
}

// Goes through setView() so the new view gets its back-link to this controller.
void ViewController::loadView() {
  auto view = make<View>(Screen::mainScreen().bounds());
  view->setBackgroundColor(Color::white());
  setView(std::move(view));
}

// The cycle only moves forward. From Appeared, begin(true) is ignored. From Appearing,
// begin(false) turns it into Disappearing and calls viewWillDisappear.
void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  requireMainThread();
  const auto moving = isAppearing ? AppearanceState::Appearing : AppearanceState::Disappearing;
  const auto settled = isAppearing ? AppearanceState::Appeared : AppearanceState::Disappeared;
  // Already moving, or already settled the same way: nothing happens, so no will-callback repeats.
  if (appearanceState_ == moving || appearanceState_ == settled) return;
  appearanceState_ = moving;
  appearanceAnimated_ = animated;
  if (isAppearing) {
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  // Only children whose views are inside this one's are told; a hidden child of a container keeps
  // its own state.
  for (const auto& child : showingChildren()) child->beginAppearanceTransition(isAppearing, animated);
}

// The animated flag passed to the did-callback is the one saved at the matching begin.
void ViewController::endAppearanceTransition() {
  requireMainThread();
  switch (appearanceState_) {
    case AppearanceState::Appearing:
      appearanceState_ = AppearanceState::Appeared;
      viewDidAppear(appearanceAnimated_);
      break;
    case AppearanceState::Disappearing:
      appearanceState_ = AppearanceState::Disappeared;
      viewDidDisappear(appearanceAnimated_);
      break;
    // A settled state has nothing to end, and its children are left alone too.
    case AppearanceState::Appeared:
    case AppearanceState::Disappeared:
      return;
  }
  // Every child, not only those showing now: one that began along with this controller may
  // have been swapped out since. A child with nothing to end ignores the call.
  for (const auto& child : std::vector(children_)) child->endAppearanceTransition();
}

bool ViewController::isVisible() const { return appearanceState_ == AppearanceState::Appeared; }

// Reads the children's view_ directly, so a child whose view was never loaded is not counted and
// is not loaded here. With no view of its own, the list is empty.
std::vector<std::shared_ptr<ViewController>> ViewController::showingChildren() const {
  std::vector<std::shared_ptr<ViewController>> showing;
  if (!view_) return showing;
  for (const auto& child : children_) {
    if (child->view_ && child->view_->isDescendantOfView(*view_)) showing.push_back(child);
  }
  return showing;
}

// navigationItem() creates the item if needed, so it always takes the title. A null title leaves
// an existing tab bar item's title as it was.
void ViewController::setTitle(std::optional<std::string> title) {
  requireMainThread();
  title_ = std::move(title);
  navigationItem()->setTitle(title_);
  if (tabBarItem_ && title_) tabBarItem_->setTitle(*title_);
}

std::shared_ptr<NavigationItem> ViewController::navigationItem() {
  if (!navigationItem_) {
    navigationItem_ = std::make_shared<NavigationItem>();
    navigationItem_->setTitle(title_);
  }
  return navigationItem_;
}

std::shared_ptr<TabBarItem> ViewController::tabBarItem() {
  // A null title becomes an empty tab title.
  if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_.value_or(""), nullptr, 0);
  return tabBarItem_;
}

void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) {
  requireMainThread();
  tabBarItem_ = std::move(item);
  // Only a tab bar controller that is the direct parent is told; one higher up is not.
  if (const auto tabs = std::dynamic_pointer_cast<TabBarController>(parentViewController())) {
    tabs->tabBarItemsDidChange();
  }
}

// The animated flag is not used here; overrides that animate read it themselves.
void ViewController::setEditing(bool editing, bool /*animated*/) {
  requireMainThread();
  editing_ = editing;
  updateEditButtonItem();
}

std::shared_ptr<BarButtonItem> ViewController::editButtonItem() {
  requireMainThread();
  if (!editButtonItem_) {
    // The button's action captures this controller weakly, because the controller holds the
    // button. Once the controller is gone, a tap does nothing.
    editButtonItem_ = BarButtonItem::withTitle("Edit", BarButtonItemStyle::Plain, [weakSelf = weak_from_this()] {
      if (const auto self = weakSelf.lock()) self->setEditing(!self->isEditing(), true);
    });
    updateEditButtonItem();
  }
  return editButtonItem_;
}

// Does nothing until editButtonItem() has made the item, which calls this once it is created.
void ViewController::updateEditButtonItem() {
  if (!editButtonItem_) return;
  editButtonItem_->setTitle(editing_ ? "Done" : "Edit");
  editButtonItem_->setStyle(editing_ ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain);
}

void ViewController::setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
  requireMainThread();
  toolbarItems_ = std::move(items);
  const auto navigation = navigationController();
  // Only the top controller of the nearest navigation controller refreshes the toolbar now.
  // Otherwise the items wait until it shows them.
  if (navigation && navigation->topViewController().get() == this) navigation->showToolbarItems(animated);
}

// Walks up the parent chain and returns the first match. For a controller in a tab bar controller
// inside a navigation controller, tabBarController() finds the inner one and
// navigationController() the outer one.
template <class Container>
std::shared_ptr<Container> ViewController::nearestAncestor() const {
  for (auto ancestor = parentViewController(); ancestor; ancestor = ancestor->parentViewController()) {
    if (auto container = std::dynamic_pointer_cast<Container>(ancestor)) return container;
  }
  return nullptr;
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  return nearestAncestor<NavigationController>();
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  return nearestAncestor<TabBarController>();
}

// Climbs from `controller` toward the root. Reaching this controller means `controller` is it or
// lies below it.
bool ViewController::containsController(const ViewController& controller) const {
  if (&controller == this) return true;
  for (auto ancestor = controller.parentViewController(); ancestor; ancestor = ancestor->parentViewController()) {
    if (ancestor.get() == this) return true;
  }
  return false;
}

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
  requireMainThread();
  if (!child) return;
  // Refusing this keeps the parent chain free of cycles, which the upward walks rely on to end.
  assert(!child->containsController(*this) && "a child is neither its parent nor one of the parent's ancestors");
  if (child->containsController(*this)) return;
  // Adding an existing child again is a no-op, so children_ never holds duplicates.
  if (child->parentViewController().get() == this) return;
  // The old parent lets go first, so a child always has one parent at most.
  child->removeFromParentViewController();
  children_.push_back(child);
  child->parent_ = weak_from_this();
}

void ViewController::removeFromParentViewController() {
  requireMainThread();
  const auto parent = parent_.lock();
  if (!parent) return;
  // The parent may hold the last reference.
  const auto self = shared_from_this();
  parent_.reset();
  // Compares raw pointers, so only this controller's entry goes.
  std::erase_if(parent->children_, [this](const auto& child) { return child.get() == this; });
}

// Makes the container's layout run before the appearance callbacks, so the child sees its final
// size in viewWillAppear.
void ViewController::showChildView(std::shared_ptr<ViewController> from, std::shared_ptr<ViewController> to,
                                   bool animated) {
  if (!view_) return;
  const auto container = view_;
  if (to) {
    // The child's view takes its place's size before it is told it appears, so that what it
    // lays out then fits.
    (void)to->view();
    // The container places the child's view in its slot here, before the child lays out its own
    // content.
    layoutChildViews();
    to->view()->layoutIfNeeded();
  }
  // Disappearing and Disappeared both count as Hidden: a child shown under a leaving host gets no
  // appear callbacks.
  auto host = ui_detail::HostAppearance::Hidden;
  if (appearanceState_ == AppearanceState::Appearing) host = ui_detail::HostAppearance::Appearing;
  if (appearanceState_ == AppearanceState::Appeared) host = ui_detail::HostAppearance::Shown;
  ui_detail::transitionAppearance(host, from, to, animated, [&] {
    // `from`'s view is taken out only if it is still in the container; if it has moved elsewhere,
    // it is left there.
    if (from && from->view_ && from->view_->superview() == container) from->view_->removeFromSuperview();
    // Index 0 puts the child behind the container's bars.
    if (to) container->insertSubviewAtIndex(to->view(), 0);
  });
  container->setNeedsLayout();
  container->layoutIfNeeded();
}

void ViewController::removeChildViewControllersExcept(const std::vector<std::shared_ptr<ViewController>>& kept) {
  // Works on a copy, because removeFromParentViewController() edits children_.
  for (const auto& child : std::vector(children_)) {
    if (std::find(kept.begin(), kept.end(), child) == kept.end()) child->removeFromParentViewController();
  }
}

ViewController& ViewController::presentationContext() const {
  // The const_cast lets const queries such as presentedViewController() reach the root's links.
  auto* context = const_cast<ViewController*>(this);
  while (const auto parent = context->parentViewController()) context = parent.get();
  return *context;
}

void ViewController::setModalTransitionStyle(ModalTransitionStyle style) {
  requireMainThread();
  modalTransitionStyle_ = style;
}

void ViewController::presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                                           std::function<void()> completion) {
  requireMainThread();
  // A null controller is ignored without a log entry or a completion.
  if (!controller) return;
  auto& context = presentationContext();
  const auto refuse = [&](const char* reason) {
    log("refused to present %s from %s: %s", controller->typeName().c_str(), typeName().c_str(), reason);
  };
  // The presenter may not present itself. A controller with a parent or any presentation link
  // would otherwise end up in two trees.
  if (controller->parentViewController() || controller->presentingViewController() ||
      controller->presentedViewController() || controller.get() == &context) {
    refuse("it is a child, presented or presenting, or the presenter itself");
    return;
  }
  // A context presents at most one controller at a time; stacking goes through the presented
  // controller, whose own context then presents.
  if (context.presented_) {
    refuse(("its presentation context already presents " + context.presented_->typeName()).c_str());
    return;
  }
  const auto window = context.view_ ? context.view_->window() : nullptr;
  if (!window) {
    refuse("its presentation context is not in a window");
    return;
  }

  // The links are set before the transition, so during the appearance callbacks
  // presentedViewController() and presentingViewController() already report the new pair.
  context.presented_ = controller;
  controller->presenting_ = context.weak_from_this();
  ui_detail::transitionAppearance(appearanceOf(window.get()), context.shared_from_this(), controller, animated, [&] {
    // The dimming view goes in before the presented view, so it lies underneath it.
    if (ui_detail::dimsAroundPresentedView(controller->modalPresentationStyle())) {
      controller->dimmingView_ = make<View>(window->bounds());
      controller->dimmingView_->setBackgroundColor(palette::dimming);
      window->addSubview(controller->dimmingView_);
    }
    window->addSubview(controller->view());
    // Runs after the view is in the window, since placePresentedView() needs view_->window() to
    // place it.
    controller->placePresentedView();
  });
  window->layoutIfNeeded();
  if (animated) {
    const bool fades = controller->modalTransitionStyle_ == ModalTransitionStyle::CrossDissolve;
    // The outgoing canvas is empty: the window behind stays in place while the new view comes in
    // over it.
    controller->view()->beginTransition(fades ? TransitionStyle::FadeIn : TransitionStyle::CoverFromBottom, {});
  }
  // Posted even when not animated, so the completion never runs before this call returns.
  postCompletion(std::move(completion));
}

PopoverPresentationController& ViewController::popoverPresentation() {
  if (!presentationPopover_) presentationPopover_ = std::make_shared<PopoverPresentationController>();
  return *presentationPopover_;
}

Rect ViewController::presentationFrameIn(const View& window) const {
  const Rect bounds = window.bounds();
  const auto source = presentationPopover_ ? presentationPopover_->sourceRectInWindow() : std::nullopt;
  // Without a popover source, the presentation style decides the frame. If nothing presents this
  // controller, it takes the whole window.
  if (!source) {
    const auto presenter = presenting_.lock();
    return presenter ? ui_detail::presentedFrame(modalPresentationStyle(), *presenter, bounds) : bounds;
  }
  constexpr double margin = 10;
  // Example: window 768×1024, source at (100,900) sized 40×30. The card is 320×480; below=940 and
  // 940+480 > 1014, so above=410 is used. x clamps from -40 up to 10, giving (10,410,320,480).
  const double width = std::min(popoverContentSize.width, bounds.width() - 2 * margin);
  const double height = std::min(popoverContentSize.height, bounds.height() - 2 * margin);
  const double below = source->origin.y + source->height() + margin;
  const double above = source->origin.y - margin - height;
  // When neither side fits, max pins the card to the top margin, where it may cover the source.
  const double y = below + height <= bounds.height() - margin ? below : std::max(margin, above);
  const double x = std::clamp(source->origin.x + source->width() / 2 - width / 2, margin,
                              std::max(margin, bounds.width() - margin - width));
  return Rect::make(x, y, width, height);
}

bool ViewController::performEscape() {
  // Only a popover that is actually presented acts; anything else returns false so Escape can go
  // elsewhere.
  if (!isPresentedAsPopover() || !presentingViewController()) return false;
  dismissViewControllerAnimated(true);
  return true;
}

void ViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
  requireMainThread();
  auto& context = presentationContext();
  if (!context.presented_) {
    // A context that presents nothing may itself be presented; its presenter then dismisses it,
    // together with anything above it.
    if (const auto presenter = context.presenting_.lock()) {
      presenter->dismissViewControllerAnimated(animated, std::move(completion));
      return;
    }
    postCompletion(std::move(completion));
    return;
  }

  // What the context presented, and what that presented in turn; the front one last.
  std::vector<std::shared_ptr<ViewController>> presentedStack;
  // Follows presented_ links upward. If A presents B and B presents C, the stack is [B, C] and C
  // is the front.
  for (auto presented = context.presented_; presented; presented = presented->presented_) {
    presentedStack.push_back(presented);
  }
  const auto window = context.view_ ? context.view_->window() : nullptr;
  // What shows now, for the uncovered screen to show leaving.
  Canvas outgoing;
  const auto& front = presentedStack.back();
  // The leaving picture needs both views and a window; otherwise the dismissal happens without it.
  const bool sinks = animated && window && front->view_ && context.view_;
  if (sinks) {
    // Where it shows over the context's view, a sheet being smaller.
    outgoing.setOrigin(front->view_->convertPointToView(Point{}, context.view_.get()));
    front->view_->drawHierarchy(outgoing);
  }
  // Only the front one is seen leaving; those under it disappeared when it covered them.
  ui_detail::transitionAppearance(appearanceOf(window.get()), presentedStack.back(), context.shared_from_this(),
                                  animated, [&] {
                                    // Every view in the stack and its dimming view go together,
                                    // not just the front one.
                                    for (const auto& presented : presentedStack) {
                                      if (presented->view_) presented->view_->removeFromSuperview();
                                      if (presented->dimmingView_) presented->dimmingView_->removeFromSuperview();
                                      presented->dimmingView_.reset();
                                    }
                                  });
  if (sinks) {
    const bool fades = front->modalTransitionStyle_ == ModalTransitionStyle::CrossDissolve;
    // The transition runs on the context's view, which is staying, with the picture of the view
    // that left.
    context.view_->beginTransition(fades ? TransitionStyle::FadeOut : TransitionStyle::UncoverToBottom,
                                   std::move(outgoing));
  }
  // Every link in the stack is cut, so no dismissed controller still holds or points back to
  // another.
  context.presented_.reset();
  for (const auto& presented : presentedStack) {
    presented->presented_.reset();
    presented->presenting_.reset();
  }
  postCompletion(std::move(completion));
}

void ViewController::placePresentedView() {
  const auto presenter = presenting_.lock();
  const auto window = view_ ? view_->window() : nullptr;
  if (!presenter || !window) return;
  // The dimming view is resized along with the presented view, so both follow a change in the
  // window's size.
  view_->setFrame(presentationFrameIn(*window));
  if (dimmingView_) dimmingView_->setFrame(window->bounds());
}

std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  // Read through the context, so a child reports what its outermost ancestor presents or is
  // presented by.
  return presentationContext().presented_;
}

std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  return presentationContext().presenting_.lock();
}

// typeid on *this gives the dynamic type, since the class is polymorphic.
std::string ViewController::typeName() const { return ui_detail::unqualifiedTypeName(typeid(*this)); }

}  // namespace platform
