// Opening, schema, version, time column and the message cache of VQDatabase.
#include "engine/store/VQDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>

#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQLog.h"
#include "engine/store/VQDatabaseSql.h"

namespace velquo {

namespace {

// The file holds the user's messages and login token: owner access only.
constexpr mode_t kDatabaseFileMode = 0600;

// Run one by one by createTables on every newly opened file, so each CREATE carries IF NOT EXISTS
// and leaves existing tables and rows alone. An older message table therefore does not gain
// servertime here; upgradeFromVersion1 adds it. The name 'group' must stay quoted because GROUP is
// an SQL keyword.
const char* const kSchema[] = {
    "BEGIN TRANSACTION;",
    "CREATE TABLE IF NOT EXISTS 'profile' (username TEXT PRIMARY KEY, token TEXT, token_savedtime "
    "INT8, rosterversion TEXT);",
    "CREATE TABLE IF NOT EXISTS message (msgid TEXT NOT NULL UNIQUE, msgtime INT8, msgdirection "
    "INT1, conversation TEXT NOT NULL, isread INT1, isacked INT1, isdelivered INT1, islistened "
    "INT1, status INT1, msgbody TEXT NOT NULL, msgtype INT1, bodytype INT1, servertime INT8);",
    "CREATE INDEX IF NOT EXISTS message_index ON message (msgid, msgtime, conversation);",
    "CREATE TABLE IF NOT EXISTS conversation (id TEXT NOT NULL UNIQUE, type INT1, ext TEXT, "
    "unreadcount INTEGER);",
    "CREATE TABLE IF NOT EXISTS contact (username TEXT PRIMARY KEY);",
    "CREATE TABLE IF NOT EXISTS blacklist (username TEXT PRIMARY KEY);",
    "CREATE TABLE IF NOT EXISTS 'group' (groupid TEXT NOT NULL UNIQUE, groupsubject TEXT, "
    "groupdescription TEXT, groupstyle INTEGER, maxuserscount INTEGER, groupowner TEXT, members "
    "TEXT, bannedlist TEXT, isblocked INTEGER, memberscount INTEGER);",
    "CREATE TABLE IF NOT EXISTS 'chatroom' (chatroomid TEXT NOT NULL UNIQUE, chatroomowner TEXT, "
    "chatroomsubject TEXT, chatroomdescription TEXT);",
    "END TRANSACTION;",
};

// Conversation pages read one conversation in time order: these indexes
// spare them a scan of the whole message table. The servertime one can only
// exist once a version-1 file has its servertime column.
constexpr const char* kMsgTimeIndex =
    "CREATE INDEX IF NOT EXISTS message_conversation_msgtime ON message (conversation, msgtime);";
constexpr const char* kServerTimeIndex =
    "CREATE INDEX IF NOT EXISTS message_conversation_servertime ON message (conversation, "
    "servertime);";

// Write-ahead log: a crash never leaves a half-written batch, and commits do
// not wait for a sync of the main file.
constexpr const char* kJournalModeWal = "PRAGMA journal_mode=WAL;";
// With the write-ahead log, NORMAL may lose the latest commits on a power cut but does not corrupt
// the file.
constexpr const char* kSynchronousNormal = "PRAGMA synchronous=NORMAL;";
// Log frames after a commit from which a checkpoint is asked for: SQLite's
// own threshold for its automatic checkpoint, which the store replaces by one
// off the committing thread (a storm's commits run on the callback thread).
constexpr int kWalCheckpointFrames = 1000;

// A name that becomes one path component: no separator, no "..", no NUL,
// and neither empty nor ".".
bool isSafePathComponent(const std::string& name) {
  // ".." is refused anywhere in the name, so "a..b" fails while "a.b" passes. The explicit length
  // 3 keeps the NUL in the search set; without it the string would end after the two separators.
  return !name.empty() && name != "." && name.find("..") == std::string::npos &&
         name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Creates the file owner-only before SQLite opens it; SQLite gives its
// journal files the same mode.
void createPrivateFile(const std::string& path) {
  // There is no O_TRUNC, so an existing database keeps its content. A failure is ignored here
  // because the connection's own open reports it.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kDatabaseFileMode);
  if (fd >= 0) ::close(fd);
}

}  // namespace

// The empty callback is built from mCallbackHandle, so that member must stay declared before
// mEmptyCallback. It is shared by all messages that uncaching detaches, and its handlers do
// nothing.
VQDatabase::VQDatabase(std::shared_ptr<VQPathUtil> pathUtil)
    : mPathUtil(std::move(pathUtil)),
      mEmptyCallback(std::make_shared<VQCallback>(
          mCallbackHandle, [] { return true; }, [](std::shared_ptr<VQError>) { return true; },
          [](int) {})) {}

VQDatabase::~VQDatabase() { close(); }

VQError VQDatabase::open(const std::string& userName) {
  std::lock_guard guard(mLock);
  if (!isSafePathComponent(userName)) {
    VQLog::getInstance().errorStream() << "VQDatabase::open: refused user name";
    closeConnection();
    mCurrentUserName.clear();
    clearMessageCache();
    return VQError(VQError::INVALID_USER_NAME);
  }
  // The name alone does not prove the file is open, because close() keeps it; after a logout the
  // same user must go through the full open below.
  if (mConnection && userName == mCurrentUserName) {
    checkVersion();
    return VQError();
  }
  if (mConnection) {
    // Another user's objects must never be handed out for this user's ids.
    closeConnection();
    clearMessageCache();
  }
  const std::string path = mPathUtil->userDatabasePath(userName);
  // Must come before the connection opens the path, or SQLite would create the file with its
  // default mode. Any earlier connection is already closed at this point.
  createPrivateFile(path);
  auto connection = std::make_unique<Connection>();
  if (!connection->open(path)) {
    mCurrentUserName.clear();
    return VQError(VQError::GENERAL_ERROR);
  }
  mConnection = std::move(connection);
  exec(*mConnection, kJournalModeWal);
  exec(*mConnection, kSynchronousNormal);
  mConnection->run([](Connection& opened) { createTables(opened); });
  mCheckpointer = std::make_unique<WalCheckpointer>(path, [](int logFrames, int copiedFrames) {
    VQLog::getInstance().debugStream() << "checkpoint: " << copiedFrames << " of " << logFrames << " log frames";
  });
  // Called after a commit with the current log length: 999 frames do nothing, 1000 or more ask for
  // a checkpoint. The handler holds a raw pointer, so the checkpointer has to outlive the
  // connection.
  mConnection->setWalCommitHandler([checkpointer = mCheckpointer.get()](int logFrames) {
    if (logFrames >= kWalCheckpointFrames) checkpointer->request();
  });
  mCurrentUserName = userName;
  checkVersion();
  return VQError();
}

void VQDatabase::close() {
  std::lock_guard guard(mLock);
  closeConnection();
  clearMessageCache();
}

// The caller holds mLock. The connection goes first because its commit handler points at the
// checkpointer.
void VQDatabase::closeConnection() {
  mConnection.reset();
  mCheckpointer.reset();
}

bool VQDatabase::isOpen() const {
  std::lock_guard guard(mLock);
  return mConnection != nullptr;
}

std::string VQDatabase::currentUserName() const {
  std::lock_guard guard(mLock);
  return mCurrentUserName;
}

void VQDatabase::setConfigManager(std::shared_ptr<VQConfigManager> configManager) {
  std::lock_guard guard(mLock);
  mConfigManager = std::move(configManager);
}

// 0 stands for a new file, but is also returned when no file is open or the read fails.
int VQDatabase::userVersion() {
  std::lock_guard guard(mLock);
  auto statement = prepare("PRAGMA user_version");
  if (!statement || statement->step() != SQLITE_ROW) return 0;
  return statement->column("user_version").intValue();
}

bool VQDatabase::setUserVersion(int version) {
  std::lock_guard guard(mLock);
  return runWrite("PRAGMA user_version = " + std::to_string(version));
}

bool VQDatabase::upgradeFromVersion1() {
  std::lock_guard guard(mLock);
  if (!mConnection) return false;
  // The result is ignored on purpose of the retry: if an earlier attempt already added the column,
  // ALTER fails and the UPDATE below still fills it. The UPDATE alone decides success.
  runWrite(db::format("ALTER TABLE %s ADD %s INT8", {db::kMessage, db::kServerTime}));
  if (!runWrite(
          db::format("UPDATE %s SET %s = %s", {db::kMessage, db::kServerTime, db::kMsgTime}))) {
    return false;
  }
  // createTables could not build this index while the column was missing, so it is made now.
  exec(*mConnection, kServerTimeIndex);
  return true;
}

void VQDatabase::checkVersion() {
  std::lock_guard guard(mLock);
  switch (userVersion()) {
    case 0:
      // createTables has already built the current schema in a new file, so only the number is
      // written.
      setUserVersion(kSchemaVersion);
      break;
    case 1:
      // The version rises only after the column is filled; a failed upgrade stays at 1 and is
      // tried again at the next check.
      if (upgradeFromVersion1()) setUserVersion(kSchemaVersion);
      break;
    default:
      break;
  }
}

void VQDatabase::createTables(Connection& connection) {
  for (const char* statement : kSchema) exec(connection, statement);
  exec(connection, kMsgTimeIndex);
  // Fails harmlessly on a version-1 file, which has no servertime column yet; upgradeFromVersion1
  // repeats it.
  exec(connection, kServerTimeIndex);
}

int VQDatabase::exec(Connection& connection, const std::string& sql) {
  return connection.execute(sql, {});
}

std::shared_ptr<Statement> VQDatabase::query(Connection& connection, const std::string& sql) {
  return connection.prepare(sql, {});
}

// The option is read on each call and not stored here. Without a manager or configs the local time
// is used.
std::string VQDatabase::timeColumn() const {
  std::lock_guard guard(mLock);
  if (mConfigManager) {
    auto configs = mConfigManager->getChatConfigs();
    if (configs && configs->sortMessageByServerTime) return db::kServerTime;
  }
  return db::kMsgTime;
}

void VQDatabase::cacheMessage(const std::shared_ptr<VQMessage>& message) {
  if (!message) return;
  const std::string msgId = message->msgId();
  std::lock_guard cacheGuard(mMessageCache.mutex);
  auto& items = mMessageCache.items;
  auto it = items.find(msgId);
  if (it != items.end()) {
    // A live object wins over the new one, which keeps one object per id. A dead entry must be
    // erased first, because emplace does not overwrite.
    if (!it->second.expired()) return;
    items.erase(it);
  }
  items.emplace(msgId, message);
  if (items.size() < mMessageCacheSweepSize) return;
  std::erase_if(items, [](const auto& entry) { return entry.second.expired(); });
  // Doubling spreads the cost of the full walk over many inserts. The first sweep runs at 16
  // entries; if 10 survive, the next runs at 20, and if 3 survive, at 16 again.
  mMessageCacheSweepSize = std::max(kMessageCacheSweepMin, items.size() * 2);
}

size_t VQDatabase::messageCacheSize() const {
  std::lock_guard cacheGuard(mMessageCache.mutex);
  return mMessageCache.items.size();
}

std::shared_ptr<VQMessage> VQDatabase::cachedMessage(const std::string& msgId) {
  std::lock_guard cacheGuard(mMessageCache.mutex);
  auto& items = mMessageCache.items;
  auto it = items.find(msgId);
  if (it == items.end()) return nullptr;
  // A single lock() both tests the entry and takes ownership, so the message cannot die between
  // the two.
  auto message = it->second.lock();
  if (!message) items.erase(it);
  return message;
}

void VQDatabase::forgetCachedMessage(const std::shared_ptr<VQMessage>& message) {
  if (!message) return;
  std::lock_guard cacheGuard(mMessageCache.mutex);
  auto& items = mMessageCache.items;
  const auto it = items.find(message->msgId());
  // Compares the object, not just the id: cacheMessage may have kept an earlier live object, and
  // dropping that entry would let a later load build a second one.
  if (it != items.end() && it->second.lock() == message) items.erase(it);
}

void VQDatabase::uncacheMessage(const std::string& msgId) {
  std::lock_guard cacheGuard(mMessageCache.mutex);
  auto& items = mMessageCache.items;
  auto it = items.find(msgId);
  if (it == items.end()) return;
  if (auto message = it->second.lock()) {
    VQLog::getInstance().infoStream() << "remove message: " << msgId;
    // Holders may keep the object, but its completions now reach the empty callback.
    message->setCallback(mEmptyCallback);
  }
  items.erase(it);
}

// Walks the whole cache, comparing ids exactly, and drops dead entries on the way.
void VQDatabase::uncacheConversationMessages(const std::string& conversationId) {
  std::lock_guard cacheGuard(mMessageCache.mutex);
  auto& items = mMessageCache.items;
  for (auto it = items.begin(); it != items.end();) {
    auto message = it->second.lock();
    if (!message) {
      it = items.erase(it);
    } else if (message->conversationId() == conversationId) {
      message->setCallback(mEmptyCallback);
      it = items.erase(it);
    } else {
      ++it;
    }
  }
}

// Objects still held keep their callbacks, unlike in uncacheMessage.
void VQDatabase::clearMessageCache() {
  std::lock_guard cacheGuard(mMessageCache.mutex);
  mMessageCache.items.clear();
}

std::shared_ptr<Statement> VQDatabase::prepare(const std::string& sql, const Values& values) {
  if (!mConnection) return nullptr;
  return mConnection->prepare(sql, values);
}

// An UPDATE or DELETE that matches no row also ends in SQLITE_DONE, so true does not mean that a
// row changed.
bool VQDatabase::runWrite(const std::string& sql, const Values& values) {
  auto statement = prepare(sql, values);
  return statement && statement->step() == SQLITE_DONE;
}

// Needs an open connection, which it uses unchecked. It cannot be nested: SQLite refuses a BEGIN
// inside a transaction, so the inner call returns false without running its body.
bool VQDatabase::inTransaction(const std::function<bool()>& body) {
  if (exec(*mConnection, db::kBegin) != SQLITE_DONE) return false;
  if (body() && exec(*mConnection, db::kEnd) == SQLITE_DONE) return true;
  VQLog::getInstance().errorStream() << "transaction failed; rolled back";
  // A failed commit can leave the transaction open, and the next BEGIN would then fail; the
  // rollback ends it.
  exec(*mConnection, db::kRollback);
  return false;
}

std::string VQDatabase::conversationFolder(const std::string& conversationId) const {
  // An id such as "a/b" or ".." gives "", as does an empty user name before the first open.
  // Callers must take "" as no folder.
  if (!isSafePathComponent(conversationId) || !isSafePathComponent(mCurrentUserName)) return "";
  return mPathUtil->appDataPath(mCurrentUserName, conversationId);
}

}  // namespace velquo
