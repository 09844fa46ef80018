/*
 * Moves one user's rows out of the old SQLite file into the engine's store. run() finds the file,
 * opens it and takes the conversation, group, chat room and message steps in turn. The first three
 * read their whole table into a list through readRows, store it and then drop the table, while
 * messages go page by page because that table can be long. A step reports success only when its
 * table holds nothing more to move, and the file is deleted only after four successes. The tables
 * left in the old file are therefore the record of progress that the next run picks up.
 */
#include "engine/client/VQDataMigration.h"

#include <sqlite3.h>

#include <cmath>
#include <functional>

#include "engine/client/VQMessage.h"
#include "engine/client/VQMessageUtil.h"
#include "engine/client/VQStringUtil.h"
#include "engine/core/VQChatClientImpl.h"
#include "engine/store/Connection.h"
#include "engine/store/VQDatabase.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"

namespace vqsdk {

namespace {

using velquo::Connection;
using velquo::Statement;
using velquo::VQAttributeValue;

// The leading slash here and the dot in the extension matter, because the paths are built by plain
// concatenation.
constexpr const char* kLegacyFolder = "/Library/velquoDB";
constexpr const char* kLegacyExtension = ".db";

// Column positions of the earlier version's tables.
namespace Col {
// Positions count from 0 and match the column order that "select *" returns, so they hold only for
// the old tables' own layout. The id is column 0 in all four tables, and chat rooms share the
// subject, description and owner positions with groups. Gaps in the numbering, such as 6 for
// groups, are columns that are not carried over.
constexpr int kId = 0;
constexpr int kConversationType = 1;
constexpr int kConversationExt = 3;
constexpr int kSubject = 1;
constexpr int kDescription = 2;
constexpr int kGroupStyle = 3;
constexpr int kGroupMaxUsers = 4;
constexpr int kOwner = 5;
constexpr int kGroupMembers = 7;
constexpr int kGroupBans = 8;
constexpr int kMessageConversation = 1;
constexpr int kMessageFrom = 2;
constexpr int kMessageTo = 3;
constexpr int kMessageChatType = 4;
constexpr int kMessageGroupSender = 5;
constexpr int kMessageStatus = 8;
constexpr int kMessageBodies = 9;
constexpr int kMessageExt = 10;
constexpr int kMessageTime = 11;
constexpr int kMessageRead = 12;
constexpr int kMessageReadAcked = 13;
constexpr int kMessageDeliverAcked = 14;
}  // namespace Col

// Newest first; the id breaks ties so that pages never overlap or skip a row
// and the trim below removes exactly the rows the stored pages held.
constexpr const char* kMessageOrder = "order by mtimestamp desc, messageId desc";

// Missing means there is nothing left to move and counts as success. Read may still have delivered
// no rows, and Failed may come after some rows were already handed over, so a caller must discard
// what it collected.
enum class TableRead { Missing, Read, Failed };

// The return value tells whether the question could be answered, and `exists` holds the answer.
// Keeping them apart stops an unreadable file from passing for one whose table is already gone,
// which would let run() delete it.
bool tableExists(Connection& legacy, const std::string& table, bool& exists) {
  auto statement = legacy.prepare("select count(*) from sqlite_master where type='table' and name=?",
                                  {VQAttributeValue(table)});
  // A count query yields one row even when nothing matches, so anything but a row here is a read
  // error.
  if (!statement || statement->step() != SQLITE_ROW) return false;
  exists = statement->column(0).intValue() > 0;
  return true;
}

// Runs `onRow` for every row of `sql` over `table`. A missing table reads
// as Missing; a file that cannot be read (busy, damaged) as Failed, so its
// rows are kept for a later run.
TableRead readRows(Connection& legacy, const std::string& table, const std::string& sql,
                   const std::vector<VQAttributeValue>& values, const std::function<void(Statement&)>& onRow) {
  bool exists = false;
  // Checked before the query is prepared, because preparing a select on an absent table fails just
  // as a damaged file does.
  if (!tableExists(legacy, table, exists)) return TableRead::Failed;
  if (!exists) return TableRead::Missing;
  auto statement = legacy.prepare(sql, values);
  if (!statement) return TableRead::Failed;
  int code = SQLITE_ROW;
  while ((code = statement->step()) == SQLITE_ROW) onRow(*statement);
  // Stepping ends with SQLITE_DONE only after the last row; any other code, such as SQLITE_BUSY or
  // SQLITE_CORRUPT, means the rows seen so far may be incomplete.
  return code == SQLITE_DONE ? TableRead::Read : TableRead::Failed;
}

// A table name cannot be bound as an SQL parameter, so it is joined into the text; callers pass
// only their fixed table names.
void dropTable(Connection& legacy, const std::string& table) { legacy.execute("drop table '" + table + "'"); }

// Decrypted names cut at "," with the empty pieces dropped.
std::unique_ptr<velquo::VQNameList> decryptedNames(const std::string& cipher) {
  auto names = std::make_unique<velquo::VQNameList>();
  const std::string text = VQStringUtil::aes256Base64Decrypt(cipher);
  size_t start = 0;
  while (start <= text.size()) {
    // Without a further comma the search result is cut to the text length, so the last name is
    // taken too and the loop then ends. "a,,b" gives "a" at 0, an empty piece at 2 that is
    // skipped, and "b" at 3; start becomes 5, past the length of 4. An empty text gives an empty
    // list, not null.
    const size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start) names->push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

// Old messages keep their bodies as a JSON array, of which only the first element is carried over.
// Text that is empty, unparsable, not an array, or without a dictionary in first place gives null,
// and the message is still migrated without stopping the page.
std::shared_ptr<velquo::VQMessageBody> coreBodyOf(const std::string& json) {
  if (json.empty()) return nullptr;
  const auto parsed = foundation::JSONSerialization::JSONObjectWithData(json);
  if (!parsed.ok() || !parsed.value.isArray() || parsed.value.count() == 0) return nullptr;
  const foundation::Value& first = parsed.value.objectAtIndex(0);
  if (!first.isDictionary()) return nullptr;
  const auto body = VQMessageUtil::bodyWithDictionary(first);
  return body ? body->getCoreBody() : nullptr;
}

}  // namespace

// The name is kept in two forms: as typed for finding the file, and normalized for deciding which
// messages the user sent.
VQDataMigration::VQDataMigration(std::shared_ptr<velquo::VQDatabase> database, const std::string& currentUsername)
    : database_(std::move(database)),
      username_(currentUsername),
      normalizedUsername_(velquo::VQChatClientImpl::normalizedUserName(currentUsername)) {}

std::string VQDataMigration::legacyFolderPath() { return foundation::FileManager::homeDirectory() + kLegacyFolder; }

std::string VQDataMigration::legacyDatabasePath(const std::string& folder, const std::string& username) {
  const std::string name = velquo::VQChatClientImpl::normalizedUserName(username);
  // The name becomes part of a path, so one the engine does not accept yields "", which run()
  // takes as nothing to migrate. An accepted " Alice " leads to "alice.db".
  if (!velquo::VQChatClientImpl::isAcceptedUserName(name)) return "";
  return folder + "/" + name + kLegacyExtension;
}

void VQDataMigration::run(const std::string& folder) {
  if (!database_ || !foundation::FileManager::fileExistsAtPath(folder)) return;
  const std::string path = legacyDatabasePath(folder, username_);
  if (path.empty() || !foundation::FileManager::fileExistsAtPath(path)) return;
  bool allStored = false;
  {
    // The inner block ends the connection's life before the file is removed below.
    Connection legacy;
    if (!legacy.open(path)) return;
    // Every step runs, also after an earlier one failed: they are independent.
    const bool conversations = migrateConversations(legacy);
    const bool groups = migrateGroups(legacy);
    const bool chatrooms = migrateChatrooms(legacy);
    const bool messages = migrateMessages(legacy);
    // The four results were computed beforehand, so the short-circuit of && cannot skip a step.
    allStored = conversations && groups && chatrooms && messages;
  }
  if (allStored) foundation::FileManager::removeItemAtPath(path);
}

bool VQDataMigration::migrateConversations(Connection& legacy) {
  static const std::string kTable = "Conversation";
  velquo::VQConversationList conversations;
  const auto read = readRows(legacy, kTable, "select * from 'Conversation'", {}, [&](Statement& row) {
    conversations.push_back(velquo::VQDatabase::createConversation(row.column(Col::kId).textString(),
                                                                   row.column(Col::kConversationType).intValue(),
                                                                   row.column(Col::kConversationExt).textString()));
  });
  // An absent table was usually moved by an earlier run, so it must not keep the file from being
  // removed.
  if (read == TableRead::Missing) return true;
  // A failed read returns before the insert, so a partial list is never stored. The drop comes
  // last: the old rows must survive until the store has accepted them.
  if (read == TableRead::Failed || !database_->insertConversations(conversations)) return false;
  dropTable(legacy, kTable);
  return true;
}

bool VQDataMigration::migrateGroups(Connection& legacy) {
  static const std::string kTable = "Group";
  velquo::VQVector<std::shared_ptr<velquo::VQGroup>> groups;
  // The name is quoted because GROUP is an SQL keyword. Owner, members and bans are decrypted
  // here, row by row, while id, subject and description are read as plain text.
  const auto read = readRows(legacy, kTable, "select * from 'Group'", {}, [&](Statement& row) {
    groups.items.push_back(velquo::VQDatabase::createGroup(
        row.column(Col::kId).textString(), row.column(Col::kSubject).textString(),
        row.column(Col::kDescription).textString(), row.column(Col::kGroupStyle).intValue(),
        row.column(Col::kGroupMaxUsers).intValue(),
        VQStringUtil::aes256Base64Decrypt(row.column(Col::kOwner).textString()),
        decryptedNames(row.column(Col::kGroupMembers).textString()),
        decryptedNames(row.column(Col::kGroupBans).textString()), false));
  });
  if (read == TableRead::Missing) return true;
  if (read == TableRead::Failed || !database_->insertGroups(groups)) return false;
  dropTable(legacy, kTable);
  return true;
}

bool VQDataMigration::migrateChatrooms(Connection& legacy) {
  static const std::string kTable = "Chatroom";
  velquo::VQVector<std::shared_ptr<velquo::VQChatroom>> chatrooms;
  // Follows the same read, store, drop order as groups, but only the owner is decrypted, since no
  // member or ban list is read for rooms.
  const auto read = readRows(legacy, kTable, "select * from 'Chatroom'", {}, [&](Statement& row) {
    chatrooms.items.push_back(velquo::VQDatabase::createChatroom(
        row.column(Col::kId).textString(), row.column(Col::kSubject).textString(),
        row.column(Col::kDescription).textString(),
        VQStringUtil::aes256Base64Decrypt(row.column(Col::kOwner).textString())));
  });
  if (read == TableRead::Missing) return true;
  if (read == TableRead::Failed || !database_->insertChatrooms(chatrooms)) return false;
  dropTable(legacy, kTable);
  return true;
}

bool VQDataMigration::migrateMessages(Connection& legacy) {
  static const std::string kTable = "MessageV1";
  const std::string pageSql = std::string("select * from 'MessageV1' ") + kMessageOrder + " limit ?,?";
  int storedPages = 0;
  // Rows stay in the old table while the loop runs, so the offsets remain valid: the pages start
  // at 0, 200, 400 and so on. With 450 rows the third page holds 50, and the fourth read is empty
  // and ends the loop.
  for (;;) {
    velquo::VQMessageList page;
    const auto read = readRows(
        legacy, kTable, pageSql, {VQAttributeValue(storedPages * kMessagePageSize), VQAttributeValue(kMessagePageSize)},
        [&](Statement& row) { page.push_back(messageFromRow(row)); });
    if (read == TableRead::Missing) return true;
    if (read == TableRead::Failed) break;
    // Only an empty page proves that every row was stored, so the table is dropped here and
    // nowhere earlier.
    if (page.empty()) {
      dropTable(legacy, kTable);
      return true;
    }
    if (!database_->insertMessages(page)) break;
    // Counted only after the insert succeeded, as the trim below deletes exactly this many pages.
    ++storedPages;
  }
  // The pages stored before the failure hold the newest rows: remove them so
  // the next run starts where this one stopped.
  if (storedPages > 0) {
    // Uses the same order as the page query, otherwise it would delete rows that were never
    // stored. After two stored pages it removes the first 400 rows.
    legacy.execute(std::string("delete from 'MessageV1' where messageId in (select messageId from 'MessageV1' ") +
                       kMessageOrder + " limit 0,?)",
                   {VQAttributeValue(storedPages * kMessagePageSize)});
  }
  return false;
}

std::shared_ptr<velquo::VQMessage> VQDataMigration::messageFromRow(const Statement& row) const {
  const int chatType = row.column(Col::kMessageChatType).intValue();
  std::string from = row.column(Col::kMessageFrom).textString();
  // Outside single chats the member who wrote the message has a column of its own, which replaces
  // the general sender when it is set. The direction test below relies on this replaced value.
  if (chatType != velquo::VQChatType::SINGLE && !row.column(Col::kMessageGroupSender).isNull()) {
    from = row.column(Col::kMessageGroupSender).textString();
  }
  // Received messages are also built through the send factory; the id, conversation, times,
  // status, flags and direction set afterwards come from the old row.
  auto core = velquo::VQMessage::createSendMessage(from, row.column(Col::kMessageTo).textString(),
                                                   coreBodyOf(row.column(Col::kMessageBodies).textString()), chatType);
  core->setMsgId(row.column(Col::kId).textString());
  core->setConversationId(row.column(Col::kMessageConversation).textString());

  const std::string extText = row.column(Col::kMessageExt).textString();
  if (!extText.empty()) {
    const auto ext = foundation::JSONSerialization::JSONObjectWithData(extText);
    // The new message has no attributes yet, so setExt adds every pair.
    if (ext.ok() && ext.value.isDictionary()) VQMessage(core).setExt(ext.value);
  }
  // SQLite converts the stored real to an integer by truncation toward zero.
  const int64_t time = row.column(Col::kMessageTime).int64Value();
  // The old table supplies one time per message, so it serves as both local and server time.
  core->setTimestamp(time);
  core->setServerTime(time);
  core->setStatus(row.column(Col::kMessageStatus).intValue());
  core->setIsRead(row.column(Col::kMessageRead).intValue() != 0);
  core->setIsReadAcked(row.column(Col::kMessageReadAcked).intValue() != 0);
  core->setIsDeliverAcked(row.column(Col::kMessageDeliverAcked).intValue() != 0);
  // Names compare as the engine keeps them, so a user who logged in with
  // capital letters keeps their own messages as sent.
  const bool sentByUser = velquo::VQChatClientImpl::normalizedUserName(from) == normalizedUsername_;
  core->setMsgDirection(sentByUser ? velquo::VQMessageDirection::SEND : velquo::VQMessageDirection::RECEIVE);
  return core;
}

}  // namespace vqsdk
