/*
 * Lays out a search bar's text field, an optional cancel button and an optional row of scope
 * buttons, and routes their events to the delegate and the search controller. The field and the
 * cancel button are made lazily on first access, so getters, setters and layout may add them as
 * subviews. The field's text-change and begin-editing notifications drive searchFieldDidChange and
 * searchFieldDidBeginEditing. Scope buttons are rebuilt whenever their titles are set, and the
 * selected one is drawn filled with the tint.
 */
#include "platform/ui/SearchBar.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/SearchController.h"
#include "platform/ui/TextField.h"

namespace platform {
namespace {

constexpr double margin = 8;
constexpr double fieldHeight = 30;
constexpr double cancelWidth = 60;

}  // namespace

SearchBar::SearchBar(MakeKey key, Rect frame) : View(key, frame) {}

const std::shared_ptr<TextField>& SearchBar::searchField() {
  // Later calls return the same field without subscribing again.
  if (searchField_) return searchField_;
  searchField_ = make<TextField>();
  addSubview(searchField_);
  // The subscriptions end with the bar, so `this` outlives every call.
  auto& center = NotificationCenter::defaultCenter();
  // Subscribes only with this field as sender, so other text fields' notifications never reach the
  // bar.
  textChanges_ = center.addObserver(TextField::textDidChangeNotification, searchField_.get(),
                                    [this](const Notification&) { searchFieldDidChange(); });
  editingBegins_ = center.addObserver(TextField::textDidBeginEditingNotification, searchField_.get(),
                                      [this](const Notification&) { searchFieldDidBeginEditing(); });
  return searchField_;
}

std::string SearchBar::text() { return searchField()->text(); }

void SearchBar::setText(std::string text) { searchField()->setText(std::move(text)); }

std::string SearchBar::placeholder() { return searchField()->placeholder(); }

void SearchBar::setPlaceholder(std::string placeholder) { searchField()->setPlaceholder(std::move(placeholder)); }

void SearchBar::setBarTintColor(std::optional<Color> color) {
  requireMainThread();
  barTintColor_ = color;
}

void SearchBar::setDelegate(std::weak_ptr<SearchBarDelegate> delegate) {
  requireMainThread();
  delegate_ = std::move(delegate);
}

void SearchBar::setScopeButtonTitles(std::vector<std::string> titles) {
  requireMainThread();
  // The old buttons are taken out of the view before the buttons for the new titles are made.
  for (const auto& button : scopeButtons_) button->removeFromSuperview();
  scopeButtons_.clear();
  scopeButtonTitles_ = std::move(titles);
  for (std::size_t index = 0; index < scopeButtonTitles_.size(); ++index) {
    auto button = make<Button>();
    button->setTitle(scopeButtonTitles_[index], ControlState::Normal);
    button->titleLabel()->setFont(Font::systemFontOfSize(13));
    // The action captures its own index and only a weak reference, so a button does not keep the
    // bar alive.
    button->addAction(ControlEvent::TouchUpInside, [weakSelf = weak_from_this(), index] {
      if (const auto self = std::static_pointer_cast<SearchBar>(weakSelf.lock())) self->scopeButtonTapped(index);
    });
    button->setHidden(!showsScopeBar_);
    addSubview(button);
    scopeButtons_.push_back(std::move(button));
  }
  // The selection goes back to the first scope, even when no titles were given.
  selectedScope_ = 0;
  showSelectedScope();
  setNeedsLayout();
}

void SearchBar::setSelectedScopeButtonIndex(std::size_t index) {
  requireMainThread();
  // An index out of range is ignored rather than clamped.
  if (index >= scopeButtons_.size()) return;
  selectedScope_ = index;
  showSelectedScope();
}

void SearchBar::showSelectedScope() {
  // As the segments of a segmented control: the chosen one filled with the tint.
  for (std::size_t at = 0; at < scopeButtons_.size(); ++at) {
    const bool selected = at == selectedScope_;
    // The selected button gets a tint background and a white title; the others get no background
    // and a tint-coloured title.
    scopeButtons_[at]->setBackgroundColor(selected ? std::optional(tintColor()) : std::nullopt);
    scopeButtons_[at]->setTitleColor(selected ? Color::white() : tintColor(), ControlState::Normal);
  }
}

void SearchBar::setShowsScopeBar(bool shows) {
  requireMainThread();
  showsScopeBar_ = shows;
  for (const auto& button : scopeButtons_) button->setHidden(!shows);
  setNeedsLayout();
}

const std::shared_ptr<Button>& SearchBar::cancelButton() {
  if (cancelButton_) return cancelButton_;
  cancelButton_ = make<Button>();
  cancelButton_->setTitle("Cancel", ControlState::Normal);
  // Hidden unless the cancel button is currently set to show.
  cancelButton_->setHidden(!showsCancelButton_);
  cancelButton_->addAction(ControlEvent::TouchUpInside, [weakSelf = weak_from_this()] {
    if (const auto self = std::static_pointer_cast<SearchBar>(weakSelf.lock())) self->cancelTapped();
  });
  addSubview(cancelButton_);
  return cancelButton_;
}

void SearchBar::setShowsCancelButton(bool shows) {
  requireMainThread();
  showsCancelButton_ = shows;
  cancelButton()->setHidden(!shows);
  setNeedsLayout();
}

void SearchBar::layoutSubviews() {
  const double width = bounds().width();
  const double cancel = showsCancelButton_ ? cancelWidth : 0;
  const double top = (rowHeight - fieldHeight) / 2;
  // The field is centred in the first row and loses 60 points of width while the cancel button
  // shows. A 320-wide bar gives a field 304 wide, or 244 with the cancel button.
  searchField()->setFrame(Rect::make(margin, top, std::max(0.0, width - 2 * margin - cancel), fieldHeight));
  // The cancel button keeps its place at the right edge even while hidden.
  if (cancelButton_) cancelButton_->setFrame(Rect::make(width - margin - cancelWidth, top, cancelWidth, fieldHeight));
  if (scopeButtons_.empty()) return;
  // The scope row shares the width minus both margins equally: 304 / 4 = 76 per button for a
  // 320-wide bar, one row below the field.
  const double buttonWidth = (width - 2 * margin) / static_cast<double>(scopeButtons_.size());
  for (std::size_t index = 0; index < scopeButtons_.size(); ++index) {
    scopeButtons_[index]->setFrame(
        Rect::make(margin + buttonWidth * static_cast<double>(index), rowHeight + top, buttonWidth, fieldHeight));
  }
}

void SearchBar::draw(Canvas& canvas) const {
  View::draw(canvas);
  // A hidden scope bar, or one with no buttons, gets no outline.
  if (!showsScopeBar_ || scopeButtons_.empty()) return;
  const Rect first = scopeButtons_.front()->frame();
  const Rect last = scopeButtons_.back()->frame();
  // Draws one 1-point outline around the whole scope row, from the first button's left edge to the
  // last button's right edge.
  canvas.stroke(Rect::make(first.origin.x, first.origin.y, last.origin.x + last.width() - first.origin.x, first.height()),
                tintColor(), 1);
}

// Does not make the field, so describing a bar never adds a subview.
std::string SearchBar::contentDescription() const { return searchField_ ? searchField_->contentDescription() : ""; }

void SearchBar::scopeButtonTapped(std::size_t index) {
  // Tapping the scope that is already selected sends nothing to the delegate.
  if (index == selectedScope_) return;
  setSelectedScopeButtonIndex(index);
  if (const auto delegate = delegate_.lock()) delegate->selectedScopeButtonIndexDidChange(*this, index);
}

void SearchBar::searchFieldDidChange() {
  // The delegate hears the new text before the search controller does.
  if (const auto delegate = delegate_.lock()) delegate->textDidChange(*this, searchField_->text());
  if (const auto controller = controller_.lock()) controller->searchTextDidChange();
}

void SearchBar::searchFieldDidBeginEditing() {
  if (const auto controller = controller_.lock()) controller->setActive(true);
}

void SearchBar::cancelTapped() {
  // The controller is made inactive last, after the field is emptied and has given up focus.
  searchField()->setText("");
  (void)searchField()->resignFirstResponder();
  if (const auto controller = controller_.lock()) controller->setActive(false);
}

}  // namespace platform
