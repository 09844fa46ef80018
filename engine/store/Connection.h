#pragma once
// Connection and Statement: the store's thin layer over SQLite. A Connection
// opens one database file and prepares SQL texts with their bound values; a
// Statement steps through its rows and reads columns by index or by name.
// Every SQLite failure is logged through the engine log and reported as false,
// a null statement or a result code.
//
// Thread safety: none of their own. VQDatabase uses one connection and its
// statements only while it holds its store lock.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/VQAttributeValue.h"

struct sqlite3;
struct sqlite3_stmt;

namespace velquo {

// One column of a statement's current row. An index of -1 (a name the result
// does not have) reads as NULL and 0.
class Column {
 public:
  Column(sqlite3_stmt* statement, int index) : mStatement(statement), mIndex(index) {}

  // Null for a NULL value.
  const char* text() const;
  // "" for a NULL value.
  std::string textString() const;
  int intValue() const;
  int64_t int64Value() const;
  bool isNull() const;

 private:
  sqlite3_stmt* mStatement;
  int mIndex;
};

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* statement) : mDb(db), mStatement(statement) {}
  virtual ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLITE_ROW (100), SQLITE_DONE (101) or an error code.
  int step();
  // Clears the bound values and rewinds, so the statement can run again.
  void reset();
  // Binds values in order to the parameters 1, 2, ...; false (logged) at the
  // first value that cannot be bound.
  bool bind(const std::vector<VQAttributeValue>& values);

  // Typed binds at a 1-based position, for hot paths that bind plain values
  // without the text round trip of a VQAttributeValue; false on an error.
  bool bindText(int position, const std::string& text);
  bool bindInt(int position, int value);
  bool bindInt64(int position, int64_t value);

  Column column(int index) const { return Column(mStatement, index); }
  // The first result column of that exact name, or index -1.
  Column column(const std::string& name) const;

 private:
  sqlite3* mDb;
  sqlite3_stmt* mStatement;
  // Built at the first lookup by name.
  mutable std::unique_ptr<std::map<std::string, int>> mColumnNames;
};

class Connection {
 public:
  Connection() = default;
  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the file read-write, creating it when missing.
  bool open(const std::string& path);
  // Null (logged) when the text does not prepare or a value cannot be bound.
  std::shared_ptr<Statement> prepare(const std::string& sql,
                                     const std::vector<VQAttributeValue>& values = {});
  // prepare and one step: the step's code, or SQLITE_ERROR (1) when nothing
  // could be prepared.
  int execute(const std::string& sql, const std::vector<VQAttributeValue>& values = {});
  // Calls the function with this connection.
  void run(const std::function<void(Connection&)>& function);
  // Calls `handler` after each commit with the frames now in the
  // write-ahead log, on the committing thread, in place of SQLite's own
  // checkpoint after commits, which this switches off for the connection.
  void setWalCommitHandler(std::function<void(int logFrames)> handler);

 private:
  sqlite3* mDb = nullptr;
  std::function<void(int)> mWalCommitHandler;
};

}  // namespace velquo
