#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <source_location>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/runtime/Subscription.h"
#include "platform/store/ObjectSchema.h"
#include "platform/store/Predicate.h"
#include "platform/store/StoredObject.h"

namespace platform {

namespace store_detail {
class ChangeNotifier;
class Connection;
}  // namespace store_detail

// The object store: the records of the classes declared in code (see StoredObject), kept in
// an SQLite database file, each class in a table of its own.
//
// A store is one connection used by the thread that opened it, which is the thread of every
// record it hands out (a use on another thread is asserted). defaultStore() keeps one per
// thread; it closes once the thread has ended and its records are gone. Connections of
// different threads work side by side: readers never wait, and a writer waits for another
// thread's write transaction to end.
//
// Records change only inside an explicit write transaction. Queries and reads see every
// committed write at once, and the changes of the caller's own transaction. After any commit
// to the file by any thread of the process, the store calls its notification blocks on the run
// loop of its thread (commits made before a delivery runs are delivered once).
class ObjectStore : public std::enable_shared_from_this<ObjectStore> {
 public:
  // The domain of the errors the store gives; the user info holds SQLite's own message.
  static constexpr const char* errorDomain = "ObjectStoreError";
  enum class ErrorCode : std::int64_t {
    DatabaseFailed = 1,       // the database refused or failed (a required value missing, I/O)
    DuplicatePrimaryKey = 2,  // a record with the same primary key is stored already
    Busy = 3,                 // another process holds the database locked
    Damaged = 4,              // the file is no database, or a damaged one
  };

  // The store of <Documents>/default.realm for the calling thread, opened (and the file made)
  // on first use there; none when the file cannot be opened, or at once when another process
  // holds it locked. The first opening in the process checks the file: a damaged one is set
  // aside under a dated name ("default.realm.damaged-20260102-030405", its write-ahead log
  // beside it) and a new, empty store is used, which one log line says.
  //
  // A table made by an older declaration gets the columns it lacks, with their defaults; a
  // column that cannot be added (the primary key) makes the class's queries and adds fail.
  [[nodiscard]] static std::shared_ptr<ObjectStore> defaultStore(Error* error = nullptr);

  ObjectStore(const ObjectStore&) = delete;
  ObjectStore& operator=(const ObjectStore&) = delete;
  ~ObjectStore();

  // Starts a write transaction, waiting while another thread is in one. Transactions do not
  // nest.
  [[nodiscard]] bool beginWrite(Error* error = nullptr);
  // Ends the transaction; on failure its changes are undone as by cancelWrite().
  [[nodiscard]] bool commitWrite(Error* error = nullptr);
  // Undoes the transaction's changes; the records it added are invalidated.
  void cancelWrite();
  [[nodiscard]] bool isInWriteTransaction() const;
  // beginWrite(), `block`, commitWrite(). The block must leave the transaction open.
  [[nodiscard]] bool write(const std::function<void()>& block, Error* error = nullptr);

  // Stores an unmanaged record, and the unmanaged records its lists hold, which become managed
  // by this store. A null or taken primary key, or a null required value, in any of them makes
  // the whole add fail and changes nothing. Inside a write transaction only; adding a managed
  // record is a programming error.
  [[nodiscard]] bool add(const std::shared_ptr<StoredObject>& object, Error* error = nullptr);
  // Deletes a record of this store (nothing when it is gone already), taking it out of every
  // list. Inside a write transaction only.
  void deleteObject(StoredObject& object);

  // The record of class T whose primary key is `key`; none when there is none.
  template <class T>
  [[nodiscard]] std::shared_ptr<T> objectForPrimaryKey(const Value& key) {
    return std::static_pointer_cast<T>(
        objectForPrimaryKey(T::schema(), key, &makeRecord<T>));
  }
  // The records of class T that match `predicate` (all of them without one), in the order
  // they were added.
  template <class T>
  [[nodiscard]] std::vector<std::shared_ptr<T>> objects(const std::optional<Predicate>& predicate = std::nullopt) {
    return store_detail::downcast<T>(objects(T::schema(), predicate, nullptr, &makeRecord<T>));
  }

  // Calls `block` after commits, as described above, for as long as the subscription lasts.
  [[nodiscard]] Subscription addNotificationBlock(std::function<void()> block);

 private:
  friend class StoredObject;
  friend class ListBase;

  // A list property of one record, to which a query is confined.
  struct ListScope {
    const ObjectSchema& owner;
    std::size_t property;
    std::int64_t row;
  };

  ObjectStore(std::string path, std::unique_ptr<store_detail::Connection> connection);

  // Reports, in every build, a use from another thread than the one that opened the store,
  // at the function that made it.
  void assertOwnThread(std::source_location where = std::source_location::current()) const;
  // Whether records may change now; asserts that they may.
  [[nodiscard]] bool isWritable() const;
  // Makes the tables of a class, of the classes it lists and of its lists, when missing.
  [[nodiscard]] bool prepareTables(const ObjectSchema& schema, Error* error);
  // Adds the columns that a table made by an older declaration lacks, with their defaults.
  [[nodiscard]] bool addMissingColumns(const ObjectSchema& schema, Error* error);
  // Inserts `object` and, first, the unmanaged records its lists hold; `inserted` gathers the
  // rows of the records inserted so far.
  [[nodiscard]] bool insert(StoredObject& object, std::map<StoredObject*, std::int64_t>& inserted, Error* error);
  [[nodiscard]] std::optional<std::int64_t> rowForListing(StoredObject& listed,
                                                         std::map<StoredObject*, std::int64_t>& inserted,
                                                         Error* error);
  void manage(StoredObject& record, std::int64_t row);
  [[nodiscard]] std::shared_ptr<StoredObject> managedRecord(std::int64_t row, RecordFactory make);
  [[nodiscard]] std::shared_ptr<StoredObject> objectForPrimaryKey(const ObjectSchema& schema, const Value& key,
                                                                  RecordFactory make);
  [[nodiscard]] std::vector<std::shared_ptr<StoredObject>> objects(const ObjectSchema& schema,
                                                                   const std::optional<Predicate>& predicate,
                                                                   const ListScope* scope, RecordFactory make);

  // The rows behind records and lists.
  [[nodiscard]] Value readValue(const ObjectSchema& schema, std::int64_t row, std::size_t property);
  void writeValue(const ObjectSchema& schema, std::int64_t row, std::size_t property, const Value& value);
  [[nodiscard]] bool rowExists(const ObjectSchema& schema, std::int64_t row);
  [[nodiscard]] std::vector<std::int64_t> listRows(const ListScope& list);
  void writeListRows(const ListScope& list, const std::vector<std::int64_t>& rows);
  // Runs `change` so that a failure part of the way undoes all of it.
  [[nodiscard]] bool atomically(const std::function<bool(Error*)>& change, Error* error);
  [[nodiscard]] bool replaceListRows(const ListScope& list, const std::vector<std::int64_t>& rows, Error* error);

  const std::string path_;
  const std::thread::id ownerThread_;
  std::unique_ptr<store_detail::Connection> connection_;
  // The classes whose tables this connection has made sure of.
  std::set<const ObjectSchema*> preparedTables_;
  bool inWrite_ = false;
  // The records added in the current transaction, invalidated if it is cancelled.
  std::vector<std::weak_ptr<StoredObject>> addedInWrite_;
  std::shared_ptr<store_detail::ChangeNotifier> notifier_;
};

}  // namespace platform
