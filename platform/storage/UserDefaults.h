#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

namespace platform {

// The user's defaults: a dictionary of property-list values kept in the property-list file
// <home>/Library/Preferences/<bundle identifier>.plist. Loaded at first use; set values are
// kept in memory and reach the file on synchronize(), which rewrites it atomically when
// anything was set since the last write (a set with an unchanged value counts). Setting a
// null value removes the key. Thread-safe: values are copied in and out under a lock, and
// writes to the file are serialized.
//
// A file that cannot be read whole at first use is not lost: every entry that can still be
// read is kept, the damaged file is renamed beside it with the time in its name
// ("<identifier>.damaged-20170305T140709Z.plist") before anything is written over it, the
// entries read are written back at once, and one line in the log says what happened.
class UserDefaults {
 public:
  [[nodiscard]] static UserDefaults& standardUserDefaults();

  [[nodiscard]] std::optional<Value> objectForKey(std::string_view key) const;
  // A value that the file cannot hold (a null inside it, a date outside years 0001-9999...) is
  // refused with a log line and false, and the key keeps its old value: one bad value never
  // keeps the others from reaching the file. Like synchronize(), callers that have nothing
  // better to do than log may ignore the result.
  bool setObject(std::string_view key, Value value);
  void removeObjectForKey(std::string_view key);

  // Conveniences over objectForKey(): zero, false or none when absent or of another type.
  [[nodiscard]] bool boolForKey(std::string_view key) const;
  [[nodiscard]] std::int64_t integerForKey(std::string_view key) const;
  [[nodiscard]] double doubleForKey(std::string_view key) const;
  [[nodiscard]] std::optional<std::string> stringForKey(std::string_view key) const;

  // Writes pending changes; false when the file could not be written (the changes stay
  // pending and the failure is logged).
  bool synchronize();

  // The file behind these defaults.
  [[nodiscard]] std::string filePath() const;

  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

 private:
  explicit UserDefaults(std::string filePath);
  void load();
  // Renames the damaged file out of the way; false, with a log line, when it cannot.
  bool keepDamagedFileAside();

  const std::string filePath_;
  // Held across a whole synchronize(), so that writes reach the file in the order made.
  std::mutex synchronizeMutex_;
  // What was wrong with the file found at first use, until it is kept aside; guarded by
  // synchronizeMutex_.
  struct Damage {
    std::string reason;
    std::size_t entriesRead = 0;
  };
  std::optional<Damage> damage_;
  mutable std::mutex mutex_;  // guards the fields below
  Dictionary values_;
  // Counts sets and removals; the file holds the values as of savedChangeCount_.
  std::uint64_t changeCount_ = 0;
  std::uint64_t savedChangeCount_ = 0;
};

}  // namespace platform
