#include "platform/storage/UserDefaults.h"

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/PropertyList.h"

namespace platform {
namespace {

Dictionary loadedValues(const std::string& filePath) {
  Error error;
  std::optional<Dictionary> values = propertylist::readDictionaryFile(filePath, &error);
  if (values) return std::move(*values);
  if (error.code != static_cast<std::int64_t>(propertylist::ErrorCode::FileNotFound)) {
    log("Could not read the user defaults in %s: %s; starting empty", filePath.c_str(),
        error.localizedDescription().c_str());
  }
  return {};
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
  static UserDefaults* instance = new UserDefaults(path::appendingPathComponent(
      apphome::preferencesDirectory(), Bundle::mainBundle().bundleIdentifier() + ".plist"));
  return *instance;
}

UserDefaults::UserDefaults(std::string filePath)
    : filePath_(std::move(filePath)), values_(loadedValues(filePath_)) {}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  const auto entry = values_.find(std::string(key));
  if (entry == values_.end()) return std::nullopt;
  return entry->second;
}

void UserDefaults::setObject(std::string_view key, Value value) {
  if (value.isNull()) {
    removeObjectForKey(key);
    return;
  }
  const std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::move(value));
  ++changeCount_;
}

void UserDefaults::removeObjectForKey(std::string_view key) {
  const std::lock_guard lock(mutex_);
  values_.erase(std::string(key));
  ++changeCount_;
}

bool UserDefaults::boolForKey(std::string_view key) const {
  const std::optional<Value> value = objectForKey(key);
  return value ? value->asBoolean().value_or(false) : false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
  const std::optional<Value> value = objectForKey(key);
  return value ? value->asInteger().value_or(0) : 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
  const std::optional<Value> value = objectForKey(key);
  return value ? value->asReal().value_or(0) : 0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
  const std::optional<Value> value = objectForKey(key);
  if (!value || !value->asString()) return std::nullopt;
  return *value->asString();
}

bool UserDefaults::synchronize() {
  const std::lock_guard writing(synchronizeMutex_);
  Dictionary snapshot;
  std::uint64_t snapshotChangeCount = 0;
  {
    const std::lock_guard lock(mutex_);
    if (changeCount_ == savedChangeCount_) return true;
    snapshot = values_;
    snapshotChangeCount = changeCount_;
  }

  Error error;
  if (!propertylist::writeFile(Value(std::move(snapshot)), filePath_, &error)) {
    log("Could not save the user defaults to %s: %s", filePath_.c_str(),
        error.localizedDescription().c_str());
    return false;
  }
  const std::lock_guard lock(mutex_);
  savedChangeCount_ = snapshotChangeCount;
  return true;
}

std::string UserDefaults::filePath() const { return filePath_; }

}  // namespace platform
