#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class BarButtonItem;

// One bar button item as a person sees it on a bar: its title, picture or system glyph in
// the tint colour, greyed while the item is disabled and faded while held; a touch that ends
// on it runs the item's action. Made by the bars, which show an item with
// a custom view through that view instead (viewForItem()). Reads the item afresh each
// time. Main thread only.
class BarButton : public View {
 public:
  static constexpr double minimumWidth = 44;

  BarButton(MakeKey key, std::shared_ptr<BarButtonItem> item);

  // The item's custom view, or a new bar button for it.
  [[nodiscard]] static std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item);

  [[nodiscard]] const std::shared_ptr<BarButtonItem>& item() const { return item_; }
  // What a person's tap does: the item's.
  void tap();
  // As wide as its title needs, and no narrower than minimumWidth.
  [[nodiscard]] double preferredWidth() const;

  void draw(Canvas& canvas) const override;
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

  // The item's description.
  [[nodiscard]] std::string contentDescription() const override;

 protected:
  // [ disabled]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  [[nodiscard]] bool isUnder(const Touch& touch) const;

  std::shared_ptr<BarButtonItem> item_;
  bool held_ = false;
};

}  // namespace platform
