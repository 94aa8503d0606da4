#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Image;
class View;

// The platform's own items, each with its standard look. FlexibleSpace shows nothing and
// shares the free width of a toolbar with the other flexible spaces. Save, like Done, ends a
// task.
enum class BarButtonSystemItem { Done, Cancel, Edit, Add, FlexibleSpace, Trash, Action, Bookmarks, Save };
// Done: the emphasised look of the item that ends a task.
enum class BarButtonItemStyle { Plain, Done };

// A button on a navigation bar or a toolbar: a system item, a title, a picture or a view of
// its own, and the action a tap runs. Made by its static functions, shared by the bars that
// show it, which read it afresh each time. Main thread only.
class BarButtonItem {
  friend class BarButton;  // tells the item which view shows it

 public:
  // The target and action of the platform: the closure holds what it acts on weakly.
  using Action = std::function<void()>;

  [[nodiscard]] static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem systemItem,
                                                                     Action action = {});
  [[nodiscard]] static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style,
                                                                Action action);
  // `landscapeImagePhone`, the picture for the short bars of a phone held sideways; null:
  // `image` serves there too.
  [[nodiscard]] static std::shared_ptr<BarButtonItem> withImage(std::shared_ptr<Image> image,
                                                                std::shared_ptr<Image> landscapeImagePhone,
                                                                BarButtonItemStyle style, Action action);
  // The view takes the person's touches itself; the item has no action.
  [[nodiscard]] static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);

  [[nodiscard]] const std::optional<BarButtonSystemItem>& systemItem() const { return systemItem_; }
  // The system items Done, Cancel, Edit and Save have their titles ("Done", "Cancel"...).
  [[nodiscard]] const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  [[nodiscard]] BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style);
  [[nodiscard]] std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);
  [[nodiscard]] std::shared_ptr<Image> landscapeImagePhone() const { return landscapeImagePhone_; }
  [[nodiscard]] const std::shared_ptr<View>& customView() const { return customView_; }
  // What a screen reader says for the item: its own label, else its system item's name
  // ("Bookmarks"); none for a flexible space or an unlabelled item.
  [[nodiscard]] std::optional<std::string> accessibilityLabel() const;
  void setAccessibilityLabel(std::optional<std::string> label);
  [[nodiscard]] bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  // An item whose target changes with the state it shows takes a new action.
  void setAction(Action action);

  // What a person's tap on the item does: runs its action when it is enabled.
  void tap();

  // The view that shows the item (its custom view, or the button a bar made for it), once a
  // bar has made one; null before, and after that view has gone.
  [[nodiscard]] std::shared_ptr<View> view() const { return customView_ ? customView_ : view_.lock(); }

  // What the item shows, for logs and failing tests: its title, else its system item's or
  // picture's name ("Trash", "Clipboard"); "-" for a flexible space.
  [[nodiscard]] std::string description() const;

 private:
  struct PassKey {};

 public:
  explicit BarButtonItem(PassKey /*key*/) {}

 private:
  std::optional<BarButtonSystemItem> systemItem_;
  std::optional<std::string> title_;
  std::optional<std::string> accessibilityLabel_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::shared_ptr<Image> image_;
  std::shared_ptr<Image> landscapeImagePhone_;
  std::shared_ptr<View> customView_;
  std::weak_ptr<View> view_;
  Action action_;
  bool enabled_ = true;
};

}  // namespace platform
