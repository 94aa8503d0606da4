#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/View.h"

namespace platform {
namespace {

// How often the values step: the display's pace.
constexpr TimeInterval stepInterval = 1.0 / 60;

double between(double from, double to, double progress) { return from + (to - from) * progress; }

Rect between(const Rect& from, const Rect& to, double progress) {
  return Rect::make(between(from.origin.x, to.origin.x, progress), between(from.origin.y, to.origin.y, progress),
                    between(from.width(), to.width(), progress), between(from.height(), to.height(), progress));
}

struct FrameKey {
  static Rect get(const View& view) { return view.frame(); }
  static void set(View& view, Rect frame) { view.setFrame(frame); }
};

struct AlphaKey {
  static double get(const View& view) { return view.alpha(); }
  static void set(View& view, double alpha) { view.setAlpha(alpha); }
};

// One animated key of the views an animation changes.
template <class Key>
class Track {
 public:
  using Value = decltype(Key::get(std::declval<const View&>()));

  [[nodiscard]] bool empty() const { return parts_.empty(); }

  void note(View& view, Value from, Value to) {
    const auto found = std::find_if(parts_.begin(), parts_.end(),
                                    [&](const Entry& part) { return part.view.lock().get() == &view; });
    if (found != parts_.end()) {
      found->to = to;
    } else {
      parts_.push_back(Entry{view.weak_from_this(), from, to, from});
    }
  }

  // Back to the former values, where the animation starts.
  void rewind() {
    for (auto& part : parts_) {
      if (const auto view = part.view.lock()) Key::set(*view, part.from);
      part.last = part.from;
    }
  }

  // Sets every live part to where it is at `progress` (0...1); whether any is still live.
  bool stepTo(double progress) {
    bool anyLive = false;
    for (auto& part : parts_) {
      const auto view = part.view.lock();
      // Anything else than what the animation set last: a later set took the part over.
      if (!part.live || !view || Key::get(*view) != part.last) {
        part.live = false;
        continue;
      }
      part.last = between(part.from, part.to, progress);
      Key::set(*view, part.last);
      anyLive = true;
    }
    return anyLive;
  }

 private:
  struct Entry {
    std::weak_ptr<View> view;
    Value from;
    Value to;
    Value last;
    bool live = true;
  };
  std::vector<Entry> parts_;
};

struct Animation {
  TimeInterval start = 0;
  TimeInterval duration = 0;
  Track<FrameKey> frames;
  Track<AlphaKey> alphas;
  std::function<void(bool)> completion;
};

// The animation whose changes run now, recording what they set.
Animation* recording = nullptr;

void step(const std::shared_ptr<Animation>& animation) {
  double progress = std::clamp((clock::monotonicNow() - animation->start) / animation->duration, 0.0, 1.0);
  // Times are sums of doubles: what is a rounding error short of the end is the end.
  if (progress > 1 - 1e-9) progress = 1;
  const bool framesLive = animation->frames.stepTo(progress);
  const bool anyLive = animation->alphas.stepTo(progress) || framesLive;
  if (anyLive && progress < 1) {
    DispatchQueue::main().after(stepInterval, [animation] { step(animation); });
    return;
  }
  const bool hadParts = !animation->frames.empty() || !animation->alphas.empty();
  if (animation->completion) animation->completion(anyLive || !hadParts);
}

}  // namespace

void animateWithDuration(TimeInterval duration, const std::function<void()>& changes,
                         std::function<void(bool finished)> completion) {
  requireMainThread();
  if (duration <= 0) {
    changes();
    if (completion) DispatchQueue::main().async([completion = std::move(completion)] { completion(true); });
    return;
  }
  auto animation = std::make_shared<Animation>();
  animation->duration = duration;
  animation->completion = std::move(completion);
  Animation* const outer = std::exchange(recording, animation.get());
  changes();
  recording = outer;
  animation->start = clock::monotonicNow();
  animation->frames.rewind();
  animation->alphas.rewind();
  DispatchQueue::main().async([animation] { step(animation); });
}

namespace ui_detail {

void noteAnimatedFrame(View& view, Rect from, Rect to) {
  if (recording && from != to) recording->frames.note(view, from, to);
}

void noteAnimatedAlpha(View& view, double from, double to) {
  if (recording && from != to) recording->alphas.note(view, from, to);
}

}  // namespace ui_detail
}  // namespace platform
