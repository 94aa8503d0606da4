#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/LayoutItem.h"
#include "platform/ui/Make.h"

namespace platform {

class GestureRecognizer;
class Layer;
class LayoutConstraint;
class ViewController;
class Window;

// A rectangle of the screen and the views inside it. Headless: nothing is drawn; tests read
// frames and state, or the whole tree as text through recursiveDescription(). Made with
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

  [[nodiscard]] int tag() const { return tag_; }
  void setTag(int tag);
  // This view or the first descendant with `tag`, depth first; null when none has it.
  [[nodiscard]] std::shared_ptr<View> viewWithTag(int tag);

  [[nodiscard]] bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  [[nodiscard]] double alpha() const { return alpha_; }
  void setAlpha(double alpha);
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

  // The dynamic class name without namespaces: "View", "KLFileCell".
  [[nodiscard]] virtual std::string typeName() const;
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

  Rect frame_;
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::weak_ptr<ViewController> viewController_;
  std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
  std::optional<Color> backgroundColor_;
  std::optional<Color> tintColor_;
  std::shared_ptr<Layer> layer_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  double alpha_ = 1;
  int tag_ = 0;
  bool hidden_ = false;
  bool needsLayout_ = true;
  bool translatesAutoresizingMask_ = true;
};

}  // namespace platform
