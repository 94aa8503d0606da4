#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/store/ObjectSchema.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoredObject.h"

namespace platform {

// A handle on an ordered to-many list property of a record. It reads and changes the list
// where it lives, in memory while the owner is unmanaged and in the store once it is managed,
// so a handle taken before the add goes on working after it. A record may be listed more than
// once. Deleting a listed record takes it out of every list; deleting the owner leaves the
// listed records. A managed owner's list changes only inside a write transaction and takes
// records of the same store only. An index past the end is a programming error.
class ListBase {
 public:
  [[nodiscard]] std::size_t count() const;
  void moveObjectAtIndex(std::size_t from, std::size_t toIndex);
  void removeObjectAtIndex(std::size_t index);

 protected:
  ListBase(const StoredObject& owner, std::string_view property, const ObjectSchema& listedSchema);

  [[nodiscard]] std::shared_ptr<StoredObject> objectAt(std::size_t index, RecordFactory make) const;
  [[nodiscard]] std::optional<std::size_t> indexOf(const StoredObject& object) const;
  void insert(const std::shared_ptr<StoredObject>& object, std::size_t index);
  [[nodiscard]] std::vector<std::shared_ptr<StoredObject>> matching(const std::optional<Predicate>& predicate,
                                                                    RecordFactory make) const;

 private:
  using Records = std::vector<std::shared_ptr<StoredObject>>;
  using Rows = std::vector<std::int64_t>;

  // Calls `use` with the list's entries: the records of an unmanaged owner, the rows of a
  // managed one.
  template <class Use>
  auto withEntries(const Use& use) const;
  // Lets `change` edit the entries, then stores them for a managed owner.
  template <class Change>
  void edit(const Change& change);
  [[nodiscard]] std::shared_ptr<StoredObject> recordOf(const std::shared_ptr<StoredObject>& entry, RecordFactory make) const;
  [[nodiscard]] std::shared_ptr<StoredObject> recordOf(std::int64_t entry, RecordFactory make) const;
  [[nodiscard]] bool isEntryOf(const std::shared_ptr<StoredObject>& entry, const StoredObject& object) const;
  [[nodiscard]] bool isEntryOf(std::int64_t entry, const StoredObject& object) const;
  [[nodiscard]] std::shared_ptr<StoredObject> entryFor(const Records&, const std::shared_ptr<StoredObject>& object) const;
  [[nodiscard]] std::int64_t entryFor(const Rows&, const std::shared_ptr<StoredObject>& object) const;

  std::shared_ptr<StoredObject> owner_;
  std::size_t property_;
};

template <class T>
class List final : public ListBase {
 public:
  // The list property `property` of `owner`, a record made as a std::shared_ptr.
  List(const StoredObject& owner, std::string_view property) : ListBase(owner, property, T::schema()) {}

  [[nodiscard]] std::shared_ptr<T> objectAtIndex(std::size_t index) const {
    return std::static_pointer_cast<T>(objectAt(index, &makeRecord<T>));
  }
  // The first position of the record; none when it is not listed.
  [[nodiscard]] std::optional<std::size_t> indexOfObject(const T& object) const { return indexOf(object); }
  void addObject(const std::shared_ptr<T>& object) { insert(object, count()); }
  void insertObject(const std::shared_ptr<T>& object, std::size_t index) { insert(object, index); }
  // The listed records that match `predicate` (all of them without one), in list order.
  [[nodiscard]] std::vector<std::shared_ptr<T>> objects(const std::optional<Predicate>& predicate = std::nullopt) const {
    return store_detail::downcast<T>(matching(predicate, &makeRecord<T>));
  }
};

}  // namespace platform
