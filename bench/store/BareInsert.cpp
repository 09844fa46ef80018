/*
 * Writes message rows straight through SQLite with a single statement, prepared at construction
 * and run again for every row. bareRow turns messages into plain values beforehand, which keeps
 * the JSON building out of insertTransaction. The message table must already exist when the object
 * is built, since preparing the statement looks it up.
 */
#include "bench/store/BareInsert.h"

#include <sqlite3.h>

#include "engine/store/VQMessageBody.h"

namespace velquo::bench {

// Filled by position, so the order must follow BareRow's fields; swapping two integers would still
// compile.
BareRow bareRow(const VQMessage& message) {
  return {message.msgId(),        message.conversationId(), message.toJson(true),
          message.timestamp(),    message.serverTime(),     message.msgDirection(),
          message.status(),       message.chatType()};
}

BareInsert::BareInsert(const std::string& path) {
  sqlite3_open(path.c_str(), &db_);
  sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db_,
                     "INSERT OR IGNORE INTO message (msgid, msgtime, msgdirection, conversation, "
                     "msgbody, isread, isacked, isdelivered, islistened, status, msgtype, bodytype, "
                     "servertime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
                     -1, &insert_, nullptr);
}

BareInsert::~BareInsert() {
  // The statement goes first: sqlite3_close refuses a connection that still has one.
  sqlite3_finalize(insert_);
  sqlite3_close(db_);
}

void BareInsert::insertTransaction(const std::vector<BareRow>& rows) {
  sqlite3_exec(db_, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
  for (const auto& row : rows) {
    // SQLITE_STATIC makes SQLite read the row's own string without a copy, so `rows` must stay
    // unchanged until the step.
    sqlite3_bind_text(insert_, 1, row.id.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert_, 2, row.time);
    sqlite3_bind_int(insert_, 3, row.direction);
    sqlite3_bind_text(insert_, 4, row.conversation.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert_, 5, row.body.c_str(), -1, SQLITE_STATIC);
    for (int column = 6; column <= 9; ++column) sqlite3_bind_int(insert_, column, 0);
    sqlite3_bind_int(insert_, 10, row.status);
    sqlite3_bind_int(insert_, 11, row.chatType);
    sqlite3_bind_int(insert_, 12, VQMessageBodyType::TEXT);
    sqlite3_bind_int64(insert_, 13, row.serverTime);
    sqlite3_step(insert_);
    // Makes the statement ready to be bound and run for the next row.
    sqlite3_reset(insert_);
  }
  sqlite3_exec(db_, "END TRANSACTION;", nullptr, nullptr, nullptr);
}

}  // namespace velquo::bench
