/*
 * Keeps a dictionary of user settings in memory, loaded once from a property-list file at
 * construction and written back by synchronize. Every change bumps changeCount_, and synchronize
 * writes only when that differs from savedChangeCount_. It copies the dictionary under mutex_ and
 * writes outside it, while synchronizeMutex_ keeps two writes from overlapping. A file that cannot
 * be read whole is salvaged into values_ and moved aside under a free name before anything
 * replaces it, so its bytes are kept.
 */
#include "platform/storage/UserDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/PropertyList.h"

namespace platform {
namespace {

// "20170305T140709Z": the time, in UTC, for a file name.
std::string fileNameTime(Date date) {
  // The cast drops any fraction of a second; when gmtime_r fails, the name reads "unknown-time".
  const auto seconds = static_cast<std::time_t>(date.timeIntervalSince1970);
  std::tm fields{};
  char text[32] = "unknown-time";
  if (gmtime_r(&seconds, &fields)) std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &fields);
  return text;
}

// Anything but a plain "no such file" counts as taken.
bool exists(const std::string& path) {
  struct stat status {};
  // lstat rather than stat, so a dangling symbolic link still counts as taken; so does an error
  // such as EACCES, so no name is picked that might already be in use.
  return ::lstat(path.c_str(), &status) == 0 || errno != ENOENT;
}

// A name beside `path` for keeping a damaged copy of it, taken by nothing yet.
std::optional<std::string> damagedCopyPath(const std::string& path) {
  const std::string stem = path::deletingPathExtension(path) + ".damaged-" +
                           fileNameTime(clock::now());
  const std::string extension = path::pathExtension(path);
  // When a hundred names in a row are taken the result is none, and keepDamagedFileAside then
  // refuses to write.
  constexpr int attempts = 100;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    const std::string name = attempt == 1 ? stem : stem + "-" + std::to_string(attempt);
    const std::string candidate = path::appendingPathExtension(name, extension);
    if (!exists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
  // Created once on first use, since a function-local static is initialized only once even with
  // racing threads; it is never deleted, so it stays usable while other statics are destroyed at
  // exit.
  static UserDefaults* instance = new UserDefaults(path::appendingPathComponent(
      apphome::preferencesDirectory(), Bundle::mainBundle().bundleIdentifier() + ".plist"));
  return *instance;
}

// Because loading happens here, the first standardUserDefaults call reads the file and, when it is
// damaged, also writes it.
UserDefaults::UserDefaults(std::string filePath) : filePath_(std::move(filePath)) { load(); }

void UserDefaults::load() {
  std::string contents;
  files::FileFailure failure;
  if (!files::readWholeFile(filePath_, contents, failure)) {
    // A missing file means an empty store with no damage, and nothing is written.
    if (failure.errorNumber == ENOENT) return;
    // Any other read failure records damage and leaves values_ empty; the synchronize below then
    // moves the unreadable file aside and writes an empty dictionary.
    damage_ = Damage{failure.description};
  } else {
    Error error;
    std::optional<Value> read = propertylist::deserialize(contents, &error);
    if (read && read->asDictionary()) {
      values_ = std::move(*read->asDictionary());
      return;
    }
    // Salvage gives nothing when the root is not a dictionary, so a readable file holding another
    // type ends with empty values but still counts as damaged.
    values_ = propertylist::salvageDictionary(contents);
    damage_ = Damage{read ? "it holds " + read->description() + ", not a dictionary"
                          : error.localizedDescription(),
                     values_.size()};
  }
  // What could be read goes back into the file at once, so that it is not lost with the
  // damaged file if nothing is set before the app ends.
  ++changeCount_;
  (void)synchronize();
}

std::optional<Value> UserDefaults::objectForKey(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  const auto entry = values_.find(std::string(key));
  if (entry == values_.end()) return std::nullopt;
  return entry->second;
}

bool UserDefaults::setObject(std::string_view key, Value value) {
  // Null cannot be stored, so it removes the key instead and reports success.
  if (value.isNull()) {
    removeObjectForKey(key);
    return true;
  }
  Error error;
  // Serializing here only checks that the value can be written, so a nested null, an out-of-range
  // date or too deep a nesting is refused now rather than making synchronize fail; the text is
  // discarded.
  if (!propertylist::serialize(value, &error)) {
    log("Refused to set the user default %.*s: %s", static_cast<int>(key.size()), key.data(),
        error.localizedDescription().c_str());
    return false;
  }
  const std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), std::move(value));
  ++changeCount_;
  return true;
}

void UserDefaults::removeObjectForKey(std::string_view key) {
  const std::lock_guard lock(mutex_);
  values_.erase(std::string(key));
  // Counted even when the key was absent, so the next synchronize writes the file again.
  ++changeCount_;
}

bool UserDefaults::boolForKey(std::string_view key) const {
  const std::optional<Value> value = objectForKey(key);
  // A missing key, or a value that asBoolean does not give, yields false; integerForKey and
  // doubleForKey give 0 the same way.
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
  // The damaged file must be moved aside before the new one replaces it; if that fails, nothing is
  // written and the counts stay unequal, so a later call tries again.
  if (damage_ && !keepDamagedFileAside()) return false;

  Error error;
  if (!propertylist::writeFile(Value(std::move(snapshot)), filePath_, &error)) {
    log("Could not save the user defaults to %s: %s", filePath_.c_str(),
        error.localizedDescription().c_str());
    return false;
  }
  const std::lock_guard lock(mutex_);
  // Records the snapshot's count, not the current one, so a change made during the write leaves
  // the counts unequal and the next synchronize saves it.
  savedChangeCount_ = snapshotChangeCount;
  return true;
}

bool UserDefaults::keepDamagedFileAside() {
  const std::optional<std::string> copyPath = damagedCopyPath(filePath_);
  // A rename that fails with ENOENT means the file is already gone, which counts as moved.
  const bool moved = copyPath && (::rename(filePath_.c_str(), copyPath->c_str()) == 0 ||
                                  errno == ENOENT);  // gone already: nothing to keep
  if (!moved) {
    log("Could not read the user defaults in %s whole (%s), nor move the file aside (%s); "
        "not writing over it",
        filePath_.c_str(), damage_->reason.c_str(), copyPath ? std::strerror(errno) : "no free name");
    return false;
  }
  log("Could not read the user defaults in %s whole (%s); kept the %zu entries that could be "
      "read and moved the file to %s",
      filePath_.c_str(), damage_->reason.c_str(), damage_->entriesRead, copyPath->c_str());
  // Cleared so that later synchronize calls write straight over the file.
  damage_.reset();
  return true;
}

std::string UserDefaults::filePath() const { return filePath_; }

}  // namespace platform
