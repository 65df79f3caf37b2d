/*
 * Wraps SQLite connections, prepared statements and transactions in objects whose destructors
 * close, finalize or end them. Failures in preparing, binding and stepping pass through Check,
 * which turns a result code into DatabaseError. A Statement is bound, stepped through its rows and
 * reset before another run. The transaction classes hold a reference to their Database, which must
 * outlive them.
 */
#include "archive/database.h"

namespace mrv::archive {

void Check(sqlite3* db, int code) {
  if (code == SQLITE_OK) return;
  const int extended = db ? sqlite3_extended_errcode(db) : code;
  const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  // The extended code is taken only if its low byte agrees with the code passed in: for 5
  // (SQLITE_BUSY), a connection reporting 517 gives 517, as 517 & 0xFF is 5.
  throw DatabaseError((extended & 0xFF) == (code & 0xFF) ? extended : code, message,
                      db ? sqlite3_system_errno(db) : 0);
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  Check(db_, sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr));
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::int64_t value) {
  Check(db_, sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  Check(db_, sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  Check(db_, sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::BindBlob(int index, const void* data, int size) {
  Check(db_, sqlite3_bind_blob(stmt_, index, data, size, SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::BindNull(int index) {
  Check(db_, sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Statement::Step() {
  const int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  Check(db_, code);
  return false;
}

void Statement::Run() {
  while (Step()) {
  }
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not bound
  // again is then NULL.
  sqlite3_clear_bindings(stmt_);
}

std::string Statement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  // The length is asked for after the text, so it counts the UTF-8 bytes and keeps embedded zero
  // bytes. NULL becomes an empty string.
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
              : std::string();
}

const unsigned char* Statement::Blob(int column, int& size) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  size = sqlite3_column_bytes(stmt_, column);
  return static_cast<const unsigned char*>(data);
}

Database::Database(const std::string& path, bool create) {
  // A connection is used by one thread at a time: no mutex round each call,
  // which a trend makes a few million of.
  const int flags =
      SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    const int extended = db_ ? sqlite3_extended_errcode(db_) : code;
    // SQLite usually gives a handle even when opening fails. It is closed here, after its message
    // is copied, because the destructor does not run when a constructor throws.
    sqlite3_close(db_);
    db_ = nullptr;
    throw DatabaseError(extended, message);
  }
  sqlite3_extended_result_codes(db_, 1);
}

Database::~Database() { sqlite3_close_v2(db_); }

void Database::Execute(std::string_view sql) {
  char* message = nullptr;
  const int code = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errstr(code);
    sqlite3_free(message);
    throw DatabaseError(sqlite3_extended_errcode(db_), text, sqlite3_system_errno(db_));
  }
}

std::int64_t Database::QueryInt(std::string_view sql) {
  Statement statement(db_, sql);
  // A query without rows gives 0, the same as a stored 0.
  return statement.Step() ? statement.Int(0) : 0;
}

// IMMEDIATE takes the write lock at once, so a locked file fails here and not halfway through the
// writes.
Transaction::Transaction(Database& db) : db_(db) { db_.Execute("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (done_) return;
  // A failed statement may have ended the transaction already.
  if (!sqlite3_get_autocommit(db_.handle())) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  db_.Execute("COMMIT");
  // Reached only if COMMIT did not throw; otherwise the destructor still rolls back.
  done_ = true;
}

ReadTransaction::ReadTransaction(Database& db) : db_(db) { db_.Execute("BEGIN DEFERRED"); }

ReadTransaction::~ReadTransaction() {
  if (!sqlite3_get_autocommit(db_.handle())) sqlite3_exec(db_.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

}  // namespace mrv::archive
