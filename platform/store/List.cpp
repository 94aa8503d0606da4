/*
 * Implements the list handle over two kinds of entries: shared records in the owner's lists_ while
 * the owner is unmanaged, and row ids read from the store once it is managed. Each operation hands
 * a generic lambda to withEntries() or edit(), and overload resolution on the entry type picks the
 * matching recordOf(), isEntryOf() or entryFor(). A managed edit reads the whole list, changes the
 * copy and writes all of it back.
 */
#include "platform/store/List.h"

#include <cassert>

#include "platform/store/ObjectStore.h"

namespace platform {
namespace {

// Asserts in debug builds; in release a bad index makes the caller do nothing or return null.
// Insertion passes count + 1, so index == count is accepted and appends.
bool isValidIndex(std::size_t index, std::size_t count) {
  assert(index < count && "a list index lies inside the list");
  return index < count;
}

}  // namespace

// shared_from_this() needs the owner to be held by a std::shared_ptr, which the handle then keeps
// alive. The assert compares schemas by address, so listedSchema must be the very object the
// property declares.
ListBase::ListBase(const StoredObject& owner, std::string_view property,
                   [[maybe_unused]] const ObjectSchema& listedSchema)
    : owner_(std::const_pointer_cast<StoredObject>(owner.shared_from_this())),
      property_(owner.indexOf(property, PropertyType::List)) {
  assert(&owner.schema_.properties[property_].objectSchema() == &listedSchema &&
         "a list is used with the class it is declared to hold");
}

template <class Use>
auto ListBase::withEntries(const Use& use) const {
  // Managed entries are read from the store afresh on each call, so a handle sees changes made
  // through any other handle.
  if (!owner_->isManaged()) return use(owner_->lists_[property_]);
  return use(owner_->store_->listRows({owner_->schema_, property_, owner_->row_}));
}

template <class Change>
void ListBase::edit(const Change& change) {
  if (!owner_->isManaged()) {
    change(owner_->lists_[property_]);
    return;
  }
  ObjectStore& store = *owner_->store_;
  if (!store.isWritable()) return;
  const ObjectStore::ListScope list{owner_->schema_, property_, owner_->row_};
  Rows rows = store.listRows(list);
  // When change returns early on a bad index, the unchanged rows are still written back.
  change(rows);
  store.writeListRows(list, rows);
}

std::size_t ListBase::count() const {
  return withEntries([](const auto& entries) { return entries.size(); });
}

std::shared_ptr<StoredObject> ListBase::objectAt(std::size_t index, RecordFactory make) const {
  return withEntries([&](const auto& entries) -> std::shared_ptr<StoredObject> {
    if (!isValidIndex(index, entries.size())) return nullptr;
    return recordOf(entries[index], make);
  });
}

std::optional<std::size_t> ListBase::indexOf(const StoredObject& object) const {
  return withEntries([&](const auto& entries) -> std::optional<std::size_t> {
    for (std::size_t index = 0; index < entries.size(); ++index) {
      if (isEntryOf(entries[index], object)) return index;
    }
    return std::nullopt;
  });
}

void ListBase::insert(const std::shared_ptr<StoredObject>& object, std::size_t index) {
  edit([&](auto& entries) {
    if (!isValidIndex(index, entries.size() + 1)) return;
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), entryFor(entries, object));
  });
}

void ListBase::moveObjectAtIndex(std::size_t from, std::size_t toIndex) {
  edit([&](auto& entries) {
    // toIndex is a position in the list after the entry is taken out. Example: [A, B, C] with from
    // 0 and toIndex 2: erasing gives [B, C], inserting at 2 gives [B, C, A].
    if (!isValidIndex(from, entries.size()) || !isValidIndex(toIndex, entries.size())) return;
    auto entry = std::move(entries[from]);
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(from));
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(toIndex), std::move(entry));
  });
}

void ListBase::removeObjectAtIndex(std::size_t index) {
  edit([&](auto& entries) {
    if (!isValidIndex(index, entries.size())) return;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
  });
}

std::vector<std::shared_ptr<StoredObject>> ListBase::matching(const std::optional<Predicate>& predicate,
                                                              RecordFactory make) const {
  if (owner_->isManaged()) {
    const ObjectStore::ListScope list{owner_->schema_, property_, owner_->row_};
    return owner_->store_->objects(owner_->schema_.properties[property_].objectSchema(), predicate, &list, make);
  }
  Records matches;
  for (const auto& record : owner_->lists_[property_]) {
    // Equal matches an equal value and NotEqual a different one: for NotEqual with differing
    // values the test is false == false, a match. indexOf() aborts on an undeclared property name.
    const bool isMatch =
        !predicate || (record->value(record->schema_.indexOf(predicate->property)) == predicate->value) ==
                          (predicate->comparison == Comparison::Equal);
    if (isMatch) matches.push_back(record);
  }
  return matches;
}

std::shared_ptr<StoredObject> ListBase::recordOf(const std::shared_ptr<StoredObject>& entry, RecordFactory) const {
  return entry;
}

std::shared_ptr<StoredObject> ListBase::recordOf(std::int64_t entry, RecordFactory make) const {
  return owner_->store_->managedRecord(entry, make);
}

bool ListBase::isEntryOf(const std::shared_ptr<StoredObject>& entry, const StoredObject& object) const {
  return entry->isSameObject(object);
}

// Row ids of different stores can coincide, so the store must match too.
bool ListBase::isEntryOf(std::int64_t entry, const StoredObject& object) const {
  return object.store_ == owner_->store_ && object.row_ == entry;
}

std::shared_ptr<StoredObject> ListBase::entryFor(const Records&, const std::shared_ptr<StoredObject>& object) const {
  return object;
}

std::int64_t ListBase::entryFor(const Rows&, const std::shared_ptr<StoredObject>& object) const {
  assert(object->store_ == owner_->store_ && "a stored list takes records of its own store");
  return object->row_;
}

}  // namespace platform
