#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Value.h"
#include "platform/store/ObjectSchema.h"

namespace platform {

class ObjectStore;
class ListBase;

// The base of every stored record class. A subclass declares its class in a static schema()
// and gives its properties plain getters and setters over the typed accessors below:
//
//   class Bookmark final : public StoredObject {
//    public:
//     static const ObjectSchema& schema();  // {"Bookmark", "uniqueKey",
//                                            //  {PropertySchema::requiredString("uniqueKey"),
//                                            //   PropertySchema::string("title", "")}}
//     Bookmark() : StoredObject(schema()) {}
//     std::optional<std::string> title() const { return stringValue("title"); }
//     void setTitle(std::optional<std::string> title) { setStringValue("title", std::move(title)); }
//   };
//
// Records are made as std::shared_ptr. One made with the plain constructor is unmanaged: it
// holds its values in memory, starting from the declared defaults, until an ObjectStore adds
// it. From then on it is managed: every read and write goes to the store, so it sees what any
// thread committed, and writes happen only inside the store's write transaction (a write
// outside one is a programming error, asserted where it happens). A managed record belongs to
// its store's thread; another thread fetches the record again by primary key. A record whose
// row was deleted, by any thread, or whose add was cancelled, is invalidated: it reads as null
// and 0, and writes to it change nothing.
class StoredObject : public std::enable_shared_from_this<StoredObject> {
 public:
  virtual ~StoredObject();
  StoredObject(const StoredObject&) = delete;
  StoredObject& operator=(const StoredObject&) = delete;

  [[nodiscard]] const ObjectSchema& objectSchema() const { return schema_; }
  [[nodiscard]] bool isInvalidated() const;
  // Whether both are the same record of the same store; an unmanaged record is only itself.
  [[nodiscard]] bool isSameObject(const StoredObject& other) const;
  [[nodiscard]] Value primaryKeyValue() const;

 protected:
  explicit StoredObject(const ObjectSchema& schema);

  // The property must be declared with the accessor's type.
  [[nodiscard]] std::optional<std::string> stringValue(std::string_view property) const;
  void setStringValue(std::string_view property, std::optional<std::string> value);
  [[nodiscard]] std::int64_t integerValue(std::string_view property) const;
  void setIntegerValue(std::string_view property, std::int64_t value);

 private:
  friend class ObjectStore;
  friend class ListBase;

  [[nodiscard]] bool isManaged() const { return store_ != nullptr; }
  [[nodiscard]] std::size_t indexOf(std::string_view property, PropertyType type) const;
  [[nodiscard]] Value value(std::size_t property) const;
  void setValue(std::size_t property, Value value);

  const ObjectSchema& schema_;
  // Unmanaged: the values and lists, by property index (an entry of the other kind is unused).
  std::vector<Value> values_;
  std::vector<std::vector<std::shared_ptr<StoredObject>>> lists_;
  // Managed: the store and the record's row; row 0 once the add was cancelled.
  std::shared_ptr<ObjectStore> store_;
  std::int64_t row_ = 0;
};

// Makes an unmanaged record of a class, for the store to manage one it has read.
using RecordFactory = std::shared_ptr<StoredObject> (*)();
template <class T>
std::shared_ptr<StoredObject> makeRecord() {
  return std::make_shared<T>();
}

namespace store_detail {

template <class T>
std::vector<std::shared_ptr<T>> downcast(const std::vector<std::shared_ptr<StoredObject>>& records) {
  std::vector<std::shared_ptr<T>> typed;
  typed.reserve(records.size());
  for (const auto& record : records) typed.push_back(std::static_pointer_cast<T>(record));
  return typed;
}

}  // namespace store_detail

}  // namespace platform
