#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"
#include "platform/storage/Coding.h"

namespace platform {

// Reads archive data made by KeyedArchiver. Reading is strict: data that is not such an
// archive, is cut short, or holds something else where a value or an object of a class is
// asked for gives nothing (none or null) rather than part of an object, and never throws.
// Once one read inside an archive fails, every later read and the whole result give nothing.
// An unarchiver is made by the static functions for one archive and lives only during the
// factories' calls; used on one thread. The class registry is process-wide and thread-safe.
class KeyedUnarchiver {
 public:
  // Makes an object of the class from the unarchiver of its keys; gives null to refuse what
  // it reads.
  using Factory = std::function<std::shared_ptr<Coding>(KeyedUnarchiver& coder)>;

  // How objects archived under `className` are made again; a later registration under the
  // same name replaces the earlier one.
  static void registerClass(std::string className, Factory factory);

  // The archive's root value; none when the data is not an archive of a value.
  [[nodiscard]] static std::optional<Value> unarchivedValueFromData(const Data& data);
  // The archive's root object; null when the data is not an archive of an object of class T
  // (or of one derived from it).
  template <class T>
  [[nodiscard]] static std::shared_ptr<T> unarchivedObjectOfClass(const Data& data) {
    return std::dynamic_pointer_cast<T>(unarchivedObjectFromData(data));
  }

  [[nodiscard]] bool containsValueForKey(std::string_view key) const;
  // The value under the key; none when the key is absent or holds an object.
  [[nodiscard]] std::optional<Value> decodeObjectForKey(std::string_view key);
  // The object under the key; null when the key is absent or holds a value or an object of
  // another class.
  template <class T>
  [[nodiscard]] std::shared_ptr<T> decodeObjectOfClass(std::string_view key) {
    std::shared_ptr<Coding> object = decodeCodingObjectForKey(key);
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(object);
    if (object && !typed) fail();
    return typed;
  }

  KeyedUnarchiver(const KeyedUnarchiver&) = delete;
  KeyedUnarchiver& operator=(const KeyedUnarchiver&) = delete;

 private:
  // Shared by the unarchivers of one archive.
  struct Session {
    bool failed = false;
  };

  KeyedUnarchiver(const Dictionary& keys, Session& session) : keys_(keys), session_(session) {}

  [[nodiscard]] static std::shared_ptr<Coding> unarchivedObjectFromData(const Data& data);
  // The object an entry holds; null, and the session failed, when it holds none.
  [[nodiscard]] static std::shared_ptr<Coding> objectFromEntry(const Value& entry,
                                                               Session& session);
  // The entry under the key; null when absent, or when the archive already failed.
  [[nodiscard]] const Value* entryForKey(std::string_view key) const;
  [[nodiscard]] std::shared_ptr<Coding> decodeCodingObjectForKey(std::string_view key);
  void fail() { session_.failed = true; }

  const Dictionary& keys_;
  Session& session_;
};

}  // namespace platform
