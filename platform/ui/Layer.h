#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Make.h"

namespace platform {

class Canvas;

// Flip: the view turns over about its vertical axis, towards the subtype's side.
enum class TransitionType { Fade, MoveIn, Push, Reveal, Flip };
// The side the new content comes in from.
enum class TransitionSubtype { FromRight, FromLeft, FromTop, FromBottom };
enum class MediaTimingFunction { Default, Linear, EaseIn, EaseOut, EaseInEaseOut };
// Whether the animation's effect shows before it starts and after it ends.
enum class FillMode { Removed, Forwards, Backwards, Both };

// An animated change of a layer's whole content. A plain value.
struct Transition {
  TransitionType type = TransitionType::Fade;
  std::optional<TransitionSubtype> subtype{};
  TimeInterval duration = 0.25;
  MediaTimingFunction timingFunction = MediaTimingFunction::Default;
  FillMode fillMode = FillMode::Removed;

  bool operator==(const Transition&) const = default;
};

// What a view shows, as a tree of layers: every view has one, and other layers may be added
// below it (a video's picture, say). An added layer covers its superlayer's bounds, and
// so the view's: the view draws its own content, then its layers' over it, then its
// subviews. Animations are not played here: each is recorded under
// its key, where it stays until another takes the key, so that tests and
// the display can read it. Made with make<Layer>() (or a subclass's make); a layer owns its
// sublayers, and its superlayer is a weak back-pointer. Main thread only.
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  explicit Layer(MakeKey /*key*/) {}
  virtual ~Layer() = default;
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  [[nodiscard]] std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  // Back to front.
  [[nodiscard]] const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  // Puts `layer` in front of the other sublayers, taking it from its former superlayer. A
  // layer cannot go inside itself: that asserts and does nothing.
  void addSublayer(std::shared_ptr<Layer> layer);
  void removeFromSuperlayer();

  // The outline drawn along the bounds, and the rounding of the corners, which also clips
  // the content when masksToBounds is set.
  [[nodiscard]] double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { borderWidth_ = width; }
  [[nodiscard]] Color borderColor() const { return borderColor_; }
  void setBorderColor(Color color) { borderColor_ = color; }
  [[nodiscard]] double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  [[nodiscard]] bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks);

  // Draws this layer's content in `bounds` (canvas draw calls' coordinates), then its
  // sublayers', back to front, in the same bounds.
  void drawInBounds(Canvas& canvas, Rect bounds) const;

  // Replaces what was recorded under `key`.
  void addAnimation(const Transition& animation, const std::string& key);
  [[nodiscard]] std::optional<Transition> animationForKey(const std::string& key) const;

 protected:
  // A plain layer draws nothing of its own.
  virtual void drawContents(Canvas& /*canvas*/, Rect /*bounds*/) const {}

 private:
  std::weak_ptr<Layer> superlayer_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::map<std::string, Transition> animations_;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
};

}  // namespace platform
