#pragma once

namespace platform {

class ScrollView;

// Told how a scroll view scrolls. Every method is optional; main thread.
class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  // After every change of the content offset.
  virtual void scrollViewDidScroll(ScrollView& /*scrollView*/) {}
  // A person's drag ended; `willDecelerate`: the content goes on moving by itself.
  virtual void scrollViewDidEndDragging(ScrollView& /*scrollView*/, bool /*willDecelerate*/) {}
  // The content came to rest after moving by itself.
  virtual void scrollViewDidEndDecelerating(ScrollView& /*scrollView*/) {}
};

}  // namespace platform
