#pragma once
// FMDBManager: the app's one SQLite database, which holds the account table
// `user` (one row per account that has logged in on this device; `isLogin`
// marks the logged-in one). Rows go in and come out as dictionaries whose
// keys are column names.
//
// Every value — row values, key values and where-values — is bound as a
// statement parameter, never written into the SQL text, so a value from a
// server reply cannot change what a statement does. Table and column names
// are quoted identifiers; keys that are not columns of the table are skipped
// when writing and refused in where-dictionaries. Only selectWithSQLString
// runs caller-written SQL: callers pass fixed statements and bind their
// values through its argument list.
//
// The database file is created with mode 0600, and overwritten or deleted
// values are zeroed in it (secure delete). A file that cannot be opened or
// written (its home read-only, full, or no folder) is found at the start
// and at any write: what it holds is copied into a database in memory,
// which serves every statement from then on, for this session only, and
// that is said once (foundation::EnvironmentTrouble).
//
// Thread safety: every member may be called from any thread; statements of
// one instance run one at a time.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

struct sqlite3;
struct sqlite3_stmt;

class FMDBManager {
 public:
  // The database "<bundle identifier>.sqlite" in the home's Documents
  // folder, opened on first use; a new instance when the home or the bundle
  // identifier has changed since.
  static std::shared_ptr<FMDBManager> sharedInstance();
  // home / "Documents" / fileName.
  static std::string getDBPathWithDBName(const std::string& fileName);
  // `text` without `suffix` when it ends with it, else `text` unchanged.
  static std::string removeTheCharacter(const std::string& suffix, const std::string& text);

  // Opens (and creates, mode 0600) the database file at `path`.
  explicit FMDBManager(std::string path);
  ~FMDBManager();
  FMDBManager(const FMDBManager&) = delete;
  FMDBManager& operator=(const FMDBManager&) = delete;

  bool isOpen() const { return dataBase_ != nullptr; }
  // Whether the database is kept in memory, its file not written.
  bool inMemory() const { return inMemory_; }
  const std::string& path() const { return path_; }

  // "create table if not exists" with one column per entry of `columns`
  // (column name -> type text such as "INTEGER PRIMARY KEY").
  bool createTableWithTableName(const std::string& tableName, const foundation::Value& columns);
  // Adds each column of `columns` the table lacks, with default ''.
  void alterTableWithTableName(const std::string& tableName, const foundation::Value& columns);

  // Insert-or-update by key: when a row with the dictionary's key value
  // exists, only the dictionary's columns of it are updated; otherwise a new
  // row gets every column, the empty text for those the dictionary lacks.
  bool insertWithTableNameAndWithDict(const std::string& tableName, const foundation::Value& dict,
                                      const std::string& primaryKey);
  // The same for many rows: existing rows are updated (results ignored), the
  // others inserted together, all or none. False for a missing or empty
  // array; true when every row existed.
  bool insertWithTableNameAndWithArray(const std::string& tableName, const foundation::Value& array,
                                       const std::string& primaryKey);
  // Sets the columns named by `updateDict` (other keys are skipped) on the
  // rows matching every entry of `whereDict` (all rows when it is empty).
  // False when `updateDict` names no column or `whereDict` a non-column.
  bool updateWithTableName(const std::string& tableName, const foundation::Value& updateDict,
                           const foundation::Value& whereDict);
  bool deleteWithTableName(const std::string& tableName, const foundation::Value& whereDict);

  // Rows of a caller-written statement, each a dictionary column -> value
  // (text, integer, real, data or null); `arguments` are bound to its "?"
  // parameters in order. Empty when there is no row or the statement fails.
  foundation::Value selectWithSQLString(const std::string& sql,
                                        const foundation::Value::Array& arguments = {});
  std::vector<std::string> showColumnsNameWithTableName(const std::string& tableName);
  std::int64_t getCountsOfDataWithTableName(const std::string& tableName);
  bool dropTableWithName(const std::string& tableName);

 private:
  // Runs one statement; one that the file refused to write runs again in
  // memory.
  bool execute(const std::string& sql, const foundation::Value::Array& arguments);
  // Whether SQLite's primary result `code` says the file cannot be written.
  static bool cannotBeWritten(int code);
  // Goes on in memory with what the file holds, for `why` (mutex held).
  void keepInMemory(const std::string& why);
  bool rowExists(const std::string& tableName, const std::string& key, const foundation::Value& keyValue);
  bool insertRow(const std::string& tableName, const std::vector<std::string>& columns,
                 const foundation::Value& row);
  bool updateUnlocked(const std::string& tableName, const foundation::Value& updateDict,
                      const foundation::Value& whereDict);

  const std::string path_;
  sqlite3* dataBase_ = nullptr;
  bool inMemory_ = false;
  std::recursive_mutex mutex_;
};
