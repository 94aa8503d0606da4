#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

namespace platform {

namespace {

constexpr double lineHeight = 44;
constexpr double cardWidth = 270;

}  // namespace

AlertAction::AlertAction(PassKey /*key*/, std::string title, AlertActionStyle style, Handler handler)
    : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}

std::shared_ptr<AlertAction> AlertAction::actionWithTitle(std::string title, AlertActionStyle style,
                                                          Handler handler) {
  return std::make_shared<AlertAction>(PassKey{}, std::move(title), style, std::move(handler));
}

void AlertAction::setEnabled(bool enabled) {
  requireMainThread();
  enabled_ = enabled;
  if (const auto button = button_.lock()) button->setEnabled(enabled);
}

void PopoverPresentationController::setSourceView(const std::shared_ptr<View>& view) {
  requireMainThread();
  sourceView_ = view;
}

void PopoverPresentationController::setSourceRect(Rect rect) {
  requireMainThread();
  sourceRect_ = rect;
}

AlertController::AlertController(MakeKey key, std::optional<std::string> title, std::optional<std::string> message,
                                 AlertControllerStyle preferredStyle)
    : ViewController(key), message_(std::move(message)), preferredStyle_(preferredStyle) {
  setTitle(std::move(title));
  if (preferredStyle == AlertControllerStyle::ActionSheet &&
      Device::currentDevice().userInterfaceIdiom() == UserInterfaceIdiom::Pad) {
    popover_ = std::make_shared<PopoverPresentationController>();
  }
}

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
  requireMainThread();
  if (!action) return;
  actions_.push_back(action);
  if (isViewLoaded()) addButton(*view(), action);
}

void AlertController::addTextFieldWithConfigurationHandler(const std::function<void(TextField&)>& configuration) {
  requireMainThread();
  if (preferredStyle_ != AlertControllerStyle::Alert) return;
  auto field = make<TextField>(Rect::make(0, 0, cardWidth, lineHeight));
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
  if (tapped_ || found == actions_.end() || !action.isEnabled()) return;
  tapped_ = true;
  // Held: dismissing lets go of the alert, and the handler may outlive the last reference.
  const auto self = shared_from_this();
  const auto tapped = *found;
  dismissViewControllerAnimated(true);
  if (tapped->handler_) tapped->handler_(*tapped);
}

void AlertController::loadView() {
  auto view = make<View>(Screen::mainScreen().bounds());
  const double left = (view->bounds().width() - cardWidth) / 2;
  double y = view->bounds().height() / 3;
  for (const auto& text : {title(), message_}) {
    if (!text) continue;
    auto label = make<Label>(Rect::make(left, y, cardWidth, lineHeight));
    label->setText(*text);
    label->setTextAlignment(TextAlignment::Center);
    view->addSubview(label);
    y += lineHeight;
  }
  for (const auto& field : textFields_) {
    field->setFrame(Rect::make(left, y, cardWidth, lineHeight));
    view->addSubview(field);
    y += lineHeight;
  }
  setView(view);
  for (const auto& action : actions_) addButton(*view, action);
}

void AlertController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (!textFields_.empty()) (void)textFields_.front()->becomeFirstResponder();
}

void AlertController::addButton(View& view, const std::shared_ptr<AlertAction>& action) {
  double y = view.bounds().height() / 3;
  for (const auto& subview : view.subviews()) y = std::max(y, subview->frame().origin.y + lineHeight);
  auto button = make<Button>(Rect::make((view.bounds().width() - cardWidth) / 2, y, cardWidth, lineHeight));
  button->setTitle(action->title(), ControlState::Normal);
  if (action->style() == AlertActionStyle::Destructive) button->setTitleColor(Color{1, 0.23, 0.19, 1}, ControlState::Normal);
  button->setEnabled(action->isEnabled());
  button->addAction(ControlEvent::TouchUpInside, [weakSelf = weak_from_this(), weakAction = std::weak_ptr(action)] {
    const auto self = std::static_pointer_cast<AlertController>(weakSelf.lock());
    const auto tapped = weakAction.lock();
    if (self && tapped) self->tapAction(*tapped);
  });
  action->button_ = button;
  view.addSubview(button);
}

}  // namespace platform
