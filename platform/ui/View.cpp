/*
 * Keeps the view tree: subviews are owned in back-to-front order, and each keeps a weak pointer up
 * to its superview. Adding, moving or removing a view drops the constraints its ancestors keep on
 * the moved subtree, and tells the subtree when its window changes. Coordinates are converted by
 * adding up, from a view to the outermost one, where each superview places its subview, shifted
 * back by boundsOrigin(). Drawing walks subviews back to front, hit testing front to back, and
 * layout outermost first. setFrame() and setAlpha() report the old and new value to the animation
 * recorder before storing, so an animateWithDuration() block can capture both.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/base/Clock.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ConstraintSolver.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Touch.h"
#include "platform/ui/TypeName.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

View::View(MakeKey /*key*/, Rect frame) : frame_(frame), layer_(make<Layer>()) {}

View::~View() = default;

void View::setFrame(Rect frame) {
  requireMainThread();
  // Outside an animation's changes block this records nothing; inside it, the old and new frames
  // are kept so the animation can rewind and replay them.
  ui_detail::noteAnimatedFrame(*this, frame_, frame);
  // Both are taken before frame_ changes. A frame that grows around its middle, from {0, 0, 100,
  // 100} to {-25, -25, 150, 150}, asks for layout but keeps the center (50, 50), so no "center"
  // observer is told.
  const bool resized = frame.size != frame_.size;
  const Point formerCenter = center();
  frame_ = frame;
  if (resized) setNeedsLayout();
  if (center() != formerCenter) notifyObservers("center");
}

Point View::center() const {
  return Point{frame_.origin.x + frame_.size.width / 2, frame_.origin.y + frame_.size.height / 2};
}

void View::setCenter(Point center) {
  // The size is kept: a center of (50, 50) with size 100×40 gives the origin (0, 30).
  setFrame(Rect{Point{center.x - frame_.size.width / 2, center.y - frame_.size.height / 2}, frame_.size});
}

Subscription View::addObserver(std::string key, KeyObserver observer) {
  requireMainThread();
  // std::function has no equality, so the shared_ptr's identity is what lets the subscription find
  // its own entry, even among observers of the same key.
  auto held = std::make_shared<KeyObserver>(std::move(observer));
  keyObservations_.push_back(KeyObservation{std::move(key), held});
  // Weak captures keep the subscription from holding the view or the observer alive. Once either
  // is gone, the callback does nothing.
  return Subscription([weakSelf = weak_from_this(), weakObserver = std::weak_ptr<KeyObserver>(held)] {
    const auto self = weakSelf.lock();
    const auto observer = weakObserver.lock();
    if (!self || !observer) return;
    std::erase_if(self->keyObservations_, [&](const KeyObservation& entry) { return entry.observer == observer; });
  });
}

void View::notifyObservers(const std::string& key) {
  // Iterates a copy, because an observer may add or cancel observations, or set the key again and
  // re-enter this loop. Any of these would invalidate iterators into keyObservations_.
  for (const auto& [observedKey, observer] : std::vector(keyObservations_)) {
    if (observedKey == key) (*observer)(*this, key);
  }
}

void View::addSubview(std::shared_ptr<View> view) {
  // Appending at the end puts the view frontmost. If it is already a subview here, it is detached
  // first and the index is then clamped to the shorter list.
  adoptSubview(std::move(view), subviews_.size());
}

void View::insertSubviewAtIndex(std::shared_ptr<View> view, std::size_t index) {
  adoptSubview(std::move(view), index);
}

void View::adoptSubview(std::shared_ptr<View> view, std::size_t index) {
  requireMainThread();
  if (!view) return;
  assert(!isDescendantOfView(*view) && "a view is added neither to itself nor inside itself");
  // With assertions compiled out, the assert above does nothing, so this guard still refuses the
  // move.
  if (isDescendantOfView(*view)) return;

  // Taken before the move, because window() walks up the superview chain, which the move changes.
  const auto formerWindow = view->window();
  // A reorder within the same superview keeps its constraints; only a change of superview drops
  // them.
  if (view->superview().get() != this) view->deactivateConstraintsKeptByAncestors();
  view->detachFromSuperview();
  // Clamped after the detach: with [a, b, c], re-inserting c at 3 leaves [a, b] and index 2, so c
  // goes back last.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  view->superview_ = weak_from_this();
  setNeedsLayout();
  // A move within the same window sends no didMoveToWindow().
  if (formerWindow != view->window()) view->windowDidChange(formerWindow);
}

void View::removeFromSuperview() {
  requireMainThread();
  if (superview_.expired()) return;
  // The superview may hold the last reference.
  const auto self = shared_from_this();
  const auto formerWindow = window();
  // Must come before the detach, since it finds the ancestors through superview().
  deactivateConstraintsKeptByAncestors();
  detachFromSuperview();
  // A view that was in no window still has none, so nothing is told.
  if (formerWindow) windowDidChange(formerWindow);
}

void View::deactivateConstraintsKeptByAncestors() {
  // A constraint ties the subtree when either of its items is a view at or inside this one; an
  // empty item ties nothing.
  const auto tiesThisSubtree = [this](const std::optional<LayoutItem>& item) {
    if (!item) return false;
    const auto view = item->view();
    return view && view->isDescendantOfView(*this);
  };
  // Every ancestor up to the root is searched, not only the superview.
  for (auto ancestor = superview(); ancestor; ancestor = ancestor->superview()) {
    std::erase_if(ancestor->constraints_, [&](const std::shared_ptr<LayoutConstraint>& constraint) {
      if (!tiesThisSubtree(constraint->firstItem()) && !tiesThisSubtree(constraint->secondItem())) return false;
      // The holder is cleared along with the erase, so the constraint is no longer kept by any
      // view.
      constraint->holder_.reset();
      return true;
    });
  }
}

void View::detachFromSuperview() {
  const auto superview = superview_.lock();
  if (!superview) return;
  std::erase_if(superview->subviews_, [this](const auto& subview) { return subview.get() == this; });
  superview_.reset();
}

bool View::isDescendantOfView(const View& view) const {
  // A view counts as inside itself, which is what stops adoptSubview() from adding a view to
  // itself.
  if (this == &view) return true;
  for (auto ancestor = superview(); ancestor; ancestor = ancestor->superview()) {
    if (ancestor.get() == &view) return true;
  }
  return false;
}

Point View::placeOfSubview(const View& subview) const {
  // A scroll view whose boundsOrigin() is (0, 200) shows a subview framed at y = 250 at y = 50.
  const Point shift = boundsOrigin();
  return Point{subview.frame_.origin.x - shift.x, subview.frame_.origin.y - shift.y};
}

Point View::originInWindow() const {
  Point origin;
  // Sums each view's place in its superview, starting from this view. With a window holding A at
  // (10, 20) whose boundsOrigin() is (0, 100), and A holding B at (5, 5), B's origin is (10 + 5,
  // 20 + 5 − 100) = (15, −75). A view not owned by a shared_ptr gets (0, 0).
  for (auto view = weak_from_this().lock(); view; view = view->superview()) {
    // The outermost view's frame places it on the screen, not in its own coordinates.
    const auto superview = view->superview();
    if (!superview) break;
    const Point place = superview->placeOfSubview(*view);
    origin.x += place.x;
    origin.y += place.y;
  }
  return origin;
}

Point View::convertPointToView(Point point, const View* view) const {
  // Both views go through window coordinates. From an origin at (15, 25) to one at (10, 20), the
  // point (1, 1) becomes (6, 6). Transforms play no part.
  const Point from = originInWindow();
  const Point to = view ? view->originInWindow() : Point{};
  return Point{point.x + from.x - to.x, point.y + from.y - to.y};
}

Point View::convertPointFromView(Point point, const View* view) const {
  const Point from = view ? view->originInWindow() : Point{};
  const Point to = originInWindow();
  return Point{point.x + from.x - to.x, point.y + from.y - to.y};
}

Rect View::convertRectToView(Rect rect, const View* view) const {
  // Conversion only translates, so the size carries over unchanged.
  return Rect{convertPointToView(rect.origin, view), rect.size};
}

void View::draw(Canvas& canvas) const {
  // A fully transparent background is not painted at all.
  if (backgroundColor_ && backgroundColor_->alpha > 0) canvas.fill(bounds(), *backgroundColor_);
}

void View::drawHierarchy(Canvas& canvas) const {
  // A hidden or transparent view returns before its subviews and any transition are looked at.
  if (hidden_ || alpha_ <= 0) return;
  const bool fades = alpha_ < 1;
  // The opacity and rotation scopes nest and are closed in reverse order below. The rotation turns
  // about the centre of the bounds.
  if (fades) canvas.beginOpacity(alpha_);
  const bool turns = !transform_.isIdentity();
  if (turns) canvas.beginRotation(transform_.rotation, Point{bounds().width() / 2, bounds().height() / 2});
  // transition_ is mutable, so a transition that has run its course can be dropped here, during a
  // const draw.
  if (transition_ && clock::monotonicNow() >= transition_->start + ViewTransition::duration) transition_.reset();
  if (transition_) {
    drawInTransition(canvas, *transition_);
  } else {
    drawSelfAndSubviews(canvas);
  }
  if (turns) canvas.end();
  if (fades) canvas.end();
}

void View::drawSelfAndSubviews(Canvas& canvas) const {
  draw(canvas);
  // The view's own layer is what draw() painted; layers added to it paint over that.
  for (const auto& sublayer : layer_->sublayers()) sublayer->drawInBounds(canvas, bounds());
  if (clipsToBounds_) canvas.beginClip(bounds());
  // setOrigin() is absolute, so the saved origin is the base for each subview and is restored
  // after them.
  const Point origin = canvas.origin();
  for (const auto& subview : subviews_) {
    const Point place = placeOfSubview(*subview);
    canvas.setOrigin(Point{origin.x + place.x, origin.y + place.y});
    subview->drawHierarchy(canvas);
  }
  canvas.setOrigin(origin);
  // Closes the clip opened above, after the origin is back in place.
  if (clipsToBounds_) canvas.end();
}

void View::drawInTransition(Canvas& canvas, const ViewTransition& transition) const {
  // Keeps frames coming until the transition expires and is dropped in drawHierarchy().
  canvas.requestNextFrame();
  // Eased out: quick at first, settling gently.
  const double linear = std::clamp((clock::monotonicNow() - transition.start) / ViewTransition::duration, 0.0, 1.0);
  // Cubic ease-out: halfway in time (0.5) gives 1 − 0.5³ = 0.875 of the way.
  const double progress = 1 - std::pow(1 - linear, 3);
  const double width = bounds().width();
  const double height = bounds().height();
  Point self;
  Point outgoing;
  bool outgoingOnTop = false;
  double selfOpacity = 1;
  double outgoingOpacity = 1;
  switch (transition.style) {
    case TransitionStyle::PushFromRight:
      // With a width of 300 at progress 0.875, this view sits at x = 37.5 and the outgoing picture
      // at x = −87.5.
      self = Point{width * (1 - progress), 0};
      outgoing = Point{-width / 3 * progress, 0};
      break;
    case TransitionStyle::PopToRight:
      // Mirrors the push: this view comes back from a third of a width to the left, while the
      // outgoing picture slides off to the right on top.
      self = Point{-width / 3 * (1 - progress), 0};
      outgoing = Point{width * progress, 0};
      outgoingOnTop = true;
      break;
    case TransitionStyle::CoverFromBottom:
      self = Point{0, height * (1 - progress)};
      break;
    case TransitionStyle::UncoverToBottom:
      outgoing = Point{0, height * progress};
      outgoingOnTop = true;
      break;
    case TransitionStyle::FadeIn:
      selfOpacity = progress;
      break;
    case TransitionStyle::FadeOut:
      outgoingOpacity = 1 - progress;
      outgoingOnTop = true;
      break;
  }
  // An opacity scope is opened only below 1, so the fully visible side adds no canvas layer.
  const auto drawFaded = [&canvas](double opacity, const auto& drawing) {
    if (opacity < 1) canvas.beginOpacity(opacity);
    drawing();
    if (opacity < 1) canvas.end();
  };
  const Point origin = canvas.origin();
  const auto drawOutgoing = [&] { drawFaded(outgoingOpacity, [&] { canvas.draw(transition.outgoing, outgoing); }); };
  // The clip keeps the pictures that slide in and out from painting outside the bounds.
  // outgoingOnTop decides whether the outgoing picture is painted under or over this view.
  canvas.beginClip(bounds());
  if (!outgoingOnTop) drawOutgoing();
  canvas.setOrigin(Point{origin.x + self.x, origin.y + self.y});
  drawFaded(selfOpacity, [&] { drawSelfAndSubviews(canvas); });
  canvas.setOrigin(origin);
  if (outgoingOnTop) drawOutgoing();
  canvas.end();
}

void View::beginTransition(TransitionStyle style, Canvas outgoing) {
  requireMainThread();
  // Replaces any transition under way; the timing starts over from now.
  transition_ = ViewTransition{style, std::move(outgoing), clock::monotonicNow()};
}

bool View::pointInside(Point point) const {
  // The bounds, with the right and bottom edges left out: with a width of 100, x = 100 is outside.
  return point.x >= 0 && point.y >= 0 && point.x < frame_.size.width && point.y < frame_.size.height;
}

std::shared_ptr<View> View::hitTest(Point point) {
  // Nearly transparent views let touches through, as the platform's do.
  if (hidden_ || alpha_ < 0.01 || !pointInside(point)) return nullptr;
  // Front to back: the last subview is asked first, with the point moved into its own coordinates.
  for (auto subview = subviews_.rbegin(); subview != subviews_.rend(); ++subview) {
    const Point place = placeOfSubview(**subview);
    if (auto hit = (*subview)->hitTest(Point{point.x - place.x, point.y - place.y})) return hit;
  }
  return shared_from_this();
}

void View::touchesBegan(const Touch& touch) {
  // A view with no superview drops the touch.
  if (const auto next = superview()) next->touchesBegan(touch);
}

void View::touchesMoved(const Touch& touch) {
  if (const auto next = superview()) next->touchesMoved(touch);
}

void View::touchesEnded(const Touch& touch) {
  if (const auto next = superview()) next->touchesEnded(touch);
}

void View::touchesCancelled(const Touch& touch) {
  if (const auto next = superview()) next->touchesCancelled(touch);
}

void View::setTag(int tag) {
  requireMainThread();
  tag_ = tag;
}

std::shared_ptr<View> View::viewWithTag(int tag) {
  // This view is checked before any descendant. Since tags start at 0, viewWithTag(0) returns this
  // view unless its tag was changed.
  if (tag_ == tag) return shared_from_this();
  for (const auto& subview : subviews_) {
    if (auto found = subview->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void View::setHidden(bool hidden) {
  requireMainThread();
  hidden_ = hidden;
  // Observers are told on every set, even when the value is the same.
  notifyObservers("hidden");
}

void View::setTransform(AffineTransform transform) {
  requireMainThread();
  transform_ = transform;
}

void View::setAlpha(double alpha) {
  requireMainThread();
  // Clamped before it is recorded, so setAlpha(1.5) animates toward 1.
  const double clamped = std::clamp(alpha, 0.0, 1.0);
  ui_detail::noteAnimatedAlpha(*this, alpha_, clamped);
  alpha_ = clamped;
  notifyObservers("alpha");
}

void View::setClipsToBounds(bool clips) {
  requireMainThread();
  clipsToBounds_ = clips;
}

void View::setBackgroundColor(std::optional<Color> color) {
  requireMainThread();
  backgroundColor_ = color;
}

Color View::tintColor() const {
  if (tintColor_) return *tintColor_;
  for (auto ancestor = superview(); ancestor; ancestor = ancestor->superview()) {
    if (ancestor->tintColor_) return *ancestor->tintColor_;
  }
  return systemTintColor();
}

void View::setTintColor(std::optional<Color> color) {
  requireMainThread();
  tintColor_ = color;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer) {
  requireMainThread();
  if (!recognizer) return;
  // Detaching from the former view clears the recognizer's view_ before it is set to this one.
  if (const auto former = recognizer->view(); former && former.get() != this) {
    former->removeGestureRecognizer(recognizer);
  }
  // Adding the same recognizer to the same view again changes nothing.
  if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) != gestureRecognizers_.end()) {
    return;
  }
  recognizer->view_ = weak_from_this();
  gestureRecognizers_.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  requireMainThread();
  if (!recognizer || recognizer->view().get() != this) return;
  recognizer->view_.reset();
  std::erase(gestureRecognizers_, recognizer);
}

std::shared_ptr<Window> View::window() const {
  for (std::shared_ptr<const View> view = weak_from_this().lock(); view; view = view->superview()) {
    // The chain is walked as const; the cast hands back the mutable window that the caller needs.
    if (auto window = std::dynamic_pointer_cast<const Window>(view)) return std::const_pointer_cast<Window>(window);
  }
  return nullptr;
}

std::shared_ptr<ViewController> View::owningViewController() const {
  for (std::shared_ptr<const View> view = weak_from_this().lock(); view; view = view->superview()) {
    if (auto controller = view->viewController_.lock()) return controller;
  }
  return nullptr;
}

void View::windowDidChange(const std::shared_ptr<Window>& formerWindow) {
  // The former window's responder is cleared here directly: resignFirstResponder() would look at
  // the new window.
  if (formerWindow && formerWindow->firstResponder_.lock().get() == this) {
    formerWindow->firstResponder_.reset();
    didResignFirstResponder();
  }
  didMoveToWindow();
  // Copied: didMoveToWindow() may change the subviews. A window inside keeps its own views.
  for (const auto& subview : std::vector(subviews_)) {
    // A nested window is its own window(), so its subtree did not change windows and is not told.
    if (!dynamic_cast<const Window*>(subview.get())) subview->windowDidChange(formerWindow);
  }
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
  requireMainThread();
  if (translates == translatesAutoresizingMask_) return;
  translatesAutoresizingMask_ = translates;
  // The superview is marked, because its layout pass is what places this view.
  if (const auto superview = this->superview()) superview->setNeedsLayout();
}

EdgeInsets View::safeAreaInsets() const { return ui_detail::safeAreaInsets(*this); }

void View::setNeedsLayout() {
  requireMainThread();
  needsLayout_ = true;
  // Without a window only the flag is set; the next layoutIfNeeded() that reaches this view lays
  // it out.
  if (auto window = this->window()) window->scheduleLayoutPass();
}

void View::layoutIfNeeded() {
  requireMainThread();
  if (needsLayout_) {
    // Cleared before layoutSubviews(), so that a setNeedsLayout() made from inside it stays marked
    // for a later pass instead of being wiped out.
    needsLayout_ = false;
    layoutSubviews();
    // A container controller places its bars and its child's view in its own view.
    const auto controller = viewController_.lock();
    if (controller) controller->layoutChildViews();
    ui_detail::placeConstrainedSubviews(*this);
    if (controller) controller->viewDidLayoutSubviews();
  }
  // Subviews come after this view, so layout runs outermost first. They are visited even when this
  // view was not marked. The list is copied because layout may add or remove subviews.
  for (const auto& subview : std::vector(subviews_)) subview->layoutIfNeeded();
}

bool View::becomeFirstResponder() {
  requireMainThread();
  if (!canBecomeFirstResponder()) return false;
  const auto window = this->window();
  if (!window) return false;
  const auto former = window->firstResponder();
  // Already first responder: succeeds without calling any callback again.
  if (former.get() == this) return true;
  if (former && !former->resignFirstResponder()) return false;
  // Set before the callback, so isFirstResponder() is already true inside
  // didBecomeFirstResponder().
  window->firstResponder_ = weak_from_this();
  didBecomeFirstResponder();
  return true;
}

bool View::resignFirstResponder() {
  requireMainThread();
  if (const auto window = this->window(); window && window->firstResponder().get() == this) {
    // Cleared before the callback, so isFirstResponder() is already false inside
    // didResignFirstResponder().
    window->firstResponder_.reset();
    didResignFirstResponder();
  }
  return true;
}

bool View::endEditing() {
  requireMainThread();
  const auto window = this->window();
  const auto responder = window ? window->firstResponder() : nullptr;
  // False when there is no window, no first responder, or a responder outside this subtree.
  if (!responder || !responder->isDescendantOfView(*this)) return false;
  return responder->resignFirstResponder();
}

bool View::isFirstResponder() const {
  const auto window = this->window();
  return window && window->firstResponder().get() == this;
}

// typeid on *this gives the dynamic type, so a subclass reports its own name.
std::string View::typeName() const { return ui_detail::unqualifiedTypeName(typeid(*this)); }

std::string View::recursiveDescription() const {
  std::string text;
  appendDescription(text, 0);
  return text;
}

void View::appendDescription(std::string& text, int depth) const {
  text.append(static_cast<std::size_t>(depth) * 2, ' ');
  text += typeName() + " frame=" + describe(frame_);
  if (tag_ != 0) text += " tag=" + std::to_string(tag_);
  if (hidden_) text += " hidden";
  if (const auto content = contentDescription(); !content.empty()) text += " \"" + content + "\"";
  text += stateDescription();
  // Only a view controller's root view has viewController_ set.
  if (const auto controller = viewController_.lock()) text += " (controller: " + controller->typeName() + ")";
  text += '\n';
  for (const auto& subview : subviews_) subview->appendDescription(text, depth + 1);
}

}  // namespace platform
