// A thin layer over the SQLite C library: a connection and its prepared
// statements, closed by their owners. Values enter statements only as bound
// parameters, never as text pasted into the SQL.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mrv::archive {

// A failure of SQLite, with its result code (SQLITE_BUSY, SQLITE_FULL, ...)
// and its message.
class DatabaseError : public std::runtime_error {
 public:
  DatabaseError(int code, const std::string& what, int systemErrno = 0)
      : std::runtime_error(what), code_(code), systemErrno_(systemErrno) {}
  int code() const { return code_; }
  // The errno of the operating system's call that failed, where one did.
  int systemErrno() const { return systemErrno_; }
  // The primary result code, without the extended part.
  int primary() const { return code_ & 0xFF; }

 private:
  int code_;
  int systemErrno_;
};

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters count from 1, as in SQLite.
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view text);
  Statement& BindBlob(int index, const void* data, int size);
  Statement& BindNull(int index);

  // True while there is a row; false at the end. Throws on failure.
  bool Step();
  // Step() until the end, for statements without rows.
  void Run();
  // Ready for new parameters and a new run.
  void Reset();

  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  double Real(int column) const { return sqlite3_column_double(stmt_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  std::string Text(int column) const;
  const unsigned char* Blob(int column, int& size) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// A connection, for one thread at a time.
class Database {
 public:
  // Opens `path` for reading and writing; `create` also makes a missing file.
  Database(const std::string& path, bool create);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* handle() const { return db_; }
  // Runs SQL without parameters (schema, pragmas, transactions).
  void Execute(std::string_view sql);
  // The single integer the query gives (a pragma, a count).
  std::int64_t QueryInt(std::string_view sql);
  std::int64_t LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

 private:
  sqlite3* db_ = nullptr;
};

// Throws DatabaseError for a result code that is not SQLITE_OK.
void Check(sqlite3* db, int code);

// A transaction rolled back unless committed: what an import adds is there
// whole or not at all.
class Transaction {
 public:
  explicit Transaction(Database& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Database& db_;
  bool done_ = false;
};

// A read transaction: what is read inside it comes from one moment of the
// file, with one lock for all its statements.
class ReadTransaction {
 public:
  explicit ReadTransaction(Database& db);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  Database& db_;
};

}  // namespace mrv::archive
