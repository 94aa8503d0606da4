/*
 * Wraps one SQLite handle for the object store: opening it, checking it and running statements
 * cached by their SQL text. Each query method gets a bound statement from prepare, steps it to the
 * end through stepAll, and turns the rows of column 0 into integers, texts or one Value. Every
 * failure becomes an Error of the store's domain through report, which reads SQLite's extended
 * code and message. open leaves a short busy timeout; prepareForUse must follow it to switch to
 * WAL, enforce foreign keys and lengthen the timeout.
 */
#include "platform/store/SqliteConnection.h"

#include <cassert>

#include "platform/store/ObjectStore.h"

namespace platform::store_detail {
namespace {

// How long a writer waits for another connection's write transaction before giving up.
constexpr int busyTimeoutMilliseconds = 10000;
// What opening waits: a moment for a checkpoint of our own, not a lock held for good.
constexpr int openingBusyTimeoutMilliseconds = 100;

// The unique-constraint code is checked whole before the mask, because its low byte is
// SQLITE_CONSTRAINT, which the switch would map to DatabaseFailed. The mask reduces any other
// extended code to its primary one, so SQLITE_BUSY_SNAPSHOT becomes SQLITE_BUSY and gives Busy.
ObjectStore::ErrorCode errorCodeOf(int extendedCode) {
  // The primary key is the only unique column.
  if (extendedCode == SQLITE_CONSTRAINT_UNIQUE) return ObjectStore::ErrorCode::DuplicatePrimaryKey;
  switch (extendedCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ObjectStore::ErrorCode::Busy;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ObjectStore::ErrorCode::Damaged;
    default:
      return ObjectStore::ErrorCode::DatabaseFailed;
  }
}

Error storeError(int extendedCode, const char* message) {
  return Error{ObjectStore::errorDomain, static_cast<std::int64_t>(errorCodeOf(extendedCode)),
               Dictionary{{Error::localizedDescriptionKey, std::string(message)}}};
}

Error errorOf(sqlite3* database) {
  return storeError(sqlite3_extended_errcode(database), sqlite3_errmsg(database));
}

// Text is bound with SQLITE_TRANSIENT, so SQLite copies it and the Value need not outlive the
// statement. Any value that is neither text nor integer is bound as null; the assert holds this
// only in debug builds.
int bind(sqlite3_stmt* statement, int position, const Value& value) {
  if (const std::string* text = value.asString()) {
    return sqlite3_bind_text64(statement, position, text->data(), text->size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  }
  if (value.type() == Value::Type::Integer) return sqlite3_bind_int64(statement, position, *value.asInteger());
  assert(value.isNull() && "stored values are strings, integers or null");
  return sqlite3_bind_null(statement, position);
}

// Reads column 0 only. A stored null reads as 0 for an integer property and as a null Value
// otherwise. The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so text
// holding zero bytes is kept whole.
Value columnValue(sqlite3_stmt* statement, PropertyType type) {
  if (sqlite3_column_type(statement, 0) == SQLITE_NULL) return type == PropertyType::Integer ? Value(0) : Value();
  if (type == PropertyType::Integer) return Value(sqlite3_column_int64(statement, 0));
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  return Value(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, 0))));
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const std::string& path, Error* error) {
  sqlite3* opened = nullptr;
  // Each connection stays on one thread, so SQLite's own locking of it is not needed.
  const int status = sqlite3_open_v2(path.c_str(), &opened,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // The handle is owned at once: sqlite3_open_v2 usually hands one back even on failure, and it
  // must still be closed.
  DatabaseHandle database(opened);
  if (status != SQLITE_OK) {
    // Only a failed allocation leaves no handle to ask.
    if (error) *error = database ? errorOf(database.get()) : storeError(status, sqlite3_errstr(status));
    return nullptr;
  }
  // Extended codes let errorCodeOf tell a unique-constraint failure from other constraint
  // failures.
  sqlite3_extended_result_codes(database.get(), 1);
  sqlite3_db_config(database.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(database.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  // Until prepareForUse runs, a lock held elsewhere fails within 100 ms instead of 10 seconds.
  sqlite3_busy_timeout(database.get(), openingBusyTimeoutMilliseconds);
  return std::unique_ptr<Connection>(new Connection(std::move(database)));
}

std::optional<bool> Connection::isIntact(Error* error) {
  Error failure;
  const auto findings = texts("PRAGMA quick_check", {}, &failure);
  // A sound file gives exactly one row, "ok"; any other list of findings counts as damage.
  if (findings) return *findings == std::vector<std::string>{"ok"};
  if (failure.code == static_cast<std::int64_t>(ObjectStore::ErrorCode::Damaged)) return false;
  if (error) *error = std::move(failure);
  return std::nullopt;
}

bool Connection::prepareForUse(Error* error) {
  if (!execute("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;", error)) return false;
  sqlite3_busy_timeout(database_.get(), busyTimeoutMilliseconds);
  return true;
}

bool Connection::execute(const std::string& sql, Error* error) {
  // sqlite3_exec runs every semicolon-separated statement in the text; report then reads the
  // message from the handle.
  if (sqlite3_exec(database_.get(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  report(error);
  return false;
}

bool Connection::run(const std::string& sql, const std::vector<Value>& parameters, Error* error) {
  sqlite3_stmt* statement = prepare(sql, parameters, error);
  return statement && stepAll(statement, error, [](sqlite3_stmt*) {});
}

std::optional<std::vector<std::int64_t>> Connection::integers(const std::string& sql,
                                                              const std::vector<Value>& parameters,
                                                              Error* error) {
  sqlite3_stmt* statement = prepare(sql, parameters, error);
  if (!statement) return std::nullopt;
  std::vector<std::int64_t> integers;
  const bool ran = stepAll(statement, error, [&](sqlite3_stmt* row) {
    integers.push_back(sqlite3_column_int64(row, 0));
  });
  if (!ran) return std::nullopt;
  return integers;
}

std::optional<std::vector<std::string>> Connection::texts(const std::string& sql,
                                                         const std::vector<Value>& parameters, Error* error) {
  sqlite3_stmt* statement = prepare(sql, parameters, error);
  if (!statement) return std::nullopt;
  std::vector<std::string> texts;
  const bool ran = stepAll(statement, error, [&](sqlite3_stmt* row) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
    texts.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
  });
  if (!ran) return std::nullopt;
  return texts;
}

std::optional<Value> Connection::value(const std::string& sql, const std::vector<Value>& parameters,
                                       PropertyType type, Error* error) {
  sqlite3_stmt* statement = prepare(sql, parameters, error);
  if (!statement) return std::nullopt;
  Value value;
  // With no row, `value` stays the default-constructed Value.
  const bool ran = stepAll(statement, error, [&](sqlite3_stmt* row) { value = columnValue(row, type); });
  if (!ran) return std::nullopt;
  return value;
}

std::int64_t Connection::lastInsertRowId() const { return sqlite3_last_insert_rowid(database_.get()); }

sqlite3_stmt* Connection::prepare(const std::string& sql, const std::vector<Value>& parameters, Error* error) {
  auto cached = statements_.find(sql);
  if (cached == statements_.end()) {
    sqlite3_stmt* prepared = nullptr;
    // The byte count includes the terminator, which lets SQLite avoid copying the text; PERSISTENT
    // marks the statement as long-lived, matching the cache.
    if (sqlite3_prepare_v3(database_.get(), sql.c_str(), static_cast<int>(sql.size() + 1),
                           SQLITE_PREPARE_PERSISTENT, &prepared, nullptr) != SQLITE_OK) {
      report(error);
      return nullptr;
    }
    cached = statements_.emplace(sql, StatementHandle(prepared)).first;
  }
  sqlite3_stmt* statement = cached->second.get();
  // A cached statement may be reused only after stepAll has reset it.
  assert(!sqlite3_stmt_busy(statement) && "a statement runs to its end before it is used again");
  for (std::size_t index = 0; index < parameters.size(); ++index) {
    if (bind(statement, static_cast<int>(index + 1), parameters[index]) != SQLITE_OK) {
      report(error);
      // The failed statement stays cached, so its partial bindings are cleared before its next
      // use.
      sqlite3_clear_bindings(statement);
      return nullptr;
    }
  }
  return statement;
}

template <class ReadRow>
bool Connection::stepAll(sqlite3_stmt* statement, Error* error, ReadRow readRow) {
  int status = SQLITE_ROW;
  while ((status = sqlite3_step(statement)) == SQLITE_ROW) readRow(statement);
  // The error is read before the reset, which would replace it.
  if (status != SQLITE_DONE) report(error);
  // Reset and clearing happen on every path, success or failure, so no read stays open and holds
  // the write-ahead log.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  return status == SQLITE_DONE;
}

void Connection::report(Error* error) const {
  if (error) *error = errorOf(database_.get());
}

}  // namespace platform::store_detail
