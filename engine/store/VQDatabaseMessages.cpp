// Message rows of VQDatabase.
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQMessageKeys.h"
#include "engine/runtime/VQUtils.h"
#include "engine/store/VQDatabase.h"
#include "engine/store/VQDatabaseSql.h"

namespace velquo {

namespace {

namespace fs = std::filesystem;

// Fourteen names go in, the table and 13 columns, followed by 13 placeholders. Adding a column
// means changing this text, the name list in insertMessageSql and the indexes in bindInsertRow
// together.
constexpr const char* kInsertMessage =
    "INSERT OR IGNORE INTO %s (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s, %s) VALUES (?, ?, "
    "?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

const std::string& insertMessageSql() {
  // Built once, on first use, and shared from then on. The column order given here fixes the bind
  // indexes 1 to 13 used by bindInsertRow.
  static const std::string sql = db::format(
      kInsertMessage, {db::kMessage, db::kMsgId, db::kMsgTime, db::kMsgDirection, db::kConversation,
                       db::kMsgBody, db::kIsRead, db::kIsAcked, db::kIsDelivered, db::kIsListened,
                       db::kStatus, db::kMsgType, db::kBodyType, db::kServerTime});
  return sql;
}

// Only the first body decides the type column; a message without bodies is filed as text.
int32_t firstBodyType(const VQMessage& message) {
  auto bodies = message.bodies();
  return bodies.empty() ? VQMessageBodyType::TEXT : bodies.front()->type();
}

// Binds the 13 insert values in column order. A message still being
// delivered is stored as pending, so a restart never shows it as in flight.
// The values are bound directly: a batch of received messages is the store's
// hot path.
bool bindInsertRow(Statement& statement, const VQMessage& message) {
  // Works on a local copy, so the message in memory keeps its DELIVERING status while the row says
  // PENDING. updateMessage does not do this replacement and writes the status as it stands.
  int32_t status = message.status();
  if (status == VQMessageStatus::DELIVERING) status = VQMessageStatus::PENDING;
  // The chain stops at the first bind that fails, and insertMessageRow then does not run the
  // statement.
  return statement.bindText(1, message.msgId()) && statement.bindInt64(2, message.timestamp()) &&
         statement.bindInt(3, message.msgDirection()) &&
         statement.bindText(4, message.conversationId()) &&
         statement.bindText(5, message.toJson(true)) && statement.bindInt(6, message.isRead()) &&
         statement.bindInt(7, message.isReadAcked()) &&
         statement.bindInt(8, message.isDeliverAcked()) &&
         statement.bindInt(9, message.isListened()) && statement.bindInt(10, status) &&
         statement.bindInt(11, message.chatType()) &&
         statement.bindInt(12, firstBodyType(message)) &&
         statement.bindInt64(13, message.serverTime());
}

// Local paths of the message's attachments and thumbnails.
std::vector<std::string> attachmentPaths(const VQMessage& message) {
  // The casts below rely on the type tag matching the real class of the body. Voice and file
  // bodies are both read through VQFileMessageBody; types not named in the switch contribute no
  // path.
  std::vector<std::string> paths;
  for (const auto& body : message.bodies()) {
    switch (body->type()) {
      case VQMessageBodyType::IMAGE:
        paths.push_back(static_cast<VQImageMessageBody&>(*body).thumbnailLocalPath());
        paths.push_back(static_cast<VQImageMessageBody&>(*body).localPath());
        break;
      case VQMessageBodyType::VIDEO:
        paths.push_back(static_cast<VQVideoMessageBody&>(*body).thumbnailLocalPath());
        paths.push_back(static_cast<VQVideoMessageBody&>(*body).localPath());
        break;
      case VQMessageBodyType::VOICE:
      case VQMessageBodyType::FILE:
        paths.push_back(static_cast<VQFileMessageBody&>(*body).localPath());
        break;
      default:
        break;
    }
  }
  // Paths that are not set come back as empty strings and are dropped here, so callers see only
  // real entries.
  paths.erase(std::remove(paths.begin(), paths.end(), std::string()), paths.end());
  return paths;
}

// True when the path names something strictly below the folder once "." and
// ".." are resolved, so a crafted path cannot climb out of it.
bool isInsideFolder(const std::string& path, const std::string& folder) {
  // The normalising works on the text alone: the disk is not consulted and symbolic links are not
  // followed. With the folder /a/b, the path /a/b/../c becomes /a/c and is refused.
  const fs::path target = fs::path(path).lexically_normal();
  const fs::path base = fs::path(folder).lexically_normal();
  // Compares part by part rather than by characters, so /a/bc/x does not count as being inside
  // /a/b.
  auto [baseEnd, targetIt] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
  // A folder written with a trailing separator has an empty last part. Stopping at that part still
  // counts as a full match, so /a/b/ and /a/b accept the same file /a/b/x.
  if (baseEnd != base.end() && !baseEnd->empty()) return false;
  // The path /a/b against the folder /a/b has no part left over and names the folder, not
  // something in it.
  if (targetIt == target.end()) return false;
  // Leading ".." parts survive normalising in relative paths: for the folder .. the path ../..
  // starts with the same part but leads further up, so it is refused.
  return std::none_of(targetIt, target.end(), [](const fs::path& part) { return part == ".."; });
}

}  // namespace

// Expects a fresh or reset statement made from insertMessageSql. The message enters the cache only
// after the step has succeeded; a row skipped by OR IGNORE also ends in SQLITE_DONE and counts as
// success.
bool VQDatabase::insertMessageRow(Statement& statement, const std::shared_ptr<VQMessage>& message) {
  if (!message || !bindInsertRow(statement, *message) || statement.step() != SQLITE_DONE) {
    return false;
  }
  cacheMessage(message);
  return true;
}

bool VQDatabase::insertMessage(const std::shared_ptr<VQMessage>& message) {
  std::lock_guard guard(mLock);
  if (!mConnection || !message) return false;
  auto statement = prepare(insertMessageSql());
  return statement && insertMessageRow(*statement, message);
}

// Stores the batch in one transaction, and a null message or a failed row ends it with false. An
// empty list succeeds without preparing anything.
bool VQDatabase::insertMessages(const VQMessageList& messages) {
  std::lock_guard guard(mLock);
  if (!mConnection) return false;
  if (messages.empty()) return true;
  // One statement serves the whole batch; it is rewound between rows.
  auto statement = prepare(insertMessageSql());
  if (!statement) return false;
  const bool stored = inTransaction([&] {
    for (const auto& message : messages) {
      // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
      // has to come before the binding in insertMessageRow.
      statement->reset();
      if (!insertMessageRow(*statement, message)) return false;
    }
    return true;
  });
  if (!stored) {
    // insertMessageRow caches as it goes, before the outcome of the transaction is known. After a
    // failure the whole list is taken out again, otherwise messageExists would report messages
    // that have no row.
    for (const auto& message : messages) forgetCachedMessage(message);
  }
  return stored;
}

// Rewrites the row found by message id, except for its direction, which stays as inserted. The
// body column is rebuilt from the message, so the JSON and the separate columns are refreshed
// together.
bool VQDatabase::updateMessage(const std::shared_ptr<VQMessage>& message) {
  std::lock_guard guard(mLock);
  if (!mConnection || !message) return false;
  const std::string sql = db::format(
      "UPDATE %s SET %s=?, %s=?, %s=?, %s=?, %s=?, %s=?, %s=?, %s=?, %s=?, %s=?, %s=? WHERE %s=?",
      {db::kMessage, db::kMsgTime, db::kIsListened, db::kConversation, db::kMsgBody, db::kIsRead,
       db::kIsAcked, db::kIsDelivered, db::kStatus, db::kMsgType, db::kBodyType, db::kServerTime,
       db::kMsgId});
  // The values follow the SET list position by position, with the id last for the WHERE clause.
  // Reordering one list without the other would write values into the wrong columns.
  return runWrite(
      sql, {VQAttributeValue(message->timestamp()), VQAttributeValue(message->isListened()),
            VQAttributeValue(message->conversationId()), VQAttributeValue(message->toJson(true)),
            VQAttributeValue(message->isRead()), VQAttributeValue(message->isReadAcked()),
            VQAttributeValue(message->isDeliverAcked()),
            VQAttributeValue(static_cast<int>(message->status())),
            VQAttributeValue(static_cast<int>(message->chatType())),
            VQAttributeValue(static_cast<int>(firstBodyType(*message))),
            VQAttributeValue(message->serverTime()), VQAttributeValue(message->msgId())});
}

// Deletes the row and then the cache entry; if the write fails the entry stays, in step with the
// row. Attachment files are not touched here, that is the work of removeMessageFiles.
bool VQDatabase::removeMessage(const std::string& msgId) {
  std::lock_guard guard(mLock);
  if (!mConnection || msgId.empty()) return false;
  if (!runWrite(db::format("DELETE FROM %s WHERE %s = ?", {db::kMessage, db::kMsgId}),
                {VQAttributeValue(msgId)})) {
    return false;
  }
  uncacheMessage(msgId);
  return true;
}

// Deletes just those attachments that lie in the conversation's own folder. A picture sent from
// elsewhere on the device is listed by attachmentPaths too, but stays on disk.
void VQDatabase::removeMessageFiles(const std::shared_ptr<VQMessage>& message) {
  if (!message || message->msgId().empty()) return;
  const std::string folder = conversationFolder(message->conversationId());
  // This check is needed for isInsideFolder: an empty folder has no parts to compare, so an
  // unrelated path such as /x/y would pass as being inside it.
  if (folder.empty()) return;
  for (const auto& path : attachmentPaths(*message)) {
    if (isInsideFolder(path, folder)) VQUtils::removePath(path);
  }
}

// Removes the rows first, then the folder, then the cache entries. A failed delete returns before
// files or cache are touched, so the remaining rows keep their attachments.
bool VQDatabase::removeConversationMessages(const std::string& conversationId) {
  std::lock_guard guard(mLock);
  if (!mConnection || conversationId.empty()) return false;
  if (!runWrite(db::format("DELETE FROM %s WHERE %s = ?", {db::kMessage, db::kConversation}),
                {VQAttributeValue(conversationId)})) {
    return false;
  }
  const std::string folder = conversationFolder(conversationId);
  if (!folder.empty()) VQUtils::removePath(folder);
  uncacheConversationMessages(conversationId);
  return true;
}

// Changes the row and leaves the cache alone; markAllMessagesAsRead is the variant that also
// updates objects in memory.
bool VQDatabase::markMessageAsRead(const std::string& msgId, bool read) {
  std::lock_guard guard(mLock);
  if (!mConnection || msgId.empty()) return false;
  return runWrite(
      db::format("UPDATE %s SET %s=? WHERE %s=?", {db::kMessage, db::kIsRead, db::kMsgId}),
      {VQAttributeValue(read), VQAttributeValue(msgId)});
}

// Updates the rows in one statement and then the live messages in the cache. The second step
// matters because messageFromRow prefers a cached object to the row and would go on handing out
// the old flag.
bool VQDatabase::markAllMessagesAsRead(const std::string& conversationId, bool read) {
  std::lock_guard guard(mLock);
  if (!mConnection || conversationId.empty()) return false;
  if (!runWrite(db::format("UPDATE %s SET %s=? WHERE %s=?",
                           {db::kMessage, db::kIsRead, db::kConversation}),
                {VQAttributeValue(read), VQAttributeValue(conversationId)})) {
    return false;
  }
  // The cache lock is taken while mLock is held; code that needs both has to keep this order.
  std::lock_guard cacheGuard(mMessageCache.mutex);
  auto& items = mMessageCache.items;
  // The step forward is made in the body, because erase already returns the next entry. Entries
  // whose message no longer exists are cleared out along the way.
  for (auto it = items.begin(); it != items.end();) {
    auto message = it->second.lock();
    if (!message) {
      it = items.erase(it);
      continue;
    }
    if (message->conversationId() == conversationId) message->setIsRead(read);
    ++it;
  }
  return true;
}

// Renames the row and then moves the cache entry to the new key, so that a lookup by the new id
// finds the object already in use. The id held by the message object itself is not changed here.
bool VQDatabase::updateMessageId(const std::string& oldId, const std::string& newId) {
  std::lock_guard guard(mLock);
  if (!mConnection || oldId.empty() || newId.empty()) return false;
  if (!runWrite(db::format("UPDATE %s SET %s=? WHERE %s=?", {db::kMessage, db::kMsgId, db::kMsgId}),
                {VQAttributeValue(newId), VQAttributeValue(oldId)})) {
    return false;
  }
  std::lock_guard cacheGuard(mMessageCache.mutex);
  auto& items = mMessageCache.items;
  auto it = items.find(oldId);
  if (it != items.end()) {
    // Copied before the erase, which destroys the map's own entry. An expired entry is dropped
    // rather than moved.
    std::weak_ptr<VQMessage> entry = it->second;
    items.erase(it);
    if (!entry.expired()) items[newId] = entry;
  }
  return true;
}

// A live cached object is returned without a query, so callers asking for the same id share one
// message instead of getting separate copies.
std::shared_ptr<VQMessage> VQDatabase::loadMessage(const std::string& msgId) {
  std::lock_guard guard(mLock);
  if (!mConnection || msgId.empty()) return nullptr;
  if (auto cached = cachedMessage(msgId)) return cached;
  auto statement = prepare(db::format("SELECT * FROM %s WHERE %s=?", {db::kMessage, db::kMsgId}),
                           {VQAttributeValue(msgId)});
  if (!statement || statement->step() != SQLITE_ROW) return nullptr;
  return messageFromRow(*statement);
}

// Turns the current row into a message, with the cache taking precedence: when the id is already
// live, the other columns of the row are not read. Returns null if the body cannot be parsed.
std::shared_ptr<VQMessage> VQDatabase::messageFromRow(Statement& row) {
  const std::string msgId = row.column(db::kMsgId).textString();
  if (auto cached = cachedMessage(msgId)) return cached;
  auto message = VQMessage::fromJson(row.column(db::kMsgBody).textString());
  if (!message) return nullptr;
  // The columns are applied over the parsed JSON because some of them change on their own:
  // markMessageAsRead, for one, updates its column and leaves the body text as it was.
  message->setMsgId(msgId);
  message->setTimestamp(row.column(db::kMsgTime).int64Value());
  message->setIsListened(row.column(db::kIsListened).intValue() != 0);
  message->setConversationId(row.column(db::kConversation).textString());
  message->setIsRead(row.column(db::kIsRead).intValue() != 0);
  message->setIsReadAcked(row.column(db::kIsAcked).intValue() != 0);
  message->setIsDeliverAcked(row.column(db::kIsDelivered).intValue() != 0);
  message->setMsgDirection(row.column(db::kMsgDirection).intValue());
  message->setStatus(row.column(db::kStatus).intValue());
  message->setChatType(row.column(db::kMsgType).intValue());
  message->setServerTime(row.column(db::kServerTime).int64Value());
  // Registered after the fields are set, so a lookup through the cache does not meet a half-filled
  // message.
  cacheMessage(message);
  return message;
}

// Looks at the cache first and then for a row. The row is not turned into a message, so one with
// an unreadable body still counts as existing.
bool VQDatabase::messageExists(const std::string& msgId) {
  std::lock_guard guard(mLock);
  if (!mConnection || msgId.empty()) return false;
  if (cachedMessage(msgId)) return true;
  auto statement = prepare(db::format("SELECT * FROM %s WHERE %s=?", {db::kMessage, db::kMsgId}),
                           {VQAttributeValue(msgId)});
  return statement && statement->step() == SQLITE_ROW;
}

// Returns the subset of the ids that is stored. Duplicates collapse in the set, empty ids are
// passed over, and a failed lookup leaves its id out as if it were not stored.
std::set<std::string> VQDatabase::storedMessageIds(const std::vector<std::string>& msgIds) {
  std::lock_guard guard(mLock);
  std::set<std::string> stored;
  if (!mConnection || msgIds.empty()) return stored;
  // Prepared without values; the id is bound anew for each lookup in the loop.
  auto statement = prepare(db::format("SELECT 1 FROM %s WHERE %s=?", {db::kMessage, db::kMsgId}));
  if (!statement) return stored;
  // One read transaction for all the lookups: the file's locks are taken
  // once for the page instead of once for every id.
  const bool began = exec(*mConnection, db::kBegin) == SQLITE_DONE;
  for (const auto& msgId : msgIds) {
    if (msgId.empty()) continue;
    // A live cached message answers the question without touching the table.
    if (cachedMessage(msgId)) {
      stored.insert(msgId);
      continue;
    }
    statement->reset();
    if (statement->bindText(1, msgId) && statement->step() == SQLITE_ROW) stored.insert(msgId);
  }
  // A SELECT that stopped on a row is still reading. It has to be reset before the transaction
  // ends, or SQLite would keep the read lock beyond that point.
  statement->reset();
  // BEGIN fails when a transaction is already open on the connection, as SQLite does not nest
  // them. Ending it here in that case would close the outer transaction too early.
  if (began) exec(*mConnection, db::kEnd);
  return stored;
}

// The rowid settles equal times: of two messages at time 100 with rowids 5 and 6, the one with
// rowid 6 is returned.
std::shared_ptr<VQMessage> VQDatabase::latestMessage(const std::string& conversationId) {
  std::lock_guard guard(mLock);
  if (!mConnection || conversationId.empty()) return nullptr;
  const std::string time = timeColumn();
  auto statement =
      prepare(db::format("SELECT * FROM %s WHERE %s=? ORDER BY %s DESC, rowid DESC LIMIT 0,1",
                         {db::kMessage, db::kConversation, time}),
              {VQAttributeValue(conversationId)});
  if (!statement || statement->step() != SQLITE_ROW) return nullptr;
  return messageFromRow(*statement);
}

// The sender has no column of its own in the condition, so it is matched as the "from" member in
// the body text. NOT binds more loosely than LIKE in SQLite and therefore negates the whole match.
std::shared_ptr<VQMessage> VQDatabase::latestMessageFromOthers(const std::string& conversationId) {
  std::lock_guard guard(mLock);
  if (!mConnection || conversationId.empty()) return nullptr;
  const std::string time = timeColumn();
  auto statement = prepare(
      db::format("SELECT * FROM %s WHERE %s=? AND NOT %s LIKE ? ESCAPE '\\' ORDER BY %s DESC, "
                 "rowid DESC LIMIT 0,1",
                 {db::kMessage, db::kConversation, db::kMsgBody, time}),
      {VQAttributeValue(conversationId), VQAttributeValue(db::containsPattern(db::jsonMember(
                                             VQMessageKeys::kFrom, mCurrentUserName)))});
  if (!statement || statement->step() != SQLITE_ROW) return nullptr;
  return messageFromRow(*statement);
}

// The flag describes the order of the rows coming in. A null statement gives an empty list, and a
// row whose body cannot be parsed is skipped, so a page can hold fewer messages than its limit.
VQMessageList VQDatabase::readMessages(const std::shared_ptr<Statement>& statement,
                                       bool newestFirst) {
  VQMessageList messages;
  if (!statement) return messages;
  while (statement->step() == SQLITE_ROW) {
    if (auto message = messageFromRow(*statement)) messages.push_back(std::move(message));
  }
  // Rows read newest first are turned around: pages always run oldest first.
  if (newestFirst) std::reverse(messages.begin(), messages.end());
  return messages;
}

// Pages from a reference message. Without an id, direction 0 gives the newest page and other
// directions give nothing; an id that cannot be loaded also gives an empty list.
VQMessageList VQDatabase::loadMoreConversationMessages(const std::string& conversationId,
                                                       const std::string& msgId, int count,
                                                       int direction) {
  VQLog::getInstance().debugStream() << "loadMoreConversationMessages with msg id: " << msgId;
  std::lock_guard guard(mLock);
  VQMessageList messages;
  if (mConnection && !conversationId.empty()) {
    const std::string time = timeColumn();
    const bool older = direction == 0;
    const char* comparison = older ? "<" : ">";
    const char* order = older ? "DESC" : "ASC";
    std::shared_ptr<Statement> statement;
    if (!msgId.empty()) {
      if (auto reference = loadMessage(msgId)) {
        // The reference time has to come from the same column the query compares and sorts by,
        // since server time and local time of one message can differ.
        const int64_t referenceTime =
            time == db::kServerTime ? reference->serverTime() : reference->timestamp();
        statement = prepare(
            db::format("SELECT * FROM %s WHERE %s=? AND %s%s? ORDER BY %s %s, rowid %s LIMIT 0,?",
                       {db::kMessage, db::kConversation, time, comparison, time, order, order}),
            {VQAttributeValue(conversationId), VQAttributeValue(referenceTime),
             VQAttributeValue(count)});
      }
    } else if (older) {
      statement =
          prepare(db::format("SELECT * FROM %s WHERE %s=? ORDER BY %s %s, rowid %s LIMIT 0,?",
                             {db::kMessage, db::kConversation, time, order, order}),
                  {VQAttributeValue(conversationId), VQAttributeValue(count)});
    }
    // The statement is still null when no query applied, which readMessages answers with an empty
    // list. Rows read with DESC are turned round; ASC rows are in order already.
    messages = readMessages(statement, older);
  }
  VQLog::getInstance().errorStream() << " sql result: " << messages.size();
  return messages;
}

}  // namespace velquo
