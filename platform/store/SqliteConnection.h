#pragma once

// Private to platform/store.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/store/ObjectSchema.h"

namespace platform::store_detail {

struct DatabaseCloser {
  // close_v2 waits for statements that are still alive instead of failing.
  void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// One SQLite connection, used by one thread at a time, with its prepared statements kept by
// their SQL text. Every statement runs to its end and is reset at once, so that no read stays
// open behind the caller's back and holds the write-ahead log. Values only ever reach SQL as
// bound parameters.
class Connection {
 public:
  // Opens (creating when missing) the database file, reading nothing yet. Double-quoted
  // strings are identifiers only: a missing column is an error, never the text of its name.
  [[nodiscard]] static std::unique_ptr<Connection> open(const std::string& path, Error* error);
  // Whether SQLite's quick integrity check finds the file sound; none (and the error) when
  // it cannot tell, a busy database for one. A file that is no database is not sound.
  [[nodiscard]] std::optional<bool> isIntact(Error* error);
  // Makes the connection ready for use: write-ahead-log mode, foreign keys enforced and a
  // busy timeout, so that writers on other threads wait for each other. Until then a busy
  // database fails at once: a lock that another process holds is reported, not waited out.
  [[nodiscard]] bool prepareForUse(Error* error);

  // Runs statements that take no parameters and give no rows (transaction control, schema).
  [[nodiscard]] bool execute(const std::string& sql, Error* error);
  // Runs one statement with `parameters` and no rows to read.
  [[nodiscard]] bool run(const std::string& sql, const std::vector<Value>& parameters, Error* error);
  // The integer of the first column of every row, in order; none when the statement failed.
  [[nodiscard]] std::optional<std::vector<std::int64_t>> integers(const std::string& sql,
                                                                   const std::vector<Value>& parameters,
                                                                   Error* error);
  // The first column of every row as text, in order; none when the statement failed.
  [[nodiscard]] std::optional<std::vector<std::string>> texts(const std::string& sql,
                                                              const std::vector<Value>& parameters, Error* error);
  // The first column of the first row as a property of `type`: null when there is no row.
  [[nodiscard]] std::optional<Value> value(const std::string& sql, const std::vector<Value>& parameters,
                                           PropertyType type, Error* error);
  [[nodiscard]] std::int64_t lastInsertRowId() const;

 private:
  explicit Connection(DatabaseHandle database) : database_(std::move(database)) {}

  // A cached statement with `parameters` bound, or null (and the error) when SQLite refuses it.
  [[nodiscard]] sqlite3_stmt* prepare(const std::string& sql, const std::vector<Value>& parameters,
                                      Error* error);
  // Steps to the end, calling `readRow` on each row; reset afterwards whatever happened.
  template <class ReadRow>
  [[nodiscard]] bool stepAll(sqlite3_stmt* statement, Error* error, ReadRow readRow);
  // The connection's last error as the store's error.
  void report(Error* error) const;

  DatabaseHandle database_;
  // Declared after database_, so the statements are finalized before the close.
  std::unordered_map<std::string, StatementHandle> statements_;
};

}  // namespace platform::store_detail
