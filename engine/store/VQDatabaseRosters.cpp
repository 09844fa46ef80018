// Contact, blacklist, group, chat-room and profile rows of VQDatabase.
#include <sqlite3.h>

#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQUtils.h"
#include "engine/store/VQDatabase.h"
#include "engine/store/VQDatabaseSql.h"

namespace velquo {

namespace {

// Looks the id up in the manager's map: a live object is reused, a dead entry
// is replaced by a new object of that id.
template <typename T>
std::shared_ptr<T> liveObject(VQMap<std::string, std::weak_ptr<T>>& objects,
                              const std::string& id) {
  // The map's mutex covers both the lookup and the insertion, so two threads that ask for the same
  // id cannot each create an object. It is released on return, before the row readers take the
  // object's own lock.
  std::lock_guard guard(objects.mutex);
  auto it = objects.items.find(id);
  if (it != objects.items.end()) {
    // Locking the weak pointer yields an owning one, so the object cannot be destroyed between
    // this test and the return. An expired entry yields null and falls through to the erase.
    if (auto object = it->second.lock()) return object;
    objects.items.erase(it);
  }
  auto object = std::make_shared<T>(id);
  // The map stores a weak pointer, so this entry does not keep the object alive. It lives as long
  // as someone holds the returned pointer or a copy of it.
  objects.items.emplace(id, object);
  return object;
}

// Subject, description, style, maximum, owner, members, bans, blocked flag,
// member count: the group columns after the id, in table order.
std::vector<VQAttributeValue> groupValues(const VQGroup& group) {
  // One call fetches a copy of the setting, so style and maximum come from the same moment. A
  // group without a setting is written with style 0 and kDefaultMaxUsersCount. The values are
  // bound by position, so their order must match the column lists in insertGroup and updateGroup.
  auto setting = group.setting();
  return {VQAttributeValue(group.subject()),
          VQAttributeValue(group.description()),
          VQAttributeValue(setting ? setting->style() : 0),
          VQAttributeValue(setting ? setting->maxUsersCount() : VQDatabase::kDefaultMaxUsersCount),
          VQAttributeValue(group.owner()),
          VQAttributeValue(VQDatabase::joinNames(group.members())),
          VQAttributeValue(VQDatabase::joinNames(group.bans())),
          VQAttributeValue(group.isBlocked()),
          VQAttributeValue(group.occupantsCount())};
}

}  // namespace

// Shared reader for the contact and blacklist tables. It takes the name from the first result
// column by position, so the user name must stay the first column of both tables. A statement that
// could not be prepared gives an empty list, the same result as an empty table.
std::vector<std::string> VQDatabase::loadNames(const char* table) {
  std::lock_guard guard(mLock);
  std::vector<std::string> names;
  auto rows = prepare(db::format("SELECT * from %s", {table}));
  while (rows && rows->step() == SQLITE_ROW) names.push_back(rows->column(0).textString());
  return names;
}

// Takes no lock itself: the callers hold mLock and have checked the connection. The statement text
// is built once and reused with a new bound value for each name. Empty names are skipped, so
// {"ann", "", "bob"} leads to two inserts.
void VQDatabase::insertNames(const char* table, const std::vector<std::string>& userNames) {
  const std::string sql = db::format("INSERT INTO %s (%s) VALUES (?)", {table, db::kUserName});
  for (const auto& name : userNames) {
    if (!name.empty()) runWrite(sql, {VQAttributeValue(name)});
  }
}

std::vector<std::string> VQDatabase::loadContacts() { return loadNames(db::kContact); }

void VQDatabase::insertContact(const std::string& userName) {
  std::lock_guard guard(mLock);
  if (!mConnection || userName.empty()) return;
  insertNames(db::kContact, {userName});
}

void VQDatabase::insertContacts(const VQVector<std::string>& userNames) {
  std::lock_guard guard(mLock);
  if (!mConnection || userNames.items.empty()) return;
  // SQLite commits each statement on its own outside a transaction, so grouping the batch avoids
  // one commit per name.
  inTransaction([&] {
    insertNames(db::kContact, userNames.items);
    return true;
  });
}

// Removes the row by exact name. An empty name returns before any statement is built, so it never
// reaches the table.
void VQDatabase::deleteContact(const std::string& userName) {
  std::lock_guard guard(mLock);
  if (!mConnection || userName.empty()) return;
  runWrite(db::format("DELETE from %s where %s = ?", {db::kContact, db::kUserName}),
           {VQAttributeValue(userName)});
}

bool VQDatabase::clearContacts() {
  std::lock_guard guard(mLock);
  // A DELETE without a WHERE clause removes the rows and leaves the table itself in place for
  // later inserts.
  return runWrite(db::format("DELETE FROM '%s'", {db::kContact}));
}

std::vector<std::string> VQDatabase::loadBlackList() { return loadNames(db::kBlackList); }

void VQDatabase::saveBlackList(const VQVector<std::string>& userNames) {
  std::lock_guard guard(mLock);
  // Unlike insertContacts, an empty list is not turned away here: saving it has to delete the
  // names stored before. The delete must also come before the inserts, or it would remove the new
  // names too.
  if (!mConnection) return;
  // One transaction: a failure part-way never leaves a half-replaced list.
  inTransaction([&] {
    runWrite(db::format("DELETE from %s", {db::kBlackList}));
    insertNames(db::kBlackList, userNames.items);
    return true;
  });
}

void VQDatabase::insertBlackListUser(const std::string& userName) {
  std::lock_guard guard(mLock);
  if (!mConnection || userName.empty()) return;
  insertNames(db::kBlackList, {userName});
}

void VQDatabase::deleteBlackListUser(const std::string& userName) {
  std::lock_guard guard(mLock);
  if (!mConnection || userName.empty()) return;
  runWrite(db::format("DELETE FROM %s where %s = ?", {db::kBlackList, db::kUserName}),
           {VQAttributeValue(userName)});
}

bool VQDatabase::clearBlackList() {
  std::lock_guard guard(mLock);
  return runWrite(db::format("DELETE FROM '%s'", {db::kBlackList}));
}

// Flattens a list into the single text stored in a group row, with the separator between names and
// none at the ends: {"ann", "bob"} becomes "ann,bob". A null list and an empty list both give an
// empty text.
std::string VQDatabase::joinNames(const std::shared_ptr<const VQNameList>& names) {
  std::string joined;
  if (!names) return joined;
  for (size_t i = 0; i < names->size(); ++i) {
    if (i > 0) joined += db::kListSeparator;
    joined += (*names)[i];
  }
  return joined;
}

// Counterpart of joinNames for reading a row, splitting on the same separator. It returns an owned
// list because the group's setters take ownership of what they are given.
std::unique_ptr<VQNameList> VQDatabase::splitNames(const std::string& text) {
  auto names = std::make_unique<VQNameList>();
  VQUtils::split(text, db::kListSeparator, *names);
  return names;
}

bool VQDatabase::insertGroup(const std::shared_ptr<VQGroup>& group) {
  std::lock_guard guard(mLock);
  if (!mConnection || !group) return false;
  auto values = groupValues(*group);
  // The id goes in front because groupid is the first column of the INSERT below; groupValues
  // supplies the other nine, making ten values for ten placeholders.
  values.insert(values.begin(), VQAttributeValue(group->groupId()));
  // The table name is quoted because "group" is an SQL keyword and would be a syntax error if
  // bare. The names fill the template in order, the table first and then the ten columns, so a new
  // column needs a name, a placeholder and a value at matching positions.
  return runWrite(
      db::format("INSERT OR REPLACE INTO '%s' (%s, %s, %s, %s, %s, %s, %s, %s, %s, %s) VALUES (?, "
                 "?, ?, ?, ?, ?, ?, ?, ?, ?);",
                 {db::kGroup, db::kGroupId, db::kGroupSubject, db::kGroupDescription,
                  db::kGroupStyle, db::kMaxUsersCount, db::kGroupOwner, db::kMembers,
                  db::kBannedList, db::kIsBlocked, db::kMembersCount}),
      values);
}

bool VQDatabase::updateGroup(const std::shared_ptr<VQGroup>& group) {
  std::lock_guard guard(mLock);
  if (!mConnection || !group) return false;
  auto values = groupValues(*group);
  // Here the id goes last, since its placeholder is the one in the WHERE clause after the nine SET
  // columns. An UPDATE adds no row, so a group that is not stored yet needs insertGroup.
  values.emplace_back(group->groupId());
  return runWrite(
      db::format("UPDATE '%s' SET %s=?, %s=?, %s=?, %s=?, %s=?, %s=?, %s=?, %s=?, %s=? WHERE %s=?",
                 {db::kGroup, db::kGroupSubject, db::kGroupDescription, db::kGroupStyle,
                  db::kMaxUsersCount, db::kGroupOwner, db::kMembers, db::kBannedList,
                  db::kIsBlocked, db::kMembersCount, db::kGroupId}),
      values);
}

// Deletes the group row and, on request, the conversation row with the same id. If the first
// delete fails, the conversation is left alone and false is returned. With withConversation set,
// the result is that of the second delete.
bool VQDatabase::removeGroup(const std::string& groupId, bool withConversation) {
  std::lock_guard guard(mLock);
  if (!mConnection || groupId.empty()) return false;
  const bool removed =
      runWrite(db::format("DELETE FROM '%s' WHERE %s = ?", {db::kGroup, db::kGroupId}),
               {VQAttributeValue(groupId)});
  if (!removed || !withConversation) return removed;
  // NOCASE ignores the case of ASCII letters, so a conversation stored as "Team1" is also removed
  // for the group id "team1".
  return runWrite(
      db::format("DELETE FROM %s WHERE %s = ? COLLATE NOCASE", {db::kConversationTable, db::kId}),
      {VQAttributeValue(groupId)});
}

bool VQDatabase::clearGroups() {
  std::lock_guard guard(mLock);
  return runWrite(db::format("DELETE FROM '%s'", {db::kGroup}));
}

// Swaps the whole table for the given groups inside one transaction. clearGroups and insertGroup
// lock mLock again on the same thread, so that mutex has to stay recursive. An empty list leaves
// the table empty.
bool VQDatabase::replaceGroups(const VQVector<std::shared_ptr<VQGroup>>& groups) {
  std::lock_guard guard(mLock);
  if (!mConnection) return false;
  return inTransaction([&] {
    if (!clearGroups()) return false;
    for (const auto& group : groups.items) {
      // insertGroup returns false for a null pointer as well as for a failed write, so one null
      // element ends the batch and makes the body report failure.
      if (!insertGroup(group)) return false;
    }
    return true;
  });
}

// Adds to the table without clearing it first. Because insertGroup uses INSERT OR REPLACE, a row
// that collides on a unique key is replaced by the new one.
bool VQDatabase::insertGroups(const VQVector<std::shared_ptr<VQGroup>>& groups) {
  std::lock_guard guard(mLock);
  if (!mConnection) return false;
  return inTransaction([&] {
    for (const auto& group : groups.items) {
      if (!insertGroup(group)) return false;
    }
    return true;
  });
}

// Turns each stored row into the shared live object for its id, creating those that do not exist
// yet. The returned list owns the objects, which matters because the map refers to them weakly.
// Rows without an id are left out.
VQGroupList VQDatabase::loadGroups(VQMap<std::string, std::weak_ptr<VQGroup>>& groups) {
  std::lock_guard guard(mLock);
  VQGroupList result;
  auto rows = prepare(db::format("SELECT * FROM '%s'", {db::kGroup}));
  while (rows && rows->step() == SQLITE_ROW) {
    if (auto group = groupFromRow(*rows, groups)) result.push_back(group);
  }
  return result;
}

std::shared_ptr<VQGroup> VQDatabase::groupFromRow(
    Statement& row, VQMap<std::string, std::weak_ptr<VQGroup>>& groups) {
  const std::string groupId = row.column(db::kGroupId).textString();
  // Checked before liveObject, so a row without an id never adds an entry to the map.
  if (groupId.empty()) return nullptr;
  auto group = liveObject(groups, groupId);
  auto& data = group->privateData();
  // Held across all the setters, so another thread cannot read the group between two of them. Each
  // setter takes the same lock again, which works because it is recursive.
  std::lock_guard groupGuard(data.lock());
  data.setSubject(row.column(db::kGroupSubject).textString());
  data.setDescription(row.column(db::kGroupDescription).textString());
  data.setOwner(row.column(db::kGroupOwner).textString());
  data.setOccupantsCount(row.column(db::kMembersCount).intValue());
  // setSetting copies both numbers into a setting the group already holds, and keeps this new
  // object only when there is none.
  data.setSetting(std::make_unique<VQGroupSetting>(row.column(db::kGroupStyle).intValue(),
                                                   row.column(db::kMaxUsersCount).intValue()));
  data.setIsBlocked(row.column(db::kIsBlocked).intValue() != 0);
  // A NULL list column means the group has no list at all.
  auto listFrom = [&](const char* column) {
    Column value = row.column(column);
    return value.isNull() ? nullptr : splitNames(value.textString());
  };
  data.setBans(listFrom(db::kBannedList));
  data.setMembers(listFrom(db::kMembers));
  return group;
}

// An existing row wins here, in contrast to insertGroup: OR IGNORE skips an insert that collides
// on a unique key, so the stored owner, subject and description stay as they were.
bool VQDatabase::insertChatroom(const std::shared_ptr<VQChatroom>& chatroom) {
  std::lock_guard guard(mLock);
  if (!mConnection || !chatroom) return false;
  auto& data = chatroom->privateData();
  return runWrite(db::format("INSERT OR IGNORE INTO '%s' (%s, %s, %s, %s) VALUES (?, ?, ?, ?);",
                             {db::kChatroom, db::kChatroomId, db::kChatroomOwner,
                              db::kChatroomSubject, db::kChatroomDescription}),
                  {VQAttributeValue(data.id()), VQAttributeValue(data.owner()),
                   VQAttributeValue(data.subject()), VQAttributeValue(data.description())});
}

bool VQDatabase::insertChatrooms(const VQVector<std::shared_ptr<VQChatroom>>& chatrooms) {
  std::lock_guard guard(mLock);
  if (!mConnection) return false;
  // With nothing to insert this is a success, and no transaction is opened.
  if (chatrooms.items.empty()) return true;
  return inTransaction([&] {
    for (const auto& chatroom : chatrooms.items) {
      if (!insertChatroom(chatroom)) return false;
    }
    return true;
  });
}

bool VQDatabase::removeChatroom(const std::string& chatroomId) {
  std::lock_guard guard(mLock);
  if (!mConnection || chatroomId.empty()) return false;
  return runWrite(db::format("DELETE FROM '%s' WHERE %s = ?", {db::kChatroom, db::kChatroomId}),
                  {VQAttributeValue(chatroomId)});
}

VQChatroomList VQDatabase::loadChatrooms(VQMap<std::string, std::weak_ptr<VQChatroom>>& chatrooms) {
  std::lock_guard guard(mLock);
  VQChatroomList result;
  auto rows = prepare(db::format("SELECT * FROM '%s'", {db::kChatroom}));
  while (rows && rows->step() == SQLITE_ROW) {
    if (auto chatroom = chatroomFromRow(*rows, chatrooms)) result.push_back(chatroom);
  }
  return result;
}

// Works like groupFromRow, but a chat-room row holds just three texts besides the id. The other
// fields of a live room, such as its member list, keep their present values.
std::shared_ptr<VQChatroom> VQDatabase::chatroomFromRow(
    Statement& row, VQMap<std::string, std::weak_ptr<VQChatroom>>& chatrooms) {
  const std::string chatroomId = row.column(db::kChatroomId).textString();
  if (chatroomId.empty()) return nullptr;
  auto chatroom = liveObject(chatrooms, chatroomId);
  auto& data = chatroom->privateData();
  std::lock_guard roomGuard(data.lock());
  data.setSubject(row.column(db::kChatroomSubject).textString());
  data.setDescription(row.column(db::kChatroomDescription).textString());
  data.setOwner(row.column(db::kChatroomOwner).textString());
  return chatroom;
}

bool VQDatabase::loadToken(const std::string& userName, std::string& token, int64_t& savedTime) {
  std::lock_guard guard(mLock);
  if (!mConnection || userName.empty()) return false;
  auto row = prepare(db::format("SELECT * FROM %s WHERE %s=?", {db::kProfile, db::kUserName}),
                     {VQAttributeValue(userName)});
  // Without a row for the user, the method returns here and leaves token and savedTime as the
  // caller set them, so both are meaningful only after true.
  if (!row || row->step() != SQLITE_ROW) return false;
  token = row->column(db::kToken).textString();
  savedTime = row->column(db::kTokenSavedTime).int64Value();
  return true;
}

void VQDatabase::saveToken(const std::string& userName, const std::string& token,
                           int64_t savedTime) {
  VQLog::getInstance().debugStream() << "saveToken(): user: " << userName << " time: " << savedTime;
  std::lock_guard guard(mLock);
  if (!mConnection || userName.empty()) return;
  // The row of the user the token belongs to, keeping that row's roster
  // version; read and write are one statement.
  const bool saved = runWrite(
      db::format("INSERT OR REPLACE INTO '%s' (%s, %s, %s, %s) VALUES(?, ?, ?, (SELECT %s FROM "
                 "'%s' WHERE %s=?));",
                 {db::kProfile, db::kUserName, db::kToken, db::kTokenSavedTime, db::kRosterVersion,
                  db::kRosterVersion, db::kProfile, db::kUserName}),
      {VQAttributeValue(userName), VQAttributeValue(token), VQAttributeValue(savedTime),
       VQAttributeValue(userName)});
  VQLog::getInstance().debugStream() << "savetoken() result: " << (saved ? 1 : 0);
}

std::string VQDatabase::loadRosterVersion() {
  std::lock_guard guard(mLock);
  auto row = prepare(db::format("SELECT * FROM %s", {db::kProfile}));
  if (!row || row->step() != SQLITE_ROW) return "";
  return row->column(db::kRosterVersion).textString();
}

bool VQDatabase::saveRosterVersion(const std::string& version) {
  std::lock_guard guard(mLock);
  // This line reads mCurrentUserName, so it belongs after the lock is taken.
  VQLog::getInstance().debugStream() << "saveRosterVersion(): user: " << mCurrentUserName;
  if (!mConnection) return false;
  // Keeps the row's token and its time (empty and 0 without a row).
  return runWrite(
      db::format("INSERT OR REPLACE INTO '%s' (%s, %s, %s, %s) VALUES(?, COALESCE((SELECT %s FROM "
                 "'%s' WHERE %s=?), ''), COALESCE((SELECT %s FROM '%s' WHERE %s=?), 0), ?);",
                 {db::kProfile, db::kUserName, db::kToken, db::kTokenSavedTime, db::kRosterVersion,
                  db::kToken, db::kProfile, db::kUserName, db::kTokenSavedTime, db::kProfile,
                  db::kUserName}),
      {VQAttributeValue(mCurrentUserName), VQAttributeValue(mCurrentUserName),
       VQAttributeValue(mCurrentUserName), VQAttributeValue(version)});
}

std::shared_ptr<VQConversation> VQDatabase::createConversation(const std::string& conversationId,
                                                               int type, const std::string& ext) {
  return std::make_shared<VQConversation>(conversationId, type, ext);
}

// Builds a chat room in memory without writing a row or entering it in a live-object map. A caller
// that wants either must do it itself, for instance with insertChatroom.
std::shared_ptr<VQChatroom> VQDatabase::createChatroom(const std::string& chatroomId,
                                                       const std::string& subject,
                                                       const std::string& description,
                                                       const std::string& owner) {
  auto chatroom = std::make_shared<VQChatroom>(chatroomId);
  auto& data = chatroom->privateData();
  data.setSubject(subject);
  data.setDescription(description);
  data.setOwner(owner);
  return chatroom;
}

// Builds a group in memory, with no row written and no map entry made. It takes ownership of both
// lists, and a null one means that the group has no such list. The occupants count is not a
// parameter and stays 0 until setOccupantsCount is called.
std::shared_ptr<VQGroup> VQDatabase::createGroup(const std::string& groupId,
                                                 const std::string& subject,
                                                 const std::string& description, int style,
                                                 int maxUsersCount, const std::string& owner,
                                                 std::unique_ptr<VQNameList> members,
                                                 std::unique_ptr<VQNameList> bans, bool isBlocked) {
  auto group = std::make_shared<VQGroup>(groupId);
  auto& data = group->privateData();
  data.setSubject(subject);
  data.setDescription(description);
  data.setSetting(std::make_unique<VQGroupSetting>(style, maxUsersCount));
  data.setOwner(owner);
  data.setMembers(std::move(members));
  data.setBans(std::move(bans));
  data.setIsBlocked(isBlocked);
  return group;
}

}  // namespace velquo
