/*
 * Turns dictionaries into SQL statements on one SQLite connection and rows back into dictionaries.
 * A writing method locks mutex_, builds SQL from quoted names and "?" marks, often after reading
 * the table's columns, and hands it with the values to execute, which prepares, binds and steps a
 * Statement. When the file refuses the write, keepInMemory swaps dataBase_ for a copy in memory
 * and execute runs the statement again. The private helpers take no lock themselves: they rely on
 * the caller holding mutex_, or on the constructor running before the instance is shared.
 */
#include "Src/core/data/FMDBManager.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/EnvironmentTrouble.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"

using foundation::Value;

namespace {

constexpr mode_t kDatabaseFileMode = 0600;
constexpr const char* kDatabaseFileSuffix = ".sqlite";

// A table or column name as a quoted SQL identifier.
std::string quoted(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    // A quote inside the name is doubled, as SQL requires, so it cannot end the identifier: a"b
    // becomes "a""b".
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Column types come from the app's own table definitions; anything beyond
// words, numbers, spaces and parentheses (a comma, a quote, a semicolon)
// would change the statement and is refused.
bool isPlainColumnType(const std::string& type) {
  // The lambda takes unsigned char because isalnum is undefined for negative values other than
  // EOF. "VARCHAR(20)" passes, while "TEXT, x" fails at the comma.
  return !type.empty() && std::all_of(type.begin(), type.end(), [](unsigned char c) {
    return std::isalnum(c) || c == ' ' || c == '(' || c == ')' || c == '_';
  });
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// One prepared statement; finalised when it goes out of scope.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    // A failed prepare leaves stmt_ null; bindAll and step then report failure and finalising null
    // does nothing, so callers need no separate check.
    if (db) sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }

  bool bindAll(const Value::Array& arguments) {
    // The counts must match exactly, since SQLite treats an unbound parameter as NULL without any
    // error. Parameters are numbered from 1, hence the + 1 in the loop.
    if (!stmt_ || static_cast<int>(arguments.size()) != sqlite3_bind_parameter_count(stmt_)) return false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      if (bind(static_cast<int>(i) + 1, arguments[i]) != SQLITE_OK) return false;
    }
    return true;
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_MISUSE; }

  bool runToEnd() {
    int rc;
    // Rows are stepped over and dropped: the statement has succeeded only once SQLITE_DONE
    // arrives.
    while ((rc = step()) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE;
  }

  Value row() const {
    Value dict = Value::makeDictionary();
    int n = sqlite3_column_count(stmt_);
    for (int i = 0; i < n; ++i) dict.setObject(column(i), sqlite3_column_name(stmt_, i));
    return dict;
  }

  Value column(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
      case SQLITE_INTEGER:
        return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i)));
      case SQLITE_FLOAT:
        return Value(sqlite3_column_double(stmt_, i));
      case SQLITE_TEXT:
        // The text is fetched before its length because sqlite3_column_text may convert the value
        // and change its byte count. Passing the length keeps NUL characters inside the text.
        return Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i)),
                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))));
      case SQLITE_BLOB: {
        auto bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, i));
        return Value(foundation::Data(bytes, bytes + sqlite3_column_bytes(stmt_, i)));
      }
      default:
        return Value();
    }
  }

 private:
  // Binds a value by its kind: texts as text, integers as integer, other
  // numbers as real, data as blob, null as NULL; arrays and dictionaries as
  // their JSON text.
  int bind(int index, const Value& v) {
    switch (v.type()) {
      case Value::Type::Null:
        return sqlite3_bind_null(stmt_, index);
      case Value::Type::String: {
        std::string s = v.stringValue();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; s is gone at the end of
        // this case, before the statement is stepped.
        return sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      }
      case Value::Type::Number:
        // SQLite integers are signed 64-bit, with 9223372036854775807 as the largest. An unsigned
        // 9223372036854775808 no longer fits and is bound as its decimal digits.
        if (v.numberKind() == foundation::NumberKind::UInt64 && v.unsignedLongLongValue() > INT64_MAX) {
          std::string digits = v.stringValue();
          return sqlite3_bind_text64(stmt_, index, digits.data(), digits.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        if (v.isInteger()) return sqlite3_bind_int64(stmt_, index, v.longLongValue());
        return sqlite3_bind_double(stmt_, index, v.doubleValue());
      case Value::Type::Bytes: {
        const foundation::Data& d = v.dataValue();
        return sqlite3_bind_blob64(stmt_, index, d.data(), d.size(), SQLITE_TRANSIENT);
      }
      case Value::Type::Array:
      case Value::Type::Dictionary: {
        std::string json = foundation::JSONSerialization::dataWithJSONObject(v).text;
        return sqlite3_bind_text64(stmt_, index, json.data(), json.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      }
    }
    return SQLITE_MISUSE;
  }

  sqlite3_stmt* stmt_ = nullptr;
};

// Creates the file with owner-only access before SQLite opens it, and narrows
// an existing file that is wider.
void prepareDatabaseFile(const std::string& path) {
  // Without O_TRUNC an existing database keeps its content. The mode given here affects only a new
  // file and is reduced by the umask; fchmod then sets exactly 0600 in both cases, so a file at
  // 0644 is narrowed. A failed open is left to the constructor's own open.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kDatabaseFileMode);
  if (fd >= 0) {
    ::fchmod(fd, kDatabaseFileMode);
    ::close(fd);
  }
}

// " where "a" = ? and "b" = ?" with the where-values appended to
// `arguments`; false when a key is not a column of the table.
bool whereClause(const Value& whereDict, const std::vector<std::string>& columns, std::string& clause,
                 Value::Array& arguments) {
  const Value::Dictionary& entries = whereDict.dictionaryValue();
  // An empty dictionary leaves the clause empty, so the update or delete then covers every row.
  if (entries.empty()) return true;
  clause = " where ";
  for (const auto& [key, value] : entries) {
    // SQLite can read a quoted name that matches no column as a text literal, so an unknown key
    // has to stop the statement. The clause and arguments may be half filled by then; callers give
    // up on false.
    if (!contains(columns, key)) return false;
    clause += quoted(key) + " = ? and ";
    arguments.push_back(value);
  }
  clause = FMDBManager::removeTheCharacter(" and ", clause);
  return true;
}

}  // namespace

std::shared_ptr<FMDBManager> FMDBManager::sharedInstance() {
  static std::mutex mutex;
  static std::shared_ptr<FMDBManager> instance;
  std::string path = getDBPathWithDBName(foundation::Bundle::bundleIdentifier() + kDatabaseFileSuffix);
  std::lock_guard lock(mutex);
  // Holders of the earlier instance keep it open through their shared_ptr until they release it.
  if (!instance || instance->path() != path) {
    // SQLite creates a missing file but not its folder, so the folder comes first.
    foundation::FileManager::createDirectoryAtPath(foundation::FileManager::documentsDirectory());
    instance = std::make_shared<FMDBManager>(path);
  }
  return instance;
}

std::string FMDBManager::getDBPathWithDBName(const std::string& fileName) {
  return foundation::FileManager::appendingPathComponent(foundation::FileManager::documentsDirectory(), fileName);
}

std::string FMDBManager::removeTheCharacter(const std::string& suffix, const std::string& text) {
  // Takes the suffix off once only: "a,," without "," gives "a,".
  if (!suffix.empty() && text.ends_with(suffix)) return text.substr(0, text.size() - suffix.size());
  return text;
}

FMDBManager::FMDBManager(std::string path) : path_(std::move(path)) {
  prepareDatabaseFile(path_);
  if (sqlite3_open_v2(path_.c_str(), &dataBase_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // The message belongs to the connection, so it is copied before the close. SQLite usually
    // returns a connection even when opening fails, and it must still be closed; the null
    // dataBase_ then tells keepInMemory that there is nothing to copy.
    const std::string why = dataBase_ ? sqlite3_errmsg(dataBase_) : "out of memory";
    sqlite3_close(dataBase_);
    dataBase_ = nullptr;
    keepInMemory(why);
    return;
  }
  // Overwritten and deleted values are zeroed in the file, so a cleared
  // secret leaves no copy in the database's free space.
  sqlite3_exec(dataBase_, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr);
  // A file that cannot be written (opened read-only, its disk full) is
  // found now, not at the first log-in: its version is written back as it is.
  const Value version = selectWithSQLString("PRAGMA user_version");
  const std::string rewrite = "PRAGMA user_version = " + std::to_string(version[0]["user_version"].longLongValue());
  // SQLite can open a write-protected file read-only and still report success, so the mode is
  // asked for explicitly.
  if (sqlite3_db_readonly(dataBase_, "main") == 1) {
    keepInMemory("the file is read-only");
  } else {
    execute(rewrite, {});
  }
}

bool FMDBManager::cannotBeWritten(int code) {
  // Other errors, such as a broken constraint or bad syntax, would fail in memory too, so they
  // cause no switch.
  return code == SQLITE_READONLY || code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_CANTOPEN ||
         code == SQLITE_PERM;
}

void FMDBManager::keepInMemory(const std::string& why) {
  sqlite3* memory = nullptr;
  // If even this fails, dataBase_ stays as it was. After a failed open that is null, and
  // statements then fail to prepare.
  if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(memory);
    return;
  }
  // What the file holds comes along, so nothing read before is lost.
  if (dataBase_) {
    if (sqlite3_backup* copy = sqlite3_backup_init(memory, "main", dataBase_, "main")) {
      // -1 copies all pages in one step. The file's connection must stay open until the copy is
      // finished, so it is closed only afterwards.
      sqlite3_backup_step(copy, -1);
      sqlite3_backup_finish(copy);
    }
    sqlite3_close(dataBase_);
  }
  dataBase_ = memory;
  inMemory_ = true;
  foundation::EnvironmentTrouble::say(foundation::Trouble::AccountNotKept, path_, why);
}

FMDBManager::~FMDBManager() { sqlite3_close(dataBase_); }

bool FMDBManager::execute(const std::string& sql, const Value::Array& arguments) {
  {
    // The inner block finalises the statement before keepInMemory closes the connection, because
    // sqlite3_close refuses while a statement is open.
    Statement statement(dataBase_, sql);
    if (statement.bindAll(arguments) && statement.runToEnd()) return true;
  }
  // The mask reduces an extended code to its primary one: 778 (SQLITE_IOERR_WRITE) & 0xff is 10,
  // SQLITE_IOERR. Once inMemory_ is set there is no further switch, so a statement is retried at
  // most once.
  if (inMemory_ || !dataBase_ || !cannotBeWritten(sqlite3_errcode(dataBase_) & 0xff)) return false;
  keepInMemory(sqlite3_errmsg(dataBase_));
  Statement again(dataBase_, sql);
  return again.bindAll(arguments) && again.runToEnd();
}

bool FMDBManager::createTableWithTableName(const std::string& tableName, const Value& columns) {
  std::string sql = "create table if not exists " + quoted(tableName) + " (";
  for (const auto& [name, type] : columns.dictionaryValue()) {
    if (!isPlainColumnType(type.stringValue())) return false;
    sql += quoted(name) + " " + type.stringValue() + ",";
  }
  // The loop leaves a comma after the last column: ("id" INTEGER, becomes ("id" INTEGER). An
  // existing table is left unchanged; alterTableWithTableName adds columns to it.
  sql = removeTheCharacter(",", sql) + ")";
  std::lock_guard lock(mutex_);
  return execute(sql, {});
}

void FMDBManager::alterTableWithTableName(const std::string& tableName, const Value& columns) {
  std::lock_guard lock(mutex_);
  // This call locks mutex_ a second time on the same thread, which is why the mutex is recursive.
  std::vector<std::string> existing = showColumnsNameWithTableName(tableName);
  for (const auto& [name, type] : columns.dictionaryValue()) {
    if (contains(existing, name) || !isPlainColumnType(type.stringValue())) continue;
    // SQLite adds one column per statement, and a failure does not stop the remaining ones. The
    // default matches the empty text insertRow writes for a missing key.
    execute("alter table " + quoted(tableName) + " add column " + quoted(name) + " " + type.stringValue() +
                " default ''",
            {});
  }
}

bool FMDBManager::rowExists(const std::string& tableName, const std::string& key, const Value& keyValue) {
  // A null key value finds no row, since "= NULL" is never true in SQL, and the callers then
  // insert.
  Statement statement(dataBase_, "select 1 from " + quoted(tableName) + " where " + quoted(key) + " = ? limit 1");
  return statement.bindAll({keyValue}) && statement.step() == SQLITE_ROW;
}

bool FMDBManager::insertRow(const std::string& tableName, const std::vector<std::string>& columns,
                            const Value& row) {
  if (columns.empty()) return false;
  std::string names;
  std::string marks;
  Value::Array values;
  for (const std::string& column : columns) {
    names += quoted(column) + ",";
    marks += "?,";
    // Names, marks and values grow together, so positions agree. With columns id and name, a row
    // holding only id 7 gives values (?,?) bound to 7 and "".
    values.push_back(row.containsKey(column) ? row.objectForKey(column) : Value(""));
  }
  return execute("insert into " + quoted(tableName) + " (" + removeTheCharacter(",", names) + ") values (" +
                     removeTheCharacter(",", marks) + ")",
                 values);
}

bool FMDBManager::insertWithTableNameAndWithDict(const std::string& tableName, const Value& dict,
                                                 const std::string& primaryKey) {
  std::lock_guard lock(mutex_);
  const Value& keyValue = dict.objectForKey(primaryKey);
  // The lock covers both the check and the write, so no other thread using this instance can add
  // the same key in between.
  if (rowExists(tableName, primaryKey, keyValue)) {
    Value where = Value::makeDictionary();
    where.setObject(keyValue, primaryKey);
    return updateUnlocked(tableName, dict, where);
  }
  return insertRow(tableName, showColumnsNameWithTableName(tableName), dict);
}

bool FMDBManager::insertWithTableNameAndWithArray(const std::string& tableName, const Value& array,
                                                  const std::string& primaryKey) {
  if (array.arrayValue().empty()) return false;
  std::lock_guard lock(mutex_);
  std::vector<const Value*> newRows;
  for (const Value& row : array.arrayValue()) {
    const Value& keyValue = row.objectForKey(primaryKey);
    if (!rowExists(tableName, primaryKey, keyValue)) {
      // The pointers stay valid because array is not changed here. Nothing is inserted during this
      // loop, so two rows sharing a new key are both collected.
      newRows.push_back(&row);
      continue;
    }
    Value where = Value::makeDictionary();
    where.setObject(keyValue, primaryKey);
    updateUnlocked(tableName, row, where);
  }
  if (newRows.empty()) return true;
  std::vector<std::string> columns = showColumnsNameWithTableName(tableName);
  // The savepoint opens a transaction when none is running; updates made in the loop above lie
  // outside it and survive a rollback.
  if (!execute("savepoint insert_rows", {})) return false;
  bool ok = std::all_of(newRows.begin(), newRows.end(),
                        [&](const Value* row) { return insertRow(tableName, columns, *row); });
  if (!ok) execute("rollback to insert_rows", {});
  // Needed after a rollback too: "rollback to" undoes the inserts but leaves the savepoint open.
  execute("release insert_rows", {});
  return ok;
}

bool FMDBManager::updateWithTableName(const std::string& tableName, const Value& updateDict,
                                      const Value& whereDict) {
  std::lock_guard lock(mutex_);
  return updateUnlocked(tableName, updateDict, whereDict);
}

bool FMDBManager::updateUnlocked(const std::string& tableName, const Value& updateDict, const Value& whereDict) {
  std::vector<std::string> columns = showColumnsNameWithTableName(tableName);
  std::string assignments;
  Value::Array arguments;
  for (const auto& [key, value] : updateDict.dictionaryValue()) {
    if (!contains(columns, key)) continue;
    assignments += quoted(key) + " = ?,";
    arguments.push_back(value);
  }
  // Also the result for a missing table, which has no columns.
  if (assignments.empty()) return false;
  std::string where;
  // The where-values must be appended after the assignment values, because "?" marks are filled
  // from left to right. True from the update means that it ran, even if no row matched.
  if (!whereClause(whereDict, columns, where, arguments)) return false;
  return execute("update " + quoted(tableName) + " set " + removeTheCharacter(",", assignments) + where, arguments);
}

bool FMDBManager::deleteWithTableName(const std::string& tableName, const Value& whereDict) {
  std::lock_guard lock(mutex_);
  std::string where;
  Value::Array arguments;
  if (!whereClause(whereDict, showColumnsNameWithTableName(tableName), where, arguments)) return false;
  return execute("delete from " + quoted(tableName) + where, arguments);
}

Value FMDBManager::selectWithSQLString(const std::string& sql, const Value::Array& arguments) {
  std::lock_guard lock(mutex_);
  Value rows = Value::makeArray();
  Statement statement(dataBase_, sql);
  // False here covers a failed prepare as well as a wrong number of arguments.
  if (!statement.bindAll(arguments)) return rows;
  while (statement.step() == SQLITE_ROW) rows.addObject(statement.row());
  return rows;
}

std::vector<std::string> FMDBManager::showColumnsNameWithTableName(const std::string& tableName) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  Statement statement(dataBase_, "PRAGMA table_info(" + quoted(tableName) + ")");
  // table_info returns cid, name, type and further fields, so the name is at index 1. A missing
  // table gives no rows and thus an empty list.
  constexpr int kNameField = 1;
  while (statement.step() == SQLITE_ROW) names.push_back(statement.column(kNameField).stringValue());
  return names;
}

std::int64_t FMDBManager::getCountsOfDataWithTableName(const std::string& tableName) {
  std::lock_guard lock(mutex_);
  Statement statement(dataBase_, "select count(*) from " + quoted(tableName));
  // Stays 0 when the statement cannot be prepared, so a missing table counts like an empty one.
  std::int64_t count = 0;
  while (statement.step() == SQLITE_ROW) count = statement.column(0).longLongValue();
  return count;
}

bool FMDBManager::dropTableWithName(const std::string& tableName) {
  std::lock_guard lock(mutex_);
  // There is no "if exists", so dropping a missing table returns false.
  return execute("drop table " + quoted(tableName), {});
}
