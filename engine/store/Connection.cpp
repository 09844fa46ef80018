/*
 * Wraps SQLite handles so that their lifetime follows C++ objects: a Statement finalizes its
 * handle and a Connection closes its database. Connection::prepare compiles the SQL, binds the
 * values and hands out a shared Statement, which the caller steps and reads through Column
 * objects. A Column borrows the statement's handle, so it must not outlive the Statement, and its
 * values change with each step.
 */
#include "engine/store/Connection.h"

#include <sqlite3.h>

#include "engine/runtime/VQLog.h"

namespace velquo {

// SQLite owns the returned text; it is valid only until the next step, reset or finalize, or a
// type conversion of this column.
const char* Column::text() const {
  return reinterpret_cast<const char*>(sqlite3_column_text(mStatement, mIndex));
}

// Copies up to the first NUL byte, so a text with an embedded NUL is cut there.
std::string Column::textString() const {
  const char* value = text();
  return value ? std::string(value) : std::string();
}

int Column::intValue() const { return sqlite3_column_int(mStatement, mIndex); }

int64_t Column::int64Value() const { return sqlite3_column_int64(mStatement, mIndex); }

bool Column::isNull() const { return sqlite3_column_type(mStatement, mIndex) == SQLITE_NULL; }

Statement::~Statement() {
  mColumnNames.reset();
  sqlite3_finalize(mStatement);
}

int Statement::step() { return sqlite3_step(mStatement); }

// sqlite3_reset alone keeps the bound values; clearing them makes a parameter that is not bound
// again read as NULL.
void Statement::reset() {
  sqlite3_reset(mStatement);
  sqlite3_clear_bindings(mStatement);
}

// SQLite counts parameters from 1, so values[0] goes to parameter 1, while the log shows the index
// from 0. After a failure the earlier values stay bound.
bool Statement::bind(const std::vector<VQAttributeValue>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (!values[i].bindToStatement(mStatement, static_cast<int>(i) + 1)) {
      VQLog::getInstance().errorStream() << "Failed to bind type: " << values[i].type()
                                         << " to position " << i << ", " << sqlite3_errmsg(mDb);
      return false;
    }
  }
  return true;
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before the step.
bool Statement::bindText(int position, const std::string& text) {
  return sqlite3_bind_text64(mStatement, position, text.data(), text.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8) == SQLITE_OK;
}

bool Statement::bindInt(int position, int value) {
  return sqlite3_bind_int(mStatement, position, value) == SQLITE_OK;
}

bool Statement::bindInt64(int position, int64_t value) {
  return sqlite3_bind_int64(mStatement, position, value) == SQLITE_OK;
}

Column Statement::column(const std::string& name) const {
  // The map outlives reset(), so a reused statement pays for it once. For "SELECT a, b, a" it
  // holds a at 0 and b at 1.
  if (!mColumnNames) {
    mColumnNames = std::make_unique<std::map<std::string, int>>();
    const int count = sqlite3_column_count(mStatement);
    for (int i = 0; i < count; ++i) {
      // emplace keeps the first (lowest) index of a repeated name.
      mColumnNames->emplace(sqlite3_column_name(mStatement, i), i);
    }
  }
  auto it = mColumnNames->find(name);
  return Column(mStatement, it == mColumnNames->end() ? -1 : it->second);
}

Connection::~Connection() {
  // Statements must be finalized before this: sqlite3_close refuses with SQLITE_BUSY while one is
  // open. A failed open can also leave a handle, which is closed here.
  if (mDb) sqlite3_close(mDb);
}

bool Connection::open(const std::string& path) {
  int rc = sqlite3_initialize();
  if (rc != SQLITE_OK) {
    VQLog::getInstance().errorStream() << "Failed to initialize sqlite3 library: " << rc;
    return false;
  }
  rc = sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    VQLog::getInstance().errorStream() << "Failed to open conn: " << rc;
    return false;
  }
  return true;
}

std::shared_ptr<Statement> Connection::prepare(const std::string& sql,
                                               const std::vector<VQAttributeValue>& values) {
  sqlite3_stmt* handle = nullptr;
  // Only the first statement in `sql` is compiled; text after it is ignored because no tail
  // pointer is passed.
  const int rc = sqlite3_prepare_v2(mDb, sql.c_str(), -1, &handle, nullptr);
  if (rc != SQLITE_OK) {
    VQLog::getInstance().errorStream() << "sqlite failed to prepare statement (" << sql
                                       << "): " << rc << ", " << sqlite3_errmsg(mDb);
    sqlite3_finalize(handle);
    return nullptr;
  }
  auto statement = std::make_shared<Statement>(mDb, handle);
  // Dropping the shared pointer finalizes the handle.
  if (!statement->bind(values)) return nullptr;
  return statement;
}

void Connection::setWalCommitHandler(std::function<void(int logFrames)> handler) {
  if (!mDb) return;
  // Stored before the hook is installed, so the hook never finds an empty function on its first
  // call. The hook keeps `this`, which stays valid because a Connection cannot be copied.
  mWalCommitHandler = std::move(handler);
  sqlite3_wal_hook(
      mDb,
      [](void* self, sqlite3*, const char*, int logFrames) {
        static_cast<Connection*>(self)->mWalCommitHandler(logFrames);
        return SQLITE_OK;
      },
      this);
}

int Connection::execute(const std::string& sql, const std::vector<VQAttributeValue>& values) {
  auto statement = prepare(sql, values);
  // One step only, and the statement is finalized on return: a plain INSERT gives SQLITE_DONE
  // (101), a query with rows gives SQLITE_ROW (100) and its rows are lost.
  return statement ? statement->step() : SQLITE_ERROR;
}

void Connection::run(const std::function<void(Connection&)>& function) { function(*this); }

}  // namespace velquo
