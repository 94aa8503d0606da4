/*
 * Builds and holds the state of a bar button item. The four factories fill in a fresh item through
 * the private PassKey, and withSystemItem() also gives the titled system items their names and
 * Done style. Setters only store values, because the bars read the item afresh. tap() runs the
 * action only when the item is enabled and has one.
 */
#include "platform/ui/BarButtonItem.h"

#include <array>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Image.h"

namespace platform {

namespace {

// Indexed by enum value; the static_assert checks only the length, so the order must follow the
// enum by hand.
constexpr std::array kSystemItemNames{"Done", "Cancel", "Edit", "Add", "-", "Trash", "Action", "Bookmarks", "Save"};
static_assert(kSystemItemNames.size() == static_cast<std::size_t>(BarButtonSystemItem::Save) + 1,
              "one name per system item");

const char* nameOf(BarButtonSystemItem item) { return kSystemItemNames[static_cast<std::size_t>(item)]; }

}  // namespace

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem systemItem, Action action) {
  auto item = std::make_shared<BarButtonItem>(PassKey{});
  item->systemItem_ = systemItem;
  // Only these four get a title and are drawn as text; every other system item is drawn as a
  // glyph.
  if (systemItem == BarButtonSystemItem::Done || systemItem == BarButtonSystemItem::Cancel ||
      systemItem == BarButtonSystemItem::Edit || systemItem == BarButtonSystemItem::Save) {
    item->title_ = nameOf(systemItem);
  }
  // Done and Save get the emphasised look; Cancel and Edit stay Plain.
  if (systemItem == BarButtonSystemItem::Done || systemItem == BarButtonSystemItem::Save) {
    item->style_ = BarButtonItemStyle::Done;
  }
  // The action may be empty, and tap() then does nothing.
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style, Action action) {
  auto item = std::make_shared<BarButtonItem>(PassKey{});
  item->title_ = std::move(title);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(std::shared_ptr<Image> image,
                                                        std::shared_ptr<Image> landscapeImagePhone,
                                                        BarButtonItemStyle style, Action action) {
  auto item = std::make_shared<BarButtonItem>(PassKey{});
  item->image_ = std::move(image);
  item->landscapeImagePhone_ = std::move(landscapeImagePhone);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

// Neither an action nor a title: its taps do nothing, and its description is empty.
std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>(PassKey{});
  item->customView_ = std::move(view);
  return item;
}

void BarButtonItem::setTitle(std::optional<std::string> title) {
  requireMainThread();
  title_ = std::move(title);
}

std::optional<std::string> BarButtonItem::accessibilityLabel() const {
  // An explicit label always wins; without one, items not made from a system item, and flexible
  // spaces, have none.
  if (accessibilityLabel_ || !systemItem_ || *systemItem_ == BarButtonSystemItem::FlexibleSpace) {
    return accessibilityLabel_;
  }
  // For example, Bookmarks gives "Bookmarks".
  return nameOf(*systemItem_);
}

void BarButtonItem::setAccessibilityLabel(std::optional<std::string> label) {
  requireMainThread();
  accessibilityLabel_ = std::move(label);
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
  requireMainThread();
  style_ = style;
}

void BarButtonItem::setEnabled(bool enabled) {
  requireMainThread();
  enabled_ = enabled;
}

void BarButtonItem::setImage(std::shared_ptr<Image> image) {
  requireMainThread();
  image_ = std::move(image);
}

void BarButtonItem::setAction(Action action) {
  requireMainThread();
  action_ = std::move(action);
}

void BarButtonItem::tap() {
  requireMainThread();
  // Disabled items and items without an action ignore taps.
  if (!enabled_ || !action_) return;
  // Copied: the action may replace this item's action or release the item.
  const Action action = action_;
  action();
}

std::string BarButtonItem::description() const {
  // Order: title, then system item name, then picture name; withSystemItem(Trash) gives "Trash",
  // withSystemItem(Done) its title "Done".
  if (title_) return *title_;
  if (systemItem_) return nameOf(*systemItem_);
  if (image_) return image_->name();
  return "";
}

}  // namespace platform
