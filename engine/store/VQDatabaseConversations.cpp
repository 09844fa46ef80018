// Conversation rows and the message pages by body type, keyword and time of
// VQDatabase.
#include <sqlite3.h>

#include <map>

#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQMessageKeys.h"
#include "engine/runtime/VQUtils.h"
#include "engine/store/VQDatabase.h"
#include "engine/store/VQDatabaseSql.h"
#include "engine/store/VQMessageJsonKeys.h"

namespace velquo {

namespace {

// Conditions of a message page, in statement order, with their bound values.
struct PageQuery {
  // Each condition carries exactly one placeholder and pushes one value, so the n-th "?" in the
  // text belongs to the n-th entry of values. Appending to one without the other would shift the
  // later bindings.
  std::string where;
  std::vector<VQAttributeValue> values;

  // Expects a condition with a single "?" in it. The conditions are joined by AND without
  // parentheses, so one containing OR would need its own.
  void add(const std::string& condition, VQAttributeValue value) {
    where += where.empty() ? "" : " AND ";
    where += condition;
    values.push_back(std::move(value));
  }
  // The pattern has to be LIKE-escaped already, with a backslash as the escape character; its
  // outer % signs stay wildcards.
  void addLike(const std::string& pattern) {
    // The C++ literal '\\' reaches SQLite as a single backslash between quotes, which is the
    // one-character form ESCAPE demands.
    add(std::string(db::kMsgBody) + " LIKE ? ESCAPE '\\'", VQAttributeValue(pattern));
  }
};

// A text body whose text contains the keyword: `"msg":"`, anything, the
// keyword as stored, anything, a closing quote.
std::string keywordPattern(const std::string& keyword) {
  // The column holds JSON text, so the keyword is first escaped as JSON and then for LIKE; the
  // LIKE escaping has to come last, over the finished text, for the match to be literal. The
  // keyword hello gives %"msg":"%hello%"%.
  return "%" + db::likeEscaped("\"" + std::string(VQMessageKeys::kMsg) + "\":\"") + "%" +
         db::likeEscaped(db::jsonEscaped(keyword)) + "%\"%";
}

}  // namespace

// The result tells about the conversation row alone; the outcome of removing the messages is not
// passed on. removeConversationMessages takes mLock again while it is held here, so the lock has
// to be re-entrant.
bool VQDatabase::removeConversation(const std::string& conversationId, bool alsoRemoveMessages) {
  std::lock_guard guard(mLock);
  if (!mConnection || conversationId.empty()) return false;
  const bool removed = runWrite(
      db::format("DELETE FROM %s WHERE %s = ? COLLATE NOCASE", {db::kConversationTable, db::kId}),
      {VQAttributeValue(conversationId)});
  // Messages go only after the row delete has succeeded, so a failed write leaves them and their
  // folder untouched.
  if (removed && alsoRemoveMessages) removeConversationMessages(conversationId);
  return removed;
}

// The id is stored in lower case, the form in which loadAllConversations looks ids up in the
// caller's map. OR IGNORE skips a row that would break a uniqueness constraint instead of
// overwriting the one already there.
bool VQDatabase::insertConversation(const std::shared_ptr<VQConversation>& conversation) {
  std::lock_guard guard(mLock);
  if (!mConnection || !conversation) return false;
  return runWrite(db::format("INSERT OR IGNORE INTO %s (%s, %s, %s) VALUES (?, ?, ?);",
                             {db::kConversationTable, db::kId, db::kType, db::kExt}),
                  {VQAttributeValue(VQUtils::toLower(conversation->conversationId())),
                   VQAttributeValue(conversation->type()), VQAttributeValue(conversation->ext())});
}

// Runs the inserts inside one transaction and stops at the first that fails; a null entry counts
// as a failure too. An empty list is a success and opens no transaction.
bool VQDatabase::insertConversations(const VQConversationList& conversations) {
  std::lock_guard guard(mLock);
  if (!mConnection) return false;
  if (conversations.empty()) return true;
  return inTransaction([&] {
    for (const auto& conversation : conversations) {
      if (!insertConversation(conversation)) return false;
    }
    return true;
  });
}

// The placeholders are numbered by position: the new value comes first and the id of the WHERE
// clause second.
bool VQDatabase::updateConversationExt(const std::string& conversationId, const std::string& ext) {
  std::lock_guard guard(mLock);
  if (!mConnection || conversationId.empty()) return false;
  return runWrite(db::format("UPDATE %s SET %s=? WHERE %s=? COLLATE NOCASE",
                             {db::kConversationTable, db::kExt, db::kId}),
                  {VQAttributeValue(ext), VQAttributeValue(conversationId)});
}

// Writes the stored unread count, which setCountsFromRow later adds to the unread messages found
// in the message table; it is not the final figure by itself.
bool VQDatabase::updateUnreadCount(const std::string& conversationId, int count) {
  std::lock_guard guard(mLock);
  if (!mConnection || conversationId.empty()) return false;
  return runWrite(db::format("UPDATE %s SET %s=? WHERE %s=? COLLATE NOCASE",
                             {db::kConversationTable, db::kUnreadCount, db::kId}),
                  {VQAttributeValue(count), VQAttributeValue(conversationId)});
}

// Locks the database first and the conversation second. Code that needs both must keep this order,
// or two threads can block each other.
bool VQDatabase::loadConversation(const std::shared_ptr<VQConversation>& conversation) {
  if (!conversation) return false;
  std::lock_guard guard(mLock);
  std::lock_guard conversationGuard(conversation->privateData().lock());
  return refreshConversation(conversation->privateData());
}

// Takes mLock but not the conversation's own lock, which loadConversation holds around the call.
// Returns true when either the conversation row or at least one of its messages was found.
bool VQDatabase::refreshConversation(VQConversationPrivate& conversation) {
  std::lock_guard guard(mLock);
  if (!mConnection) return false;
  bool found = false;
  auto row = prepare(
      db::format("SELECT * FROM %s WHERE %s=? COLLATE NOCASE", {db::kConversationTable, db::kId}),
      {VQAttributeValue(conversation.conversationId())});
  if (row && row->step() == SQLITE_ROW) {
    // Has to be set before readConversationCounts runs, because that method reads the stored count
    // back to work out the unread total.
    conversation.setStoredUnreadCount(row->column(db::kUnreadCount).intValue());
    conversation.setExt(row->column(db::kExt).textString());
    found = true;
  }
  // The call stands on the left of || on purpose: with found first, a conversation that has a row
  // would skip reading its latest message and counts.
  return readConversationCounts(conversation) || found;
}

// The newest message and the counts of one conversation; false without a
// message row (the held values then stay).
bool VQDatabase::readConversationCounts(VQConversationPrivate& conversation) {
  const std::string time = timeColumn();
  // With a single MAX in the query, SQLite fills the plain columns from the row holding that
  // maximum, so one row yields both the newest message and the totals. GROUP BY matters for an
  // empty conversation: without it the aggregates would still return one row, of nulls, instead of
  // none.
  auto row = prepare(
      db::format("SELECT *, MAX(%s), COUNT(*) AS totalCount, SUM(%s) AS readCount FROM %s WHERE "
                 "%s=? GROUP BY %s",
                 {time, db::kIsRead, db::kMessage, db::kConversation, db::kConversation}),
      {VQAttributeValue(conversation.conversationId())});
  if (!row || row->step() != SQLITE_ROW) return false;
  auto latest = messageFromRow(*row);
  auto held = conversation.latestMessage();
  // A held message with the same id stays in place, so the object others may already share is not
  // exchanged for an equal one.
  if (!(held && latest && held->msgId() == latest->msgId())) conversation.setLatestMessage(latest);
  setCountsFromRow(conversation, *row, conversation.storedUnreadCount());
  return true;
}

// Unread is the stored count plus the messages not marked as read, capped at the total. With 10
// messages, 7 read and a stored count of 2 it is 5; with 1 read and a stored count of 4 the sum is
// 13, so it becomes 10.
void VQDatabase::setCountsFromRow(VQConversationPrivate& conversation, Statement& row,
                                  int storedUnreadCount) {
  // The queries spell the aliases totalCount and readCount out in their text, so these have to
  // agree with the two constants used for the lookup here.
  const int total = row.column(db::kTotalCount).intValue();
  const int read = row.column(db::kReadCount).intValue();
  conversation.setMessagesCount(total);
  conversation.setUnreadCount(std::min(total + storedUnreadCount - read, total));
}

// Works in two passes: a join that finds the conversations with messages, then a plain read of the
// conversation table for the rest. Objects already in the caller's map are reused in the first
// pass; the map itself is not changed.
VQConversationList VQDatabase::loadAllConversations(
    VQMap<std::string, std::shared_ptr<VQConversation>>& conversations) {
  std::lock_guard guard(mLock);
  VQConversationList result;
  if (!mConnection) return result;
  const std::string time = timeColumn();
  // Ids met in the first pass, in lower case; the second pass uses them to leave out conversations
  // that are in the result already.
  std::map<std::string, bool> listed;
  // The join drops conversations without a message, which is why a second query follows. As in
  // readConversationCounts, the plain columns come from the row with the greatest time.
  auto rows = prepare(db::format(
      "SELECT *, MAX(%s), COUNT(*) AS totalCount, SUM(%s) AS readCount FROM %s AS a, %s AS b "
      "WHERE a.%s=b.%s COLLATE NOCASE GROUP BY %s",
      {time, db::kIsRead, db::kMessage, db::kConversationTable, db::kConversation, db::kId,
       db::kConversation}));
  while (rows && rows->step() == SQLITE_ROW) {
    const std::string id = VQUtils::toLower(rows->column(db::kId).textString());
    listed[id] = true;
    std::shared_ptr<VQConversation> existing;
    {
      std::lock_guard mapGuard(conversations.mutex);
      auto it = conversations.items.find(id);
      if (it != conversations.items.end()) existing = it->second;
    }
    // An object already in memory is returned as it is; the values of the row are not copied into
    // it.
    if (existing) {
      result.push_back(existing);
      continue;
    }
    auto conversation = conversationFromRow(*rows);
    auto& data = conversation->privateData();
    // No conversation lock is needed here, as the object was just created and no other thread can
    // reach it yet.
    data.setLatestMessage(messageFromRow(*rows));
    data.setStoredUnreadCount(rows->column(db::kUnreadCount).intValue());
    setCountsFromRow(data, *rows, data.storedUnreadCount());
    result.push_back(conversation);
  }
  // Being a map, this yields the conversations without messages in order of id, after those that
  // have some.
  std::map<std::string, std::shared_ptr<VQConversation>> withoutMessages;
  auto all = prepare(db::format("SELECT * FROM %s", {db::kConversationTable}));
  while (all && all->step() == SQLITE_ROW) {
    auto conversation = conversationFromRow(*all);
    if (listed.count(conversation->conversationId()) == 0) {
      withoutMessages.emplace(conversation->conversationId(), conversation);
    }
  }
  for (auto& [id, conversation] : withoutMessages) result.push_back(conversation);
  return result;
}

// Fills in id, type and ext alone; the counts and the latest message are left to the caller.
std::shared_ptr<VQConversation> VQDatabase::conversationFromRow(Statement& row) {
  auto conversation = std::make_shared<VQConversation>(row.column(db::kId).textString(),
                                                       row.column(db::kType).intValue(), "");
  conversation->privateData().setExt(row.column(db::kExt).textString());
  return conversation;
}

// Body type and sender are matched as JSON members inside the stored body text. An empty
// conversationId searches across conversations, and an empty sender accepts everyone.
VQMessageList VQDatabase::loadMoreConversationMessages(const std::string& conversationId,
                                                       int64_t referenceTime, int bodyType,
                                                       int count, const std::string& sender,
                                                       int direction) {
  VQLog::getInstance().debugStream() << "loadMoreConversationMessages with type: " << bodyType;
  std::lock_guard guard(mLock);
  VQMessageList messages;
  if (!mConnection) return messages;
  PageQuery page;
  if (!conversationId.empty()) {
    page.add(std::string(db::kConversation) + "=?", VQAttributeValue(conversationId));
  }
  if (!sender.empty())
    page.addLike(db::containsPattern(db::jsonMember(VQMessageKeys::kFrom, sender)));
  page.addLike(db::containsPattern(db::jsonMember(VQMessageKeys::kType, json::typeName(bodyType))));
  messages = readPage(page.where, page.values, referenceTime, count, direction);
  VQLog::getInstance().infoStream() << " sql result: " << messages.size();
  return messages;
}

// Differs from the body type variant in its last condition. With conversation, sender and keyword
// all empty the condition text stays empty, which readPage allows for.
VQMessageList VQDatabase::loadMoreConversationMessages(const std::string& conversationId,
                                                       int64_t referenceTime,
                                                       const std::string& keyword, int count,
                                                       const std::string& sender, int direction) {
  VQLog::getInstance().debugStream() << "loadMoreConversationMessages with keyword: " << keyword;
  std::lock_guard guard(mLock);
  VQMessageList messages;
  if (!mConnection) return messages;
  PageQuery page;
  if (!conversationId.empty()) {
    page.add(std::string(db::kConversation) + "=?", VQAttributeValue(conversationId));
  }
  if (!sender.empty())
    page.addLike(db::containsPattern(db::jsonMember(VQMessageKeys::kFrom, sender)));
  if (!keyword.empty()) page.addLike(keywordPattern(keyword));
  messages = readPage(page.where, page.values, referenceTime, count, direction);
  VQLog::getInstance().infoStream() << " sql result: " << messages.size();
  return messages;
}

// Both bounds are exclusive: with start 100 and end 200, messages at 100 and 200 are left out and
// one at 150 is returned. If more than count messages match, the newest are kept, and the list
// still runs oldest first.
VQMessageList VQDatabase::loadMoreConversationMessages(const std::string& conversationId,
                                                       int64_t startTime, int64_t endTime,
                                                       int count) {
  VQLog::getInstance().debugStream()
      << "loadMoreConversationMessages with duration: start: " << startTime << " end: " << endTime;
  std::lock_guard guard(mLock);
  VQMessageList messages;
  if (!mConnection) return messages;
  const std::string time = timeColumn();
  auto statement = prepare(
      db::format("SELECT * FROM %s WHERE %s=? AND %s>? AND %s<? ORDER BY %s DESC, rowid DESC "
                 "LIMIT 0,?",
                 {db::kMessage, db::kConversation, time, time, time}),
      {VQAttributeValue(conversationId), VQAttributeValue(startTime), VQAttributeValue(endTime),
       VQAttributeValue(count)});
  messages = readMessages(statement, true);
  VQLog::getInstance().infoStream() << " sql result: " << messages.size();
  return messages;
}

// Direction 0 reads older messages, other values newer ones. With messages at 10, 20, 30 and 40
// and a count of 2, direction 0 from 30 reads 20 and 10 and returns 10, 20; direction 1 from 10
// returns 20, 30.
VQMessageList VQDatabase::readPage(const std::string& where, std::vector<VQAttributeValue> values,
                                   int64_t referenceTime, int count, int direction) {
  const std::string time = timeColumn();
  const bool older = direction == 0;
  const char* comparison = older ? "<" : ">";
  const char* order = older ? "DESC" : "ASC";
  // The strict comparison keeps the message at the reference time from being returned again.
  const std::string condition = (where.empty() ? "" : where + " AND ") + time + comparison + "?";
  // The time and the count are appended after the caller's values because their placeholders come
  // last in the statement. The vector is a copy, so the caller's page is not altered.
  values.emplace_back(referenceTime);
  values.emplace_back(count);
  auto statement =
      prepare(db::format("SELECT * FROM %s WHERE %s ORDER BY %s %s, rowid %s LIMIT 0,?",
                         {db::kMessage, condition, time, order, order}),
              values);
  return readMessages(statement, older);
}

}  // namespace velquo
