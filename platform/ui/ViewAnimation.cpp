#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <memory>
#include <optional>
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

struct AnimatedFrame {
  std::weak_ptr<View> view;
  Rect from;
  Rect to;
  Rect last;  // what the animation set last: anything else means a later set took over
  bool live = true;
};

struct AnimatedAlpha {
  std::weak_ptr<View> view;
  double from = 1;
  double to = 1;
  double last = 1;
  bool live = true;
};

struct Animation {
  TimeInterval start = 0;
  TimeInterval duration = 0;
  std::vector<AnimatedFrame> frames;
  std::vector<AnimatedAlpha> alphas;
  std::function<void(bool)> completion;

  // Sets every live part to where it is at `progress` (0...1); whether any is still live.
  bool stepTo(double progress) {
    bool anyLive = false;
    for (auto& part : frames) {
      const auto view = part.view.lock();
      if (!part.live || !view || view->frame() != part.last) {
        part.live = false;
        continue;
      }
      part.last = Rect::make(between(part.from.origin.x, part.to.origin.x, progress),
                             between(part.from.origin.y, part.to.origin.y, progress),
                             between(part.from.width(), part.to.width(), progress),
                             between(part.from.height(), part.to.height(), progress));
      view->setFrame(part.last);
      anyLive = true;
    }
    for (auto& part : alphas) {
      const auto view = part.view.lock();
      if (!part.live || !view || view->alpha() != part.last) {
        part.live = false;
        continue;
      }
      part.last = between(part.from, part.to, progress);
      view->setAlpha(part.last);
      anyLive = true;
    }
    return anyLive;
  }
};

// The animation whose changes run now, recording what they set.
Animation* recording = nullptr;

void step(const std::shared_ptr<Animation>& animation) {
  double progress = std::clamp((clock::monotonicNow() - animation->start) / animation->duration, 0.0, 1.0);
  // Times are sums of doubles: what is a rounding error short of the end is the end.
  if (progress > 1 - 1e-9) progress = 1;
  const bool anyLive = animation->stepTo(progress);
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
  // From the former values, then step by step to the new ones.
  for (auto& part : animation->frames) {
    if (const auto view = part.view.lock()) view->setFrame(part.from);
    part.last = part.from;
  }
  for (auto& part : animation->alphas) {
    if (const auto view = part.view.lock()) view->setAlpha(part.from);
    part.last = part.from;
  }
  DispatchQueue::main().async([animation] { step(animation); });
}

namespace ui_detail {

void noteAnimatedFrame(View& view, Rect from, Rect to) {
  if (!recording || from == to) return;
  auto& frames = recording->frames;
  const auto found = std::find_if(frames.begin(), frames.end(),
                                  [&](const AnimatedFrame& part) { return part.view.lock().get() == &view; });
  if (found != frames.end()) {
    found->to = to;
  } else {
    frames.push_back(AnimatedFrame{view.weak_from_this(), from, to, from});
  }
}

void noteAnimatedAlpha(View& view, double from, double to) {
  if (!recording || from == to) return;
  auto& alphas = recording->alphas;
  const auto found = std::find_if(alphas.begin(), alphas.end(),
                                  [&](const AnimatedAlpha& part) { return part.view.lock().get() == &view; });
  if (found != alphas.end()) {
    found->to = to;
  } else {
    alphas.push_back(AnimatedAlpha{view.weak_from_this(), from, to, from});
  }
}

}  // namespace ui_detail
}  // namespace platform
