#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Subscription.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/LayoutItem.h"
#include "platform/ui/Make.h"
#include "platform/ui/ViewTransition.h"

namespace platform {

class Canvas;
class GestureRecognizer;
class Layer;
class LayoutConstraint;
class ViewController;
class Window;
struct KeyPress;
struct Touch;

// A rectangle of the screen and the views inside it. It draws itself into a canvas, which
// the display shows; headless, tests read frames, state and what was drawn, or the whole
// tree as text through recursiveDescription(). Made with
// make<View>() (a view finds its window, and is found as first responder, through
// weak_from_this()). A view owns its subviews and the active layout constraints it keeps;
// its superview and its view controller are weak back-pointers. Main thread only.
class View : public std::enable_shared_from_this<View> {
 public:
  explicit View(MakeKey key, Rect frame = {});
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  [[nodiscard]] Rect frame() const { return frame_; }
  // A new size asks for a layout pass.
  void setFrame(Rect frame);
  // The frame's size at the origin: the view's own coordinates.
  [[nodiscard]] Rect bounds() const { return Rect{Point{}, frame_.size}; }
  // The frame's middle, in the superview's coordinates; setting it moves the frame.
  [[nodiscard]] Point center() const;
  void setCenter(Point center);

  // Observers of the keys "hidden", "center" and "alpha", called after every set of the key
  // (for "center": every move of the frame's middle), on the main thread. An observer may
  // set what it observes: it is told again, from inside that set.
  using KeyObserver = std::function<void(View& view, const std::string& key)>;
  [[nodiscard]] Subscription addObserver(std::string key, KeyObserver observer);

  [[nodiscard]] std::shared_ptr<View> superview() const { return superview_.lock(); }
  // Back to front.
  [[nodiscard]] const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // Puts `view` in front of the other subviews, moving it from any former superview (this
  // one included). A view cannot go inside itself: adding this view or one of its ancestors
  // asserts and does nothing. A view that changes superview leaves behind, inactive, the
  // constraints that tied it or its subviews to its former hierarchy.
  void addSubview(std::shared_ptr<View> view);
  // As addSubview(), at `index` among the subviews (clamped to their number).
  void insertSubviewAtIndex(std::shared_ptr<View> view, std::size_t index);
  // Deactivates the constraints as a move does.
  void removeFromSuperview();
  // Whether this view is `view` or lies inside it.
  [[nodiscard]] bool isDescendantOfView(const View& view) const;

  // A point or rectangle of this view's coordinates in `view`'s, and back; a null `view`
  // stands for the window (the outermost view when there is no window).
  [[nodiscard]] Point convertPointToView(Point point, const View* view) const;
  [[nodiscard]] Point convertPointFromView(Point point, const View* view) const;
  [[nodiscard]] Rect convertRectToView(Rect rect, const View* view) const;

  [[nodiscard]] int tag() const { return tag_; }
  void setTag(int tag);
  // This view or the first descendant with `tag`, depth first; null when none has it.
  [[nodiscard]] std::shared_ptr<View> viewWithTag(int tag);

  [[nodiscard]] bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  [[nodiscard]] double alpha() const { return alpha_; }
  // Kept within 0...1.
  void setAlpha(double alpha);
  // Turns the view and what is inside it about its centre when drawn. Touches still go by
  // the frame: the turns used here (half turns) leave it where it was.
  [[nodiscard]] AffineTransform transform() const { return transform_; }
  void setTransform(AffineTransform transform);
  // Whether what is inside is cut at the bounds when drawn; false unless set.
  [[nodiscard]] bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  // Where the bounds begin in this view's own coordinates: (0, 0), or a scroll view's
  // content offset. Subviews show moved back by it.
  [[nodiscard]] virtual Point boundsOrigin() const { return {}; }
  [[nodiscard]] std::optional<Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color);
  // The view's own tint, else its superview's, else the system's blue.
  [[nodiscard]] Color tintColor() const;
  void setTintColor(std::optional<Color> color);
  static constexpr Color systemTintColor() { return Color{0, 122.0 / 255, 1, 1}; }

  // The layer that records the view's animations; made with the view, kept for its life.
  [[nodiscard]] const std::shared_ptr<Layer>& layer() const { return layer_; }

  // The recognizers that watch the touches on this view, in the order they were added. The
  // view owns them; a recognizer added to another view leaves its former one.
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  [[nodiscard]] const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return gestureRecognizers_;
  }

  // Called once an interface layout has made this view and everything else in it, with
  // the outlets connected.
  virtual void awakeFromNib() {}

  // The nearest window at or above this view; null when the view is in none.
  [[nodiscard]] std::shared_ptr<Window> window() const;
  // The controller of the nearest view at or above this one that is a controller's root
  // view; null when there is none.
  [[nodiscard]] std::shared_ptr<ViewController> owningViewController() const;

  // Layout. setNeedsLayout() marks the view, and its window runs a layout pass on the main
  // queue; layoutIfNeeded() runs the pass at once over this view and its subviews. A pass
  // calls layoutSubviews() on every marked view, outermost first. A new view starts marked.
  // After layoutSubviews(), the pass places the subviews that do not translate their frames
  // into constraints, as their active constraints say.
  virtual void layoutSubviews() {}
  void setNeedsLayout();
  void layoutIfNeeded();

  // Constraint-based layout. True (the default): the frame is set by hand and only read by
  // constraints. False: layout passes of the superview place the view by its constraints;
  // an attribute no constraint decides keeps the frame's value.
  [[nodiscard]] bool translatesAutoresizingMaskIntoConstraints() const { return translatesAutoresizingMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
  // The active constraints this view keeps, in the order they were activated.
  [[nodiscard]] const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
  // How far the window's navigation and tab bars reach into the bounds from the top and the
  // bottom, counting those in front of this view and not inside it; none outside a window.
  // The safe area is the bounds less these.
  [[nodiscard]] EdgeInsets safeAreaInsets() const;
  // The safe area as a constraint item.
  [[nodiscard]] LayoutItem safeAreaLayoutGuide() { return LayoutItem(weak_from_this(), true); }

  // The first responder takes what the person types; a window has at most one. Only a view
  // that can, and that is in a window, becomes it; the window's former first responder
  // resigns first. A view that leaves its window stops being its first responder.
  [[nodiscard]] virtual bool canBecomeFirstResponder() const { return false; }
  [[nodiscard]] bool becomeFirstResponder();
  // Always succeeds (true), whether or not this view was first responder.
  [[nodiscard]] bool resignFirstResponder();
  [[nodiscard]] bool isFirstResponder() const;
  // Makes the window's first responder resign when it is this view or inside it, so that a
  // field being edited hands its text over; whether one did. (The platform's `force` has no
  // use here: resigning always succeeds.)
  bool endEditing();

  // The dynamic class name without namespaces: "View", "KLFileCell".
  [[nodiscard]] virtual std::string typeName() const;
  // Drawing, in this view's coordinates. draw() paints the view's own content: by default
  // its background colour. drawHierarchy() paints the view, the layers added to its layer
  // over it, and then the subviews, back to front, each at its frame; a hidden view draws nothing, and one that is not
  // opaque fades what it draws by its alpha.
  virtual void draw(Canvas& canvas) const;
  void drawHierarchy(Canvas& canvas) const;
  // Shows, for a short time, how this view came in place of what `outgoing` pictures (drawn
  // earlier in this view's coordinates; empty when nothing is uncovered or replaced). A new
  // transition takes over from one under way, from the picture of that moment, so a quick
  // second push is not held up by the first. Touches meanwhile go by the final frames.
  void beginTransition(TransitionStyle style, Canvas outgoing);

  // Touches. The frontmost view at `point` (in this view's coordinates) among this one and
  // those inside it, leaving out hidden and transparent ones and what lies outside its
  // superview; null when the point is outside this view.
  [[nodiscard]] virtual std::shared_ptr<View> hitTest(Point point);
  [[nodiscard]] virtual bool pointInside(Point point) const;
  // The window hands a touch, from beginning to end, to the view it began on; by default
  // a view passes it on to its superview.
  virtual void touchesBegan(const Touch& touch);
  virtual void touchesMoved(const Touch& touch);
  virtual void touchesEnded(const Touch& touch);
  virtual void touchesCancelled(const Touch& touch);
  // A touch that began on this view or inside it and moved past a few points: whether this
  // view takes it over from there (a scroll view scrolling, a table swiping a row). The view
  // the touch began on is then told it was cancelled, and this one is handed the rest as
  // the move from `start` (both in window coordinates). By default none is taken.
  [[nodiscard]] virtual bool shouldBeginDrag(Point /*start*/, Point /*translation*/) { return false; }
  virtual void dragMoved(Point /*translation*/) {}
  virtual void dragEnded(Point /*translation*/) {}
  // Two fingers spread (`scale` over 1) or drawn together over this view: whether this view
  // takes the pinch (zooming what it shows); if not, the view around it is asked. By default
  // none is taken.
  [[nodiscard]] virtual bool pinchBy(double /*scale*/) { return false; }
  // The window hands a key to its first responder; by default nothing happens.
  virtual void keyPressed(const KeyPress& /*press*/) {}

  // The title or text the view shows; empty when it shows none.
  [[nodiscard]] virtual std::string contentDescription() const { return {}; }
  // The tree from this view down, one line per view, indented two spaces a level, each line
  // ending in a newline:
  //   <typeName> frame={x, y, w, h}[ tag=N][ hidden][ "content"][ state][ (controller: <Name>)]
  // The controller part marks a view controller's root view.
  [[nodiscard]] std::string recursiveDescription() const;

 protected:
  // Called on every view of a subtree whose window() changed, after the change.
  virtual void didMoveToWindow() {}
  // Called after this view became, or stopped being, its window's first responder.
  virtual void didBecomeFirstResponder() {}
  virtual void didResignFirstResponder() {}
  // Extra state for recursiveDescription(), each item led by a space (" selected").
  [[nodiscard]] virtual std::string stateDescription() const { return {}; }

 private:
  friend class ViewController;    // sets viewController_ on its root view
  friend class LayoutConstraint;  // keeps its active constraints in constraints_

  // Detaches `view` from its superview and puts it in this view's subviews at `index`.
  void adoptSubview(std::shared_ptr<View> view, std::size_t index);
  void detachFromSuperview();
  // Before leaving the superview: deactivates the constraints that the ancestors keep and
  // that tie this view or a view inside it.
  void deactivateConstraintsKeptByAncestors();
  // Tells this subtree (down to any window inside it) that its window was `formerWindow`.
  void windowDidChange(const std::shared_ptr<Window>& formerWindow);
  void appendDescription(std::string& text, int depth) const;
  void notifyObservers(const std::string& key);
  void drawSelfAndSubviews(Canvas& canvas) const;
  void drawInTransition(Canvas& canvas, const ViewTransition& transition) const;
  // Where `subview` (one of this view's) shows in this view's coordinates.
  [[nodiscard]] Point placeOfSubview(const View& subview) const;
  // Where this view's (0, 0) lies in the window's coordinates.
  [[nodiscard]] Point originInWindow() const;

  Rect frame_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<ViewController> viewController_;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  std::optional<Color> backgroundColor_;
  std::optional<Color> tintColor_;
  std::shared_ptr<Layer> layer_;
  AffineTransform transform_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  double alpha_ = 1;
  int tag_ = 0;
  bool hidden_ = false;
  bool clipsToBounds_ = false;
  bool needsLayout_ = true;
  bool translatesAutoresizingMask_ = true;
  struct KeyObservation {
    std::string key;
    std::shared_ptr<KeyObserver> observer;
  };
  std::vector<KeyObservation> keyObservations_;
  // Dropped once over, when next drawn.
  mutable std::optional<ViewTransition> transition_;
};

}  // namespace platform
