#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"

namespace platform {

class Image;
class Label;

enum class ContentHorizontalAlignment { Center, Left, Right };

// A control with a title and a picture for each state; a state without its own falls back
// to the normal state's. Its title label (a subview, made on first use) shows the title of
// the current state, after the picture, the two aligned as the content alignment says.
// Without a title colour of its own, a disabled button is greyed and a held one fades.
// Made with make<Button>(frame). Main thread only.
class Button : public Control {
 public:
  using Control::Control;

  [[nodiscard]] std::optional<std::string> titleForState(ControlState state) const;
  void setTitle(std::optional<std::string> title, ControlState state);
  [[nodiscard]] std::optional<Color> titleColorForState(ControlState state) const;
  void setTitleColor(std::optional<Color> color, ControlState state);
  [[nodiscard]] std::shared_ptr<Image> imageForState(ControlState state) const;
  void setImage(std::shared_ptr<Image> image, ControlState state);
  // The title of the current state.
  [[nodiscard]] std::optional<std::string> currentTitle() const { return titleForState(state()); }

  // Whether the picture darkens while the button is held down; true by default.
  [[nodiscard]] bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool adjusts);
  // Whether a glow shows under the finger while the button is held down; false by default.
  [[nodiscard]] bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
  void setShowsTouchWhenHighlighted(bool shows) { showsTouchWhenHighlighted_ = shows; }
  [[nodiscard]] ContentHorizontalAlignment contentHorizontalAlignment() const { return contentAlignment_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment alignment);
  // Its font and line breaks are the button's to set; its text follows the state.
  [[nodiscard]] const std::shared_ptr<Label>& titleLabel();

  void setEnabled(bool enabled) override;
  void setHighlighted(bool highlighted) override;
  // The title label after the picture, or over the whole button without one.
  void layoutSubviews() override;
  // The picture of the current state, faded while held when it adjusts.
  void draw(Canvas& canvas) const override;

 private:
  template <class T>
  [[nodiscard]] static T forState(const std::map<ControlState, T>& values, ControlState state);
  void updateTitleLabel();
  [[nodiscard]] Color currentTitleColor() const;
  // Where the picture of the current state goes; empty without one.
  [[nodiscard]] Rect imageRect() const;

  std::map<ControlState, std::optional<std::string>> titles_;
  std::map<ControlState, std::optional<Color>> titleColors_;
  std::map<ControlState, std::shared_ptr<Image>> images_;
  std::shared_ptr<Label> titleLabel_;
  bool adjustsImageWhenHighlighted_ = true;
  bool showsTouchWhenHighlighted_ = false;
  ContentHorizontalAlignment contentAlignment_ = ContentHorizontalAlignment::Center;
};

}  // namespace platform
