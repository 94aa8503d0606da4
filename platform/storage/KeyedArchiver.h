#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"
#include "platform/storage/Coding.h"

namespace platform {

// Writes a property-list value, or an object that encodes itself (Coding), into archive data
// that KeyedUnarchiver reads back. Every string survives, whatever bytes it holds. An
// archiver is made by archivedDataWithRootObject() for one object and lives only during its
// encodeWithCoder(); used on one thread.
class KeyedArchiver {
 public:
  // None when the root cannot be archived: a value holding a null or a date outside years
  // 0001-9999, or objects nested more than maximumObjectDepth deep (a cycle, say).
  [[nodiscard]] static std::optional<Data> archivedDataWithRootObject(const Value& root);
  [[nodiscard]] static std::optional<Data> archivedDataWithRootObject(const Coding& root);

  static constexpr int maximumObjectDepth = 64;

  // A null value writes nothing, so that the key decodes as absent.
  void encodeObject(const Value& value, std::string_view key);
  void encodeObject(const Coding& object, std::string_view key);

  KeyedArchiver(const KeyedArchiver&) = delete;
  KeyedArchiver& operator=(const KeyedArchiver&) = delete;

 private:
  explicit KeyedArchiver(int depth) : depth_(depth) {}

  // The entry of an object, or none when it nests too deep.
  [[nodiscard]] static std::optional<Value> objectEntry(const Coding& object, int depth);
  [[nodiscard]] static std::optional<Data> archivedData(std::optional<Value> top);

  int depth_;
  Dictionary keys_;
  bool failed_ = false;
};

}  // namespace platform
