#pragma once
// The floor the engine's message inserts are measured against: the same rows
// through one bare prepared INSERT, one transaction per batch, into a file
// that has the store's own schema (indexes included) and journal settings.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/VQMessage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velquo::bench {

// One message row as the store writes it, taken from the message before the
// clock starts.
struct BareRow {
  std::string id;
  std::string conversation;
  std::string body;
  int64_t time = 0;
  int64_t serverTime = 0;
  int direction = 0;
  int status = 0;
  int chatType = 0;
};

BareRow bareRow(const VQMessage& message);

class BareInsert {
 public:
  // `path` is a store file the engine created and closed.
  explicit BareInsert(const std::string& path);
  ~BareInsert();
  BareInsert(const BareInsert&) = delete;
  BareInsert& operator=(const BareInsert&) = delete;

  // Inserts the rows in one transaction.
  void insertTransaction(const std::vector<BareRow>& rows);

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

}  // namespace velquo::bench
