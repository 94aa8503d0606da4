/*
 * Stores records declared by ObjectSchema in an SQLite database through Connection: each class is
 * a table with an autoincrementing _id and one column per non-list property, and each list
 * property is a side table of (owner, position, target) rows. defaultStore() opens one store per
 * thread and file through openDatabase(), which checks a file once per process and sets a damaged
 * one aside. Changes happen on the opening thread between beginWrite() and commitWrite(), and
 * add() and list rewrites each run inside a savepoint. Tables are made on a class's first use by
 * prepareTables(), and each commit is posted to the file's ChangeNotifier.
 */
#include "platform/store/ObjectStore.h"

#include <algorithm>
#include <cassert>
#include <ctime>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/FileManager.h"
#include "platform/store/ChangeNotifier.h"
#include "platform/store/SqliteConnection.h"

namespace platform {
namespace {

using store_detail::ChangeNotifier;
using store_detail::Connection;

constexpr const char* defaultStoreName = "default.realm";

// Names come from schema declarations, which are plain identifiers: quoting keeps SQL
// keywords usable as names, not outside text out.
std::string quoted(std::string_view identifier) { return "\"" + std::string(identifier) + "\""; }

// Example: class Person with list dogs gives the table "Person.dogs".
std::string listTable(const ObjectSchema& owner, const PropertySchema& list) {
  // The "." cannot occur in a class name, so no class's table can take this name.
  return quoted(owner.className + "." + list.name);
}

// Examples: an Integer age gives "age" INTEGER NOT NULL; a String primary key id gives "id" TEXT
// NOT NULL UNIQUE; an optional String nick gives just "nick" TEXT.
std::string columnDefinition(const ObjectSchema& schema, const PropertySchema& property) {
  const bool isPrimaryKey = property.name == schema.primaryKey;
  std::string sql = quoted(property.name) + (property.type == PropertyType::Integer ? " INTEGER" : " TEXT");
  if (isPrimaryKey || property.required || property.type == PropertyType::Integer) sql += " NOT NULL";
  if (isPrimaryKey) sql += " UNIQUE";
  return sql;
}

// List properties get no column; their entries live in the table of createListTableSql(). IF NOT
// EXISTS leaves an existing table as it is, so columns declared later come from
// addMissingColumns().
std::string createTableSql(const ObjectSchema& schema) {
  // _id names a row for good: AUTOINCREMENT never hands a deleted row's id to a new one.
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(schema.className) +
                    " (\"_id\" INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const auto& property : schema.properties) {
    if (property.type != PropertyType::List) sql += ", " + columnDefinition(schema, property);
  }
  return sql + ");";
}

// A default as an SQL literal: schema defaults are ours, but a quote in one must not end it.
std::string literal(const Value& value) {
  if (value.type() == Value::Type::Integer) return std::to_string(*value.asInteger());
  const std::string* text = value.asString();
  if (!text) return "NULL";
  std::string sql = "'";
  // Quotes are doubled, so it's becomes 'it''s'; a value that is neither integer nor string, such
  // as null, becomes NULL.
  for (const char c : *text) sql += c == '\'' ? std::string("''") : std::string(1, c);
  return sql + "'";
}

std::string addColumnSql(const ObjectSchema& schema, const PropertySchema& property) {
  // The DEFAULT fills the new column in rows that already exist with the schema's default.
  return "ALTER TABLE " + quoted(schema.className) + " ADD COLUMN " + columnDefinition(schema, property) +
         " DEFAULT " + literal(property.defaultValue);
}

std::string createListTableSql(const ObjectSchema& owner, const PropertySchema& list) {
  const std::string table = listTable(owner, list);
  const std::string index = owner.className + "." + list.name;
  // Both foreign keys are declared ON DELETE CASCADE: deleting an owner row drops its entries,
  // deleting a listed row drops every entry pointing at it. The (owner, position) index serves
  // reads in list order, the target index the lookups by target.
  return "CREATE TABLE IF NOT EXISTS " + table + " (\"owner\" INTEGER NOT NULL REFERENCES " +
         quoted(owner.className) + " (\"_id\") ON DELETE CASCADE, \"position\" INTEGER NOT NULL, " +
         "\"target\" INTEGER NOT NULL REFERENCES " + quoted(list.objectSchema().className) +
         " (\"_id\") ON DELETE CASCADE);" + "CREATE INDEX IF NOT EXISTS " + quoted(index + ".owner") + " ON " +
         table + " (\"owner\", \"position\");" + "CREATE INDEX IF NOT EXISTS " + quoted(index + ".target") +
         " ON " + table + " (\"target\");";
}

std::string insertSql(const ObjectSchema& schema) {
  std::string columns;
  std::string parameters;
  for (const auto& property : schema.properties) {
    if (property.type == PropertyType::List) continue;
    columns += (columns.empty() ? "" : ", ") + quoted(property.name);
    parameters += parameters.empty() ? "?" : ", ?";
  }
  // Example: properties id, name and a list dogs give INSERT INTO "Person" ("id", "name") VALUES
  // (?, ?); _id is filled by AUTOINCREMENT.
  return "INSERT INTO " + quoted(schema.className) + " (" + columns + ") VALUES (" + parameters + ")";
}

// The values the insert of insertSql() takes.
std::vector<Value> storedValues(const ObjectSchema& schema, const std::vector<Value>& values) {
  std::vector<Value> stored;
  // Skips list properties exactly as insertSql() does, so the values line up with the
  // placeholders; values is indexed by property position.
  for (std::size_t index = 0; index < schema.properties.size(); ++index) {
    if (schema.properties[index].type != PropertyType::List) stored.push_back(values[index]);
  }
  return stored;
}

[[maybe_unused]] bool isOfType(const Value& value, PropertyType type) {
  if (value.isNull()) return true;
  return type == PropertyType::String ? value.asString() != nullptr : value.type() == Value::Type::Integer;
}

void logFailure(const std::string& what, const Error& error) {
  log("Object store: %s failed: %s", what.c_str(), error.localizedDescription().c_str());
}

// "<path>.damaged-20260102-030405", with "-2", "-3"... after it when one of that second exists.
std::string freeDatedName(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".damaged-" + stamp;
  std::string name = base;
  // When the stamped name exists, -2 is tried, then -3, and so on until no item has the name.
  for (int number = 2; files::attributesOfItemAtPath(name); ++number) name = base + "-" + std::to_string(number);
  return name;
}

// Moves a damaged database and its write-ahead log aside under a dated name, so that nothing
// more is written into them; the log's index is rebuilt from the log, so it just goes.
std::optional<std::string> setAside(const std::string& path) {
  const std::string aside = freeDatedName(path);
  // If the database itself cannot be moved, nothing is moved and the caller keeps its error.
  if (!files::moveItemAtPath(path, aside)) return std::nullopt;
  // The write-ahead log can hold committed pages not yet in the database file, so it moves with
  // it; a failure to move it or to remove the index is ignored.
  if (files::attributesOfItemAtPath(path + "-wal")) (void)files::moveItemAtPath(path + "-wal", aside + "-wal");
  if (files::attributesOfItemAtPath(path + "-shm")) (void)files::removeItemAtPath(path + "-shm");
  return aside;
}

bool isDamage(const Error& error) { return error.code == static_cast<std::int64_t>(ObjectStore::ErrorCode::Damaged); }

// Opens the database for use. The first time in the process the file is checked first, and
// a damaged one is set aside for a new one.
std::unique_ptr<Connection> openDatabase(const std::string& path, Error* error) {
  // The static mutex lets one caller at a time check, set aside and reopen, so two threads cannot
  // both set the same file aside.
  static std::mutex mutex;
  static std::set<std::string> checkedPaths;
  const std::lock_guard lock(mutex);
  Error failure;
  auto connection = Connection::open(path, &failure);
  if (connection && !checkedPaths.contains(path)) {
    // None means the check itself failed, with its error in failure; false means damage, turned
    // here into a Damaged error so the branch below sets the file aside.
    const std::optional<bool> intact = connection->isIntact(&failure);
    if (!intact) connection.reset();
    if (intact == false) {
      connection.reset();
      failure = Error{ObjectStore::errorDomain, static_cast<std::int64_t>(ObjectStore::ErrorCode::Damaged), {}};
    }
  }
  // Damage reported by open() or by the check leads to a new, empty file in the same place; if
  // setting aside fails, the damage error is returned.
  if (!connection && isDamage(failure)) {
    const auto aside = setAside(path);
    if (aside) {
      log("Object store: %s is damaged; it is kept as %s and a new, empty store is used", path.c_str(), aside->c_str());
      connection = Connection::open(path, &failure);
    }
  }
  if (connection && connection->prepareForUse(&failure)) {
    // A path counts as checked only after preparation succeeds, so a failed open is checked again
    // next time.
    checkedPaths.insert(path);
    return connection;
  }
  if (error) *error = std::move(failure);
  return nullptr;
}

}  // namespace

std::shared_ptr<ObjectStore> ObjectStore::defaultStore(Error* error) {
  // One connection per thread and file, released when the thread ends.
  thread_local std::map<std::string, std::shared_ptr<ObjectStore>> openStores;
  std::string path = path::appendingPathComponent(apphome::documentsDirectory(), defaultStoreName);
  if (const auto open = openStores.find(path); open != openStores.end()) return open->second;

  Error failure;
  auto connection = openDatabase(path, &failure);
  // A failed open is not cached, so the next call tries again.
  if (!connection) {
    logFailure("opening " + path, failure);
    if (error) *error = std::move(failure);
    return nullptr;
  }
  std::shared_ptr<ObjectStore> store(new ObjectStore(path, std::move(connection)));
  openStores.emplace(std::move(path), store);
  return store;
}

ObjectStore::ObjectStore(std::string path, std::unique_ptr<Connection> connection)
    : path_(std::move(path)), ownerThread_(std::this_thread::get_id()), connection_(std::move(connection)) {}

// Closing the connection undoes a transaction still open.
ObjectStore::~ObjectStore() = default;

// ownerThread_ is set by the constructor; a call from any other thread is reported with the
// caller's location.
void ObjectStore::assertOwnThread(std::source_location where) const {
  if (std::this_thread::get_id() != ownerThread_) {
    reportBrokenThreadRule("an object store and its records are used on the thread that opened it", where);
  }
}

bool ObjectStore::isWritable() const {
  assertOwnThread();
  // Debug builds stop at the assert; in release the refusal is logged and callers skip their
  // change.
  assert(inWrite_ && "stored records change only inside a write transaction");
  if (!inWrite_) log("Object store: a change outside a write transaction was refused");
  return inWrite_;
}

bool ObjectStore::beginWrite(Error* error) {
  assertOwnThread();
  // A nested call fails the assert in debug and returns false in release, leaving the open
  // transaction alone.
  assert(!inWrite_ && "write transactions do not nest");
  // IMMEDIATE takes the write lock now, waiting for other writers, so that no statement of
  // the transaction can meet a busy database later.
  if (inWrite_ || !connection_->execute("BEGIN IMMEDIATE", error)) return false;
  inWrite_ = true;
  return true;
}

bool ObjectStore::commitWrite(Error* error) {
  assertOwnThread();
  assert(inWrite_ && "commitWrite() ends a transaction that beginWrite() started");
  if (!inWrite_) return false;
  // A failed COMMIT is rolled back through cancelWrite(), which also resets the rows of records
  // added in it.
  if (!connection_->execute("COMMIT", error)) {
    cancelWrite();
    return false;
  }
  inWrite_ = false;
  addedInWrite_.clear();
  // Posted after inWrite_ is cleared; the blocks run later on the notifiers' run loops.
  ChangeNotifier::postCommit(path_);
  return true;
}

void ObjectStore::cancelWrite() {
  assertOwnThread();
  assert(inWrite_ && "cancelWrite() ends a transaction that beginWrite() started");
  if (!inWrite_) return;
  Error error;
  // A failed ROLLBACK is only logged; the store still leaves write mode.
  if (!connection_->execute("ROLLBACK", &error)) logFailure("undoing a write transaction", error);
  inWrite_ = false;
  // Tables made inside the transaction are gone with it.
  preparedTables_.clear();
  // Weak references skip records already released; live ones get row 0 because their rows were
  // undone.
  for (const auto& added : addedInWrite_) {
    if (const auto record = added.lock()) record->row_ = 0;
  }
  addedInWrite_.clear();
}

bool ObjectStore::isInWriteTransaction() const {
  assertOwnThread();
  return inWrite_;
}

bool ObjectStore::write(const std::function<void()>& block, Error* error) {
  if (!beginWrite(error)) return false;
  block();
  // A failed commit has already been rolled back by commitWrite().
  return commitWrite(error);
}

bool ObjectStore::add(const std::shared_ptr<StoredObject>& object, Error* error) {
  assert(!object->isManaged() && "a record is added once");
  if (!isWritable() || object->isManaged()) return false;
  // Also prepares, through list properties, the tables of every class this one can list.
  if (!prepareTables(object->schema_, error)) return false;
  // Gathers the owner and every unmanaged record reachable through its lists, each with its new
  // row.
  std::map<StoredObject*, std::int64_t> inserted;
  // Inside a savepoint, so a failure partway removes every row inserted here and no record is
  // managed.
  if (!atomically([&](Error* failure) { return insert(*object, inserted, failure); }, error)) return false;
  // Held first: managing the owner releases the in-memory lists that may hold the only
  // references to the records listed.
  std::vector<std::pair<std::shared_ptr<StoredObject>, std::int64_t>> records;
  for (const auto& [record, row] : inserted) records.emplace_back(record->shared_from_this(), row);
  for (const auto& [record, row] : records) {
    manage(*record, row);
    // Kept weakly so that cancelWrite() can reset rows the transaction undoes.
    addedInWrite_.push_back(record);
  }
  return true;
}

bool ObjectStore::insert(StoredObject& object, std::map<StoredObject*, std::int64_t>& inserted, Error* error) {
  const ObjectSchema& schema = object.schema_;
  if (!connection_->run(insertSql(schema), storedValues(schema, object.values_), error)) return false;
  const std::int64_t row = connection_->lastInsertRowId();
  // Registered before its lists are written, so a list leading back to this record, directly or
  // through others, finds its row instead of inserting it again.
  inserted.emplace(&object, row);
  for (std::size_t property = 0; property < schema.properties.size(); ++property) {
    if (schema.properties[property].type != PropertyType::List) continue;
    std::vector<std::int64_t> rows;
    for (const auto& listed : object.lists_[property]) {
      const auto listedRow = rowForListing(*listed, inserted, error);
      if (!listedRow) return false;
      rows.push_back(*listedRow);
    }
    if (!replaceListRows(ListScope{schema, property, row}, rows, error)) return false;
  }
  return true;
}

std::optional<std::int64_t> ObjectStore::rowForListing(StoredObject& listed,
                                                       std::map<StoredObject*, std::int64_t>& inserted,
                                                       Error* error) {
  if (listed.isManaged()) {
    assert(listed.store_.get() == this && "a list holds records of its owner's store");
    return listed.row_;
  }
  // A record listed twice is inserted once.
  if (const auto found = inserted.find(&listed); found != inserted.end()) return found->second;
  if (!insert(listed, inserted, error)) return std::nullopt;
  return inserted.at(&listed);
}

void ObjectStore::manage(StoredObject& record, std::int64_t row) {
  record.store_ = shared_from_this();
  record.row_ = row;
  // The values and lists now live in the row, so the in-memory copies are emptied.
  record.values_.clear();
  record.lists_.clear();
}

std::shared_ptr<StoredObject> ObjectStore::managedRecord(std::int64_t row, RecordFactory make) {
  // Each call builds a new object, so identity goes by store and row, not by pointer.
  auto record = make();
  manage(*record, row);
  return record;
}

void ObjectStore::deleteObject(StoredObject& object) {
  assert(object.store_.get() == this && "a record is deleted from the store that holds it");
  if (!isWritable() || object.store_.get() != this) return;
  Error error;
  // The list tables' cascades take the record out of every list and drop the lists it owns.
  if (!connection_->run("DELETE FROM " + quoted(object.schema_.className) + " WHERE \"_id\" = ?", {object.row_},
                        &error)) {
    logFailure("deleting a " + object.schema_.className, error);
  }
}

std::shared_ptr<StoredObject> ObjectStore::objectForPrimaryKey(const ObjectSchema& schema, const Value& key,
                                                               RecordFactory make) {
  // The primary key column is UNIQUE, so at most one row matches.
  const auto found = objects(schema, Predicate{schema.primaryKey, Comparison::Equal, key}, nullptr, make);
  return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<StoredObject>> ObjectStore::objects(const ObjectSchema& schema,
                                                                const std::optional<Predicate>& predicate,
                                                                const ListScope* scope, RecordFactory make) {
  assertOwnThread();
  Error error;
  if (!prepareTables(schema, &error)) {
    logFailure("preparing the tables of " + schema.className, error);
    return {};
  }
  std::string sql = "SELECT t.\"_id\" FROM " + quoted(schema.className) + " AS t";
  std::vector<Value> parameters;
  if (scope) {
    // The join yields one row per list entry, so a record listed twice is returned twice, in
    // position order.
    sql += " JOIN " + listTable(scope->owner, scope->owner.properties[scope->property]) +
           " AS l ON l.\"target\" = t.\"_id\" AND l.\"owner\" = ?";
    parameters.emplace_back(scope->row);
  }
  if (predicate) {
    // indexOf() aborts on a property the class does not declare.
    [[maybe_unused]] const auto& property = schema.properties[schema.indexOf(predicate->property)];
    assert(property.type != PropertyType::List && isOfType(predicate->value, property.type) &&
           "a predicate compares a property with a value of its type");
    // IS and IS NOT compare null like any other value.
    sql += " WHERE t." + quoted(predicate->property) +
           (predicate->comparison == Comparison::Equal ? " IS ?" : " IS NOT ?");
    parameters.push_back(predicate->value);
  }
  // Without a list, rows come in _id order, which AUTOINCREMENT makes the order of insertion.
  sql += scope ? " ORDER BY l.\"position\"" : " ORDER BY t.\"_id\"";

  const auto rows = connection_->integers(sql, parameters, &error);
  // A failed query is logged and looks to callers like no match.
  if (!rows) {
    logFailure("querying " + schema.className, error);
    return {};
  }
  std::vector<std::shared_ptr<StoredObject>> records;
  records.reserve(rows->size());
  for (const std::int64_t row : *rows) records.push_back(managedRecord(row, make));
  return records;
}

Subscription ObjectStore::addNotificationBlock(std::function<void()> block) {
  assertOwnThread();
  // Made on first use on the owner thread, so blocks are delivered on that thread's run loop.
  if (!notifier_) notifier_ = ChangeNotifier::make(path_);
  return notifier_->addBlock(std::move(block));
}

bool ObjectStore::prepareTables(const ObjectSchema& schema, Error* error) {
  // Keyed by the schema's address, so each class must be declared by one lasting object, as a
  // static schema() gives.
  if (preparedTables_.contains(&schema)) return true;
  assert(schema.isValid() && "a stored class is declared with identifiers, a primary key and typed defaults");
  // Marked first, so that a class listing itself is not prepared again.
  preparedTables_.insert(&schema);
  bool prepared = connection_->execute(createTableSql(schema), error) && addMissingColumns(schema, error);
  for (const auto& property : schema.properties) {
    if (!prepared || property.type != PropertyType::List) continue;
    prepared = prepareTables(property.objectSchema(), error) &&
               connection_->execute(createListTableSql(schema, property), error);
  }
  // The mark is removed on failure so a later call tries again; a listed class that failed has
  // already removed its own.
  if (!prepared) preparedTables_.erase(&schema);
  return prepared;
}

bool ObjectStore::addMissingColumns(const ObjectSchema& schema, Error* error) {
  // Columns are matched by name; columns the class no longer declares stay in the table.
  const auto columns = connection_->texts("SELECT \"name\" FROM pragma_table_info(?)", {schema.className}, error);
  if (!columns) return false;
  for (const auto& property : schema.properties) {
    if (property.type == PropertyType::List ||
        std::find(columns->begin(), columns->end(), property.name) != columns->end()) {
      continue;
    }
    if (!connection_->execute(addColumnSql(schema, property), error)) return false;
  }
  return true;
}

Value ObjectStore::readValue(const ObjectSchema& schema, std::int64_t row, std::size_t property) {
  assertOwnThread();
  const PropertySchema& read = schema.properties[property];
  Error error;
  auto value = connection_->value("SELECT " + quoted(read.name) + " FROM " + quoted(schema.className) +
                                      " WHERE \"_id\" = ?",
                                  {row}, read.type, &error);
  // A failed read is logged and gives a null Value.
  if (!value) logFailure("reading " + schema.className + "." + read.name, error);
  return value.value_or(Value());
}

void ObjectStore::writeValue(const ObjectSchema& schema, std::int64_t row, std::size_t property,
                             const Value& value) {
  if (!isWritable()) return;
  const PropertySchema& written = schema.properties[property];
  Error error;
  // A failed update is only logged; the caller is not told.
  if (!connection_->run("UPDATE " + quoted(schema.className) + " SET " + quoted(written.name) +
                            " = ? WHERE \"_id\" = ?",
                        {value, row}, &error)) {
    logFailure("writing " + schema.className + "." + written.name, error);
  }
}

bool ObjectStore::rowExists(const ObjectSchema& schema, std::int64_t row) {
  assertOwnThread();
  Error error;
  const auto rows =
      connection_->integers("SELECT \"_id\" FROM " + quoted(schema.className) + " WHERE \"_id\" = ?", {row}, &error);
  if (!rows) logFailure("looking up a " + schema.className, error);
  return rows && !rows->empty();
}

std::vector<std::int64_t> ObjectStore::listRows(const ListScope& list) {
  assertOwnThread();
  Error error;
  const PropertySchema& property = list.owner.properties[list.property];
  auto rows = connection_->integers("SELECT \"target\" FROM " + listTable(list.owner, property) +
                                        " WHERE \"owner\" = ? ORDER BY \"position\"",
                                    {list.row}, &error);
  if (!rows) logFailure("reading " + list.owner.className + "." + property.name, error);
  // A failed read is logged and gives an empty list.
  return rows.value_or(std::vector<std::int64_t>{});
}

void ObjectStore::writeListRows(const ListScope& list, const std::vector<std::int64_t>& rows) {
  if (!isWritable()) return;
  Error error;
  // The whole list is replaced inside a savepoint, so a failure partway keeps the previous
  // entries.
  if (!atomically([&](Error* failure) { return replaceListRows(list, rows, failure); }, &error)) {
    logFailure("writing " + list.owner.className + "." + list.owner.properties[list.property].name, error);
  }
}

bool ObjectStore::atomically(const std::function<bool(Error*)>& change, Error* error) {
  // The savepoint nests inside the open write transaction; the name can be reused because each use
  // is released before returning.
  if (!connection_->run("SAVEPOINT atomically", {}, error)) return false;
  if (change(error)) return connection_->run("RELEASE atomically", {}, error);
  Error undo;
  // Rolls back to the savepoint, then releases it so it leaves the savepoint stack; error keeps
  // the change's failure, and an undo failure is only logged.
  if (!connection_->execute("ROLLBACK TO atomically; RELEASE atomically", &undo)) logFailure("undoing a change", undo);
  return false;
}

bool ObjectStore::replaceListRows(const ListScope& list, const std::vector<std::int64_t>& rows, Error* error) {
  const std::string table = listTable(list.owner, list.owner.properties[list.property]);
  if (!connection_->run("DELETE FROM " + table + " WHERE \"owner\" = ?", {list.row}, error)) return false;
  const std::string insert = "INSERT INTO " + table + " (\"owner\", \"position\", \"target\") VALUES (?, ?, ?)";
  // Positions are renumbered from 0 on each write. Example: rows [7, 7, 3] become (owner, 0, 7),
  // (owner, 1, 7), (owner, 2, 3).
  for (std::size_t position = 0; position < rows.size(); ++position) {
    if (!connection_->run(insert, {list.row, position, rows[position]}, error)) return false;
  }
  return true;
}

}  // namespace platform
