/*
 * Keeps each pasteboard's single item as a map from type identifier to bytes. The text and URL
 * accessors convert onto dataForPasteboardType and setData, and every write goes through
 * replaceItem. That swaps the whole item, raises the change count and posts the change
 * notification. The general and named pasteboards are made on first request and held in function
 * statics that are never freed.
 */
#include "platform/ui/Pasteboard.h"

#include <utility>

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"

namespace platform {

namespace {

// Copies bytes one to one into chars, with no check of the encoding.
std::string textOf(const Data& data) { return std::string(data.begin(), data.end()); }

Data bytesOf(const std::string& text) { return Data(text.begin(), text.end()); }

}  // namespace

Pasteboard::Pasteboard(MakeKey /*key*/, std::string name) : name_(std::move(name)) {}

std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard() {
  requireMainThread();
  // Allocated and never deleted, so the shared pointer is still there during static destruction.
  static const auto* general = new std::shared_ptr<Pasteboard>(make<Pasteboard>("general"));
  return *general;
}

std::shared_ptr<Pasteboard> Pasteboard::withName(const std::string& name, Create create) {
  requireMainThread();
  // Kept for the life of the process, like the pasteboards in it.
  static auto* named = new std::map<std::string, std::shared_ptr<Pasteboard>>();
  if (const auto found = named->find(name); found != named->end()) return found->second;
  if (create == Create::No) return nullptr;
  // A name that is already present returned above, so emplace here always inserts.
  return named->emplace(name, make<Pasteboard>(name)).first->second;
}

std::optional<std::string> Pasteboard::string() const {
  const auto data = dataForPasteboardType(stringType);
  if (!data) return std::nullopt;
  return textOf(*data);
}

void Pasteboard::setString(const std::string& string) { setData(bytesOf(string), stringType); }

std::optional<URL> Pasteboard::url() const {
  const auto data = dataForPasteboardType(urlType);
  if (!data) return std::nullopt;
  return URL::fromString(textOf(*data));
}

void Pasteboard::setURL(const URL& url) { setData(bytesOf(url.absoluteString()), urlType); }

void Pasteboard::setURLWithText(const URL& url) {
  // Both types hold the same absolute-string bytes, so string() on this pasteboard then returns
  // the URL's text.
  replaceItem({{urlType, bytesOf(url.absoluteString())}, {stringType, bytesOf(url.absoluteString())}});
}

std::optional<Data> Pasteboard::dataForPasteboardType(const std::string& type) const {
  requireMainThread();
  const auto found = item_.find(type);
  if (found == item_.end()) return std::nullopt;
  return found->second;
}

void Pasteboard::setData(Data data, const std::string& forPasteboardType) {
  replaceItem({{forPasteboardType, std::move(data)}});
}

void Pasteboard::replaceItem(std::map<std::string, Data> item) {
  requireMainThread();
  item_ = std::move(item);
  // Raised on every set, even when the new item equals the old one.
  ++changeCount_;
  NotificationCenter::defaultCenter().post(changedNotification, this);
}

}  // namespace platform
