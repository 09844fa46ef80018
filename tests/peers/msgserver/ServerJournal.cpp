/*
 * Stores queue items, accepted uploads and named counters in three SQLite tables, preparing a
 * statement for each call. open() must have succeeded before the other operations are used. A
 * write outside begin() and commit() is a transaction of its own. open() reports failure to its
 * caller, while a statement that cannot be prepared or a write that fails aborts the process.
 */
#include "tests/peers/msgserver/ServerJournal.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/protocol/generated/msync.pb.h"

namespace msgserver {
namespace {

// The sequence alone is the key of items, so it must be unique across all users: a second user's
// item with the same number would replace the first. Accepted uploads are keyed by sender and id
// together, so two senders may use the same id. IF NOT EXISTS keeps the data of an earlier run.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS items(user TEXT NOT NULL, sequence INTEGER PRIMARY KEY, meta BLOB);"
    "CREATE INDEX IF NOT EXISTS items_user ON items(user, sequence);"
    "CREATE TABLE IF NOT EXISTS accepted(sender TEXT NOT NULL, meta_id INTEGER NOT NULL,"
    " server_id INTEGER NOT NULL, timestamp INTEGER NOT NULL, PRIMARY KEY(sender, meta_id));"
    "CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// A kill of the process must not lose a commit; a power cut may, which is
// outside what the peer stands in for.
constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;";

// Frees the statement on every way out of a method. SQLite refuses to close a connection that
// still has unfinalized statements.
struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Aborting inside an open transaction loses only that transaction; SQLite discards its uncommitted
// changes at the next open.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  std::fprintf(stderr, "msgserver journal: %s: %s\n", what, sqlite3_errmsg(db));
  std::abort();
}

// SQLite integers are signed 64-bit. Values above 2^63-1 are stored as negative and cast back
// unchanged when read (2^64-1 is held as -1), but SQL comparisons and ORDER BY see the signed
// value.
sqlite3_int64 asInt(uint64_t value) { return static_cast<sqlite3_int64>(value); }

}  // namespace

ServerJournal::~ServerJournal() { sqlite3_close(db_); }

bool ServerJournal::open(const std::string& folder) {
  // The error is not looked at: if the folder could not be made, sqlite3_open fails below. Passing
  // it keeps create_directories from throwing.
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const std::string path = (std::filesystem::path(folder) / kJournalFileName).string();
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, kPragmas, nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, so it has to be closed here too;
    // closing null does nothing.
    sqlite3_close(db);
    return false;
  }
  // The earlier database is given up only once the new one is ready, so a failed second open()
  // leaves the journal as it was.
  sqlite3_close(db_);
  db_ = db;
  return true;
}

// The caller owns the result and wraps it in Statement at once.
sqlite3_stmt* ServerJournal::prepare(const char* sql) const {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) fail(db_, sql);
  return statement;
}

void ServerJournal::run(sqlite3_stmt* statement) const {
  // Only for statements that yield no rows: SQLITE_ROW would count as a failure here.
  if (sqlite3_step(statement) != SQLITE_DONE) fail(db_, sqlite3_sql(statement));
}

// SQLite does not nest BEGIN, so a second begin() before commit() fails and ends the process.
void ServerJournal::begin() {
  if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_, "BEGIN");
}

void ServerJournal::commit() {
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_, "COMMIT");
}

void ServerJournal::addItem(const std::string& user, uint64_t sequence, const velquo::pb::Meta& meta) {
  const std::string bytes = meta.SerializeAsString();
  Statement statement(prepare("INSERT OR REPLACE INTO items(user, sequence, meta) VALUES(?, ?, ?)"));
  // Parameters are numbered from 1, while the result columns read further down start at 0.
  // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
  sqlite3_bind_text(statement.get(), 1, user.data(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(statement.get(), 2, asInt(sequence));
  sqlite3_bind_blob(statement.get(), 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  run(statement.get());
}

void ServerJournal::removeItems(const std::string& user, uint64_t sequence) {
  // With items 3, 5 and 8 queued for the user, sequence 5 removes 3 and 5. The user condition
  // spares other users' items with lower numbers.
  Statement statement(prepare("DELETE FROM items WHERE user = ? AND sequence <= ?"));
  sqlite3_bind_text(statement.get(), 1, user.data(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(statement.get(), 2, asInt(sequence));
  run(statement.get());
}

void ServerJournal::forEachItem(
    const std::function<void(const std::string&, uint64_t, velquo::pb::Meta)>& visit) const {
  // The SELECT is still running while visit is called, so visit should not change the items table:
  // SQLite does not define whether such changes show up in the remaining rows.
  Statement statement(prepare("SELECT user, sequence, meta FROM items ORDER BY sequence"));
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    const auto* user = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    velquo::pb::Meta meta;
    meta.ParseFromArray(sqlite3_column_blob(statement.get(), 2), sqlite3_column_bytes(statement.get(), 2));
    visit(user != nullptr ? user : "", static_cast<uint64_t>(sqlite3_column_int64(statement.get(), 1)),
          std::move(meta));
  }
}

void ServerJournal::addAccepted(const std::string& sender, uint64_t metaId, uint64_t serverId,
                                uint64_t timestamp) {
  // Accepting the same sender and id again overwrites the earlier server id and time.
  Statement statement(prepare(
      "INSERT OR REPLACE INTO accepted(sender, meta_id, server_id, timestamp) VALUES(?, ?, ?, ?)"));
  sqlite3_bind_text(statement.get(), 1, sender.data(), static_cast<int>(sender.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(statement.get(), 2, asInt(metaId));
  sqlite3_bind_int64(statement.get(), 3, asInt(serverId));
  sqlite3_bind_int64(statement.get(), 4, asInt(timestamp));
  run(statement.get());
}

bool ServerJournal::findAccepted(const std::string& sender, uint64_t metaId, uint64_t& serverId,
                                 uint64_t& timestamp) const {
  Statement statement(
      prepare("SELECT server_id, timestamp FROM accepted WHERE sender = ? AND meta_id = ?"));
  sqlite3_bind_text(statement.get(), 1, sender.data(), static_cast<int>(sender.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(statement.get(), 2, asInt(metaId));
  // Both output values are left untouched when nothing is found.
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return false;
  serverId = static_cast<uint64_t>(sqlite3_column_int64(statement.get(), 0));
  timestamp = static_cast<uint64_t>(sqlite3_column_int64(statement.get(), 1));
  return true;
}

void ServerJournal::saveCounter(const std::string& name, uint64_t value) {
  Statement statement(prepare("INSERT OR REPLACE INTO counters(name, value) VALUES(?, ?)"));
  sqlite3_bind_text(statement.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int64(statement.get(), 2, asInt(value));
  run(statement.get());
}

uint64_t ServerJournal::counter(const std::string& name, uint64_t fallback) const {
  Statement statement(prepare("SELECT value FROM counters WHERE name = ?"));
  sqlite3_bind_text(statement.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  // The fallback stands for a missing row only; a stored 0 is returned as 0.
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return fallback;
  return static_cast<uint64_t>(sqlite3_column_int64(statement.get(), 0));
}

}  // namespace msgserver
