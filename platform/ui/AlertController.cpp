/*
 * Shows alerts, action sheets and pad popovers as one full-screen AlertView whose layout is done
 * by its controller. The view's layoutSubviews calls placeViews, which records the card rectangles
 * and separator lines the view draws and sets the frames of the labels, fields and buttons.
 * Actions and text fields can be added before or after the view loads, and each action reaches its
 * button through a weak pointer. Button taps, Escape and taps outside a popover all end in
 * tapAction or cancel, where tapped_ lets only the first one dismiss and run a handler.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Palette.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Touch.h"

namespace platform {

namespace {

// Layout sizes. The button height depends on the style: alert, action sheet or popover.
constexpr double alertWidth = 270;
constexpr double popoverWidth = 300;
constexpr double padding = 16;
constexpr double alertButtonHeight = 44;
constexpr double sheetButtonHeight = 57;
constexpr double popoverButtonHeight = 50;
constexpr double fieldHeight = 28;
// Between the cards of an action sheet, and around them.
constexpr double sheetGap = 8;
constexpr double cardRadius = 13;
constexpr Color cardColor{0.98, 0.98, 0.98, 1};

}  // namespace

// The alert's view: the window dimmed (but for a popover), the cards, and the lines between
// the buttons on them; the title, message, fields and buttons are its subviews, which its
// controller places. A touch that ends outside the cards is reported to the controller.
class AlertView : public View {
 public:
  // dims is false for a popover, leaving the window behind it undimmed.
  AlertView(MakeKey key, Rect frame, std::weak_ptr<AlertController> controller, bool dims)
      : View(key, frame), controller_(std::move(controller)), dims_(dims) {}

  std::vector<Rect> cards;
  std::vector<std::pair<Point, Point>> separators;

  void layoutSubviews() override {
    if (const auto controller = controller_.lock()) controller->placeViews(*this);
  }

  void draw(Canvas& canvas) const override {
    if (dims_) canvas.fill(bounds(), palette::dimming);
    for (const Rect& card : cards) canvas.fill(card, cardColor, cardRadius);
    for (const auto& [from, to] : separators) canvas.line(from, to, palette::separator, 0.5);
  }

  // Began, moved and cancelled touches are ignored; only an ending touch is acted on.
  void touchesBegan(const Touch& /*touch*/) override {}
  void touchesMoved(const Touch& /*touch*/) override {}
  void touchesCancelled(const Touch& /*touch*/) override {}
  void touchesEnded(const Touch& touch) override {
    // The point is converted to this view's coordinates, where the cards are. The test below is
    // half-open, so a point on a card's right or bottom edge counts as outside.
    const Point point = convertPointFromView(touch.locationInWindow, nullptr);
    const bool onCard = std::any_of(cards.begin(), cards.end(), [point](const Rect& card) {
      return point.x >= card.origin.x && point.x < card.origin.x + card.width() && point.y >= card.origin.y &&
             point.y < card.origin.y + card.height();
    });
    if (onCard) return;
    if (const auto controller = controller_.lock()) controller->tapOutside();
  }

 private:
  std::weak_ptr<AlertController> controller_;
  bool dims_;
};

AlertAction::AlertAction(PassKey /*key*/, std::string title, AlertActionStyle style, Handler handler)
    : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

std::shared_ptr<AlertAction> AlertAction::actionWithTitle(std::string title, AlertActionStyle style,
                                                          Handler handler) {
  // PassKey is private, so code other than AlertAction and its friend can only make an action
  // through this factory.
  return std::make_shared<AlertAction>(PassKey{}, std::move(title), style, std::move(handler));
}

void AlertAction::setEnabled(bool enabled) {
  requireMainThread();
  enabled_ = enabled;
  // Before the view loads there is no button yet; addButton later copies enabled_ into it.
  if (const auto button = button_.lock()) button->setEnabled(enabled);
}

AlertController::AlertController(MakeKey key, std::optional<std::string> title, std::optional<std::string> message,
                                 AlertControllerStyle preferredStyle)
    : ViewController(key), message_(std::move(message)), preferredStyle_(preferredStyle) {
  setTitle(std::move(title));
  setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
  // Only an action sheet on a pad gets a popover controller, and its presence is what
  // showsAsPopover tests.
  if (preferredStyle == AlertControllerStyle::ActionSheet &&
      Device::currentDevice().userInterfaceIdiom() == UserInterfaceIdiom::Pad) {
    popover_ = std::make_shared<PopoverPresentationController>();
  }
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
  requireMainThread();
  if (!action) return;
  actions_.push_back(action);
  // Before loading, the action is only stored; loadView makes buttons for every stored action.
  if (isViewLoaded()) addButton(*view(), action);
}

void AlertController::addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configuration) {
  requireMainThread();
  // An action sheet ignores this call, so no field is made or observed.
  if (preferredStyle_ != AlertControllerStyle::Alert) return;
  auto field = make<TextField>(Rect::make(0, 0, alertWidth - 2 * padding, fieldHeight));
  field->setBorderStyle(TextFieldBorderStyle::RoundedRect);
  field->setFont(Font::systemFontOfSize(14));
  if (configuration) configuration(*field);
  textObservations_.push_back(NotificationCenter::defaultCenter().addObserver(
      TextField::textDidChangeNotification, field.get(), [weakSelf = weak_from_this()](const Notification&) {
        const auto self = std::static_pointer_cast<AlertController>(weakSelf.lock());
        if (self && self->textDidChange_) self->textDidChange_(*self);
      }));
  textFields_.push_back(field);
  if (isViewLoaded()) view()->addSubview(field);
}

void AlertController::setTextDidChangeHandler(std::function<void(AlertController&)> handler) {
  requireMainThread();
  textDidChange_ = std::move(handler);
}

void AlertController::tapAction(const AlertAction& action) {
  requireMainThread();
  const auto found = std::find_if(actions_.begin(), actions_.end(), [&](const auto& own) { return own.get() == &action; });
  // The action is matched by identity, so an action of another alert is refused. Once tapped_ is
  // set, later taps, Escape and outside taps do nothing.
  if (tapped_ || found == actions_.end() || !action.isEnabled()) return;
  tapped_ = true;
  // Held: dismissing lets go of the alert, and the handler may outlive the last reference.
  const auto self = shared_from_this();
  // The shared copy keeps the action alive while its handler runs, even if dismissal releases the
  // alert and its actions.
  const auto tapped = *found;
  // Dismissal starts before the handler runs, as AlertAction::Handler promises.
  dismissViewControllerAnimated(true);
  if (tapped->handler_) tapped->handler_(*tapped);
}

void AlertController::loadView() {
  // The view covers the whole screen, so taps outside the cards still reach it.
  auto view = make<AlertView>(Screen::mainScreen().bounds(),
                              std::weak_ptr(std::static_pointer_cast<AlertController>(shared_from_this())),
                              !showsAsPopover());
  const bool alert = preferredStyle_ == AlertControllerStyle::Alert;
  const auto addLabel = [&](const std::optional<std::string>& text, Font font, Color color) {
    // A missing title or message leaves its label null, and placeViews then leaves no room for it.
    if (!text) return std::shared_ptr<Label>();
    auto label = make<Label>();
    label->setText(*text);
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(TextAlignment::Center);
    view->addSubview(label);
    return label;
  };
  const Color secondary{0.45, 0.45, 0.47, 1};
  titleLabel_ = addLabel(title(), Font::boldSystemFontOfSize(alert ? 17 : 13), alert ? Color::black() : secondary);
  messageLabel_ = addLabel(message_, Font::systemFontOfSize(13), alert ? Color::black() : secondary);
  for (const auto& field : textFields_) view->addSubview(field);
  // Text fields are already subviews here. Buttons are added after setView, since addButton needs
  // the view.
  setView(view);
  for (const auto& action : actions_) addButton(*view, action);
}

void AlertController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (!textFields_.empty()) (void)textFields_.front()->becomeFirstResponder();
}

void AlertController::addButton(View& view, const std::shared_ptr<AlertAction>& action) {
  auto button = make<Button>();
  button->setTitle(action->title(), ControlState::Normal);
  if (action->style() == AlertActionStyle::Destructive) button->setTitleColor(palette::destructive, ControlState::Normal);
  // Alert and popover buttons use 17-point text and action sheet buttons 20. A cancel button is
  // bold.
  const double size = preferredStyle_ == AlertControllerStyle::Alert || showsAsPopover() ? 17 : 20;
  button->titleLabel()->setFont(action->style() == AlertActionStyle::Cancel ? Font::boldSystemFontOfSize(size)
                                                                            : Font::systemFontOfSize(size));
  button->setEnabled(action->isEnabled());
  // Both captures are weak, so a button does not keep its controller or its action alive.
  button->addAction(ControlEvent::TouchUpInside, [weakSelf = weak_from_this(), weakAction = std::weak_ptr(action)] {
    const auto self = std::static_pointer_cast<AlertController>(weakSelf.lock());
    const auto tapped = weakAction.lock();
    if (self && tapped) self->tapAction(*tapped);
  });
  action->button_ = button;
  view.addSubview(button);
  // Each new button calls for a new layout, so placeViews runs again.
  view.setNeedsLayout();
}

std::vector<std::pair<std::shared_ptr<Button>, AlertActionStyle>> AlertController::buttonsInOrder() const {
  std::vector<std::pair<std::shared_ptr<Button>, AlertActionStyle>> buttons;
  for (const auto& action : actions_) {
    // An action whose button is gone is skipped.
    if (auto button = action->button_.lock()) buttons.emplace_back(std::move(button), action->style());
  }
  // The cancel button comes first of two side by side, else last.
  const bool sideBySide = preferredStyle_ == AlertControllerStyle::Alert && buttons.size() == 2;
  // With Cancel and OK on an alert, the test holds for Cancel, so Cancel moves first. With Cancel,
  // A and B, it holds for A and B, giving A, B, Cancel. Either way the other buttons keep the
  // order they were added in.
  std::stable_partition(buttons.begin(), buttons.end(), [sideBySide](const auto& button) {
    return (button.second == AlertActionStyle::Cancel) == sideBySide;
  });
  return buttons;
}

void AlertController::placeViews(AlertView& view) {
  view.cards.clear();
  view.separators.clear();
  const Rect area = view.bounds();
  const auto buttons = buttonsInOrder();
  const bool alert = preferredStyle_ == AlertControllerStyle::Alert;
  const bool popover = showsAsPopover();
  // An action sheet spans the area less 8 on each side: a width of 390 gives 374.
  const double width = alert ? alertWidth : popover ? popoverWidth : std::max(0.0, area.width() - 2 * sheetGap);
  const double buttonHeight = alert ? alertButtonHeight : popover ? popoverButtonHeight : sheetButtonHeight;
  // An action sheet's cancel button has a card of its own.
  const bool separateCancel = !alert && !popover && !buttons.empty() && buttons.back().second == AlertActionStyle::Cancel;
  const std::size_t onMainCard = buttons.size() - (separateCancel ? 1 : 0);
  const bool sideBySide = alert && buttons.size() == 2;

  // The main card's height, then its place.
  const bool hasText = titleLabel_ || messageLabel_ || !textFields_.empty();
  double textHeight = 0;
  if (hasText) {
    // A title, a message and one field give 32 + 22 + 20 + 36 = 110.
    textHeight = 2 * padding + (titleLabel_ ? 22 : 0) + (messageLabel_ ? 20 : 0) +
                 static_cast<double>(textFields_.size()) * (fieldHeight + 8);
  }
  // Two side-by-side buttons share a single row.
  const double buttonsHeight = sideBySide ? buttonHeight : static_cast<double>(onMainCard) * buttonHeight;
  const double cardHeight = textHeight + buttonsHeight;
  Rect card = Rect::make((area.width() - width) / 2, (area.height() - cardHeight) / 2, width, cardHeight);
  if (!alert && !popover) {
    const double below = separateCancel ? buttonHeight + sheetGap : 0;
    // With an area height of 800 and three 57-high buttons (171), below is 65 and the card starts
    // at 556. The cancel card then starts at 735 and ends at 792, 8 above the bottom.
    card.origin.y = area.height() - sheetGap - below - cardHeight;
  }
  if (popover) {
    const auto source = popover_->sourceView();
    // With no source view, `from` is an empty rectangle at the origin, so the card is placed from
    // the top-left corner.
    const Rect from = source ? source->convertRectToView(popover_->sourceRect(), &view) : Rect{};
    const double middle = from.origin.x + from.width() / 2;
    // The max keeps the upper bound no lower than the lower one, as std::clamp requires, when the
    // area is narrower than the card plus both gaps.
    card.origin.x = std::clamp(middle - width / 2, sheetGap, std::max(sheetGap, area.width() - width - sheetGap));
    const double belowSource = from.origin.y + from.height() + sheetGap;
    // The card goes below the source if it fits, else above it, but never above the top gap.
    card.origin.y = belowSource + cardHeight <= area.height() ? belowSource
                                                              : std::max(sheetGap, from.origin.y - sheetGap - cardHeight);
  }
  view.cards.push_back(card);

  const double inner = card.origin.x + padding;
  const double innerWidth = width - 2 * padding;
  double y = card.origin.y + (hasText ? padding : 0);
  if (titleLabel_) {
    titleLabel_->setFrame(Rect::make(inner, y, innerWidth, 22));
    y += 22;
  }
  if (messageLabel_) {
    messageLabel_->setFrame(Rect::make(inner, y, innerWidth, 20));
    y += 20;
  }
  for (const auto& field : textFields_) {
    y += 8;
    field->setFrame(Rect::make(inner, y, innerWidth, fieldHeight));
    y += fieldHeight;
  }
  // Buttons start right after the text block, whose height already includes the bottom padding.
  y = card.origin.y + textHeight;
  const double right = card.origin.x + width;
  for (std::size_t index = 0; index < onMainCard; ++index) {
    const auto& button = buttons[index].first;
    Rect frame = Rect::make(card.origin.x, y, width, buttonHeight);
    if (sideBySide) frame = Rect::make(card.origin.x + static_cast<double>(index) * width / 2, y, width / 2, buttonHeight);
    button->setFrame(frame);
    // Stacked buttons each get a line across their top edge, except the first when there is no
    // text above it. Side by side, the first button gets that top line and the second a vertical
    // line down its left edge.
    if (index == 0 || !sideBySide) {
      if (index > 0 || hasText) view.separators.emplace_back(Point{card.origin.x, frame.origin.y}, Point{right, frame.origin.y});
    } else {
      view.separators.emplace_back(Point{frame.origin.x, y}, Point{frame.origin.x, y + buttonHeight});
    }
    if (!sideBySide) y += buttonHeight;
  }
  if (separateCancel) {
    const Rect cancel = Rect::make(card.origin.x, card.origin.y + cardHeight + sheetGap, width, buttonHeight);
    view.cards.push_back(cancel);
    buttons.back().first->setFrame(cancel);
  }
}

void AlertController::tapOutside() {
  // Only a popover reacts; a tap outside an alert or a sheet does nothing.
  if (showsAsPopover()) (void)cancel();
}

bool AlertController::performEscape() { return cancel(); }

bool AlertController::cancel() {
  if (tapped_) return false;
  const auto cancelAction = std::find_if(actions_.begin(), actions_.end(), [](const auto& action) {
    return action->style() == AlertActionStyle::Cancel;
  });
  if (cancelAction != actions_.end()) {
    tapAction(**cancelAction);
    return true;
  }
  // Without a cancel action, an alert or a sheet stays up, and the result false reports that
  // nothing happened.
  if (!showsAsPopover()) return false;
  // Set before dismissing, so a button tapped during the fade does nothing.
  tapped_ = true;
  dismissViewControllerAnimated(true);
  return true;
}

}  // namespace platform
