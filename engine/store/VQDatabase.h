#pragma once
// VQDatabase: the engine's local store, one SQLite file per user
// ("<work>/velquoDB/<user>.db", mode 0600, WAL journal) holding the user's
// messages, conversations, contacts, blacklist, groups, chat rooms and a
// profile row (login token, roster version). The engine has one store for
// its whole life; it is opened for a user before every login and closed at
// logout. Without an open file every operation returns its empty result
// (false, 0, "", null or an empty list) and writes nothing.
//
// Every value reaches SQL as a bound parameter; keyword and sender searches
// match their text literally inside the stored message JSON.
//
// A weak message cache keeps one live object per message id: while anyone
// holds a message object, every load of its id returns that same object.
//
// Thread safety: every operation takes the recursive store lock for its whole
// run, so operations from any thread are serialised. The cache's own lock is
// taken after the store lock, never before it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime/VQError.h"
#include "engine/runtime/VQPathUtil.h"
#include "engine/runtime/VQSTL.h"
#include "engine/runtime/VQTokenStore.h"
#include "engine/store/Connection.h"
#include "engine/store/VQCallback.h"
#include "engine/store/VQConversation.h"
#include "engine/store/VQGroup.h"
#include "engine/store/VQMessage.h"
#include "engine/store/WalCheckpointer.h"

namespace velquo {

class VQConfigManager;

using VQMessageList = std::vector<std::shared_ptr<VQMessage>>;
using VQConversationList = std::vector<std::shared_ptr<VQConversation>>;
using VQGroupList = std::vector<std::shared_ptr<VQGroup>>;
using VQChatroomList = std::vector<std::shared_ptr<VQChatroom>>;

class VQDatabase : public VQTokenStore {
 public:
  // Schema version written to PRAGMA user_version by this engine.
  static constexpr int kSchemaVersion = 2;
  // Maximum member count stored for a group without a setting.
  static constexpr int kDefaultMaxUsersCount = 200;
  // Message cache entries below which no sweep of dead entries runs: a
  // few, so that messages sent and let go one by one (a room's hearts) keep
  // no more than these entries' memory between sweeps.
  static constexpr size_t kMessageCacheSweepMin = 16;

  explicit VQDatabase(std::shared_ptr<VQPathUtil> pathUtil);
  ~VQDatabase() override;
  VQDatabase(const VQDatabase&) = delete;
  VQDatabase& operator=(const VQDatabase&) = delete;

  // --- opening, schema and version ---

  // Opens (creating or upgrading) the file of the user. Opening the user
  // already open only re-checks the version. A user name holding a path
  // separator, ".." or a NUL byte is refused (INVALID_USER_NAME) and nothing
  // is opened; a file that cannot be opened leaves the store closed
  // (GENERAL_ERROR). Switching to another user empties the message cache.
  VQError open(const std::string& userName);
  // Closes the file and empties the message cache; the user name stays.
  void close();
  bool isOpen() const;
  std::string currentUserName() const;
  // Source of the time-column option; may be null (orders by local time).
  void setConfigManager(std::shared_ptr<VQConfigManager> configManager);

  int userVersion();
  bool setUserVersion(int version);
  // Adds the servertime column (copied from msgtime) to a version-1 file.
  bool upgradeFromVersion1();
  // New file: version 2; version 1: upgraded, then 2; anything else: left.
  void checkVersion();
  static void createTables(Connection& connection);
  static int exec(Connection& connection, const std::string& sql);
  static std::shared_ptr<Statement> query(Connection& connection, const std::string& sql);

  // "servertime" when the option sortMessageByServerTime is on, else "msgtime".
  std::string timeColumn() const;

  // --- message cache ---

  // Keeps a live entry of the same id; otherwise enters the message. An
  // entry outlives its message (and a message made by make_shared keeps its
  // memory while the entry lasts), so once the entries have doubled since
  // the last sweep, those of messages no longer held are dropped: the cache
  // stays within twice the messages alive, not every message ever stored.
  void cacheMessage(const std::shared_ptr<VQMessage>& message);
  // Entries held, of live messages or not.
  size_t messageCacheSize() const;
  std::shared_ptr<VQMessage> cachedMessage(const std::string& msgId);
  // Drops the entry when it holds this very object (one whose row was
  // rolled back).
  void forgetCachedMessage(const std::shared_ptr<VQMessage>& message);
  // Disables later completions of a live object and drops its entry.
  void uncacheMessage(const std::string& msgId);
  void uncacheConversationMessages(const std::string& conversationId);
  void clearMessageCache();

  // --- message rows ---

  // True when the row was written or already existed (the row then keeps
  // its first values). A DELIVERING status is stored as PENDING.
  bool insertMessage(const std::shared_ptr<VQMessage>& message);
  // All messages in one transaction; stops at the first failure, keeping
  // the rows before it.
  bool insertMessages(const VQMessageList& messages);
  // Rewrites every column but the direction; true also when no row matched.
  bool updateMessage(const std::shared_ptr<VQMessage>& message);
  bool removeMessage(const std::string& msgId);
  // Deletes the message's attachment files that lie inside its
  // conversation's attachment folder; any other path is left alone.
  void removeMessageFiles(const std::shared_ptr<VQMessage>& message);
  // Deletes the rows, the conversation's attachment folder and the cache
  // entries of the conversation.
  bool removeConversationMessages(const std::string& conversationId);
  bool markMessageAsRead(const std::string& msgId, bool read);
  bool markAllMessagesAsRead(const std::string& conversationId, bool read);
  bool updateMessageId(const std::string& oldId, const std::string& newId);
  std::shared_ptr<VQMessage> loadMessage(const std::string& msgId);
  // The live cached object of the row's id, or a message built from the row.
  std::shared_ptr<VQMessage> messageFromRow(Statement& row);
  bool messageExists(const std::string& msgId);
  // The ids among `msgIds` that are stored already (a received page's
  // duplicate check, with one statement for the whole page).
  std::set<std::string> storedMessageIds(const std::vector<std::string>& msgIds);
  std::shared_ptr<VQMessage> latestMessage(const std::string& conversationId);
  // The newest message not sent by the store's current user.
  std::shared_ptr<VQMessage> latestMessageFromOthers(const std::string& conversationId);
  // The page next to a message: direction 0 older, any other newer; oldest
  // first. An empty id with direction 0 gives the newest messages.
  VQMessageList loadMoreConversationMessages(const std::string& conversationId,
                                             const std::string& msgId, int count, int direction);

  // --- conversation rows and pages ---

  bool removeConversation(const std::string& conversationId, bool alsoRemoveMessages);
  // Leaves an existing row unchanged and still reports success.
  bool insertConversation(const std::shared_ptr<VQConversation>& conversation);
  bool insertConversations(const VQConversationList& conversations);
  bool updateConversationExt(const std::string& conversationId, const std::string& ext);
  bool updateUnreadCount(const std::string& conversationId, int count);
  // Reads the row (ext, stored unread count) and the message counts.
  bool loadConversation(const std::shared_ptr<VQConversation>& conversation);
  // The same on a private part whose lock the caller holds.
  bool refreshConversation(VQConversationPrivate& conversation);
  // Conversations with messages first (objects already in the map reused),
  // then the rows without messages in id order.
  VQConversationList loadAllConversations(
      VQMap<std::string, std::shared_ptr<VQConversation>>& conversations);
  std::shared_ptr<VQConversation> conversationFromRow(Statement& row);
  // Messages of one body kind (and sender, when given) before (direction 0)
  // or after the reference time; oldest first. An empty id spans every
  // conversation.
  VQMessageList loadMoreConversationMessages(const std::string& conversationId,
                                             int64_t referenceTime, int bodyType, int count,
                                             const std::string& sender, int direction);
  // Text messages containing the keyword (and from the sender), when given.
  VQMessageList loadMoreConversationMessages(const std::string& conversationId,
                                             int64_t referenceTime, const std::string& keyword,
                                             int count, const std::string& sender, int direction);
  // The newest messages strictly between the two times; oldest first.
  VQMessageList loadMoreConversationMessages(const std::string& conversationId, int64_t startTime,
                                             int64_t endTime, int count);

  // --- contacts, blacklist, groups, chat rooms, profile ---

  std::vector<std::string> loadContacts();
  void insertContact(const std::string& userName);
  void insertContacts(const VQVector<std::string>& userNames);
  void deleteContact(const std::string& userName);
  bool clearContacts();
  std::vector<std::string> loadBlackList();
  // Replaces the whole blacklist in one transaction.
  void saveBlackList(const VQVector<std::string>& userNames);
  void insertBlackListUser(const std::string& userName);
  void deleteBlackListUser(const std::string& userName);
  bool clearBlackList();

  bool insertGroup(const std::shared_ptr<VQGroup>& group);
  bool updateGroup(const std::shared_ptr<VQGroup>& group);
  bool removeGroup(const std::string& groupId, bool withConversation);
  bool clearGroups();
  // Clears the table and inserts the groups, in one transaction.
  bool replaceGroups(const VQVector<std::shared_ptr<VQGroup>>& groups);
  bool insertGroups(const VQVector<std::shared_ptr<VQGroup>>& groups);
  // Rows read into the live objects of the map (new ones are entered).
  VQGroupList loadGroups(VQMap<std::string, std::weak_ptr<VQGroup>>& groups);
  std::shared_ptr<VQGroup> groupFromRow(Statement& row,
                                        VQMap<std::string, std::weak_ptr<VQGroup>>& groups);
  // Keeps an existing row and still reports success.
  bool insertChatroom(const std::shared_ptr<VQChatroom>& chatroom);
  bool insertChatrooms(const VQVector<std::shared_ptr<VQChatroom>>& chatrooms);
  bool removeChatroom(const std::string& chatroomId);
  VQChatroomList loadChatrooms(VQMap<std::string, std::weak_ptr<VQChatroom>>& chatrooms);
  std::shared_ptr<VQChatroom> chatroomFromRow(
      Statement& row, VQMap<std::string, std::weak_ptr<VQChatroom>>& chatrooms);

  // The user's token and the time it was saved; outputs untouched without a row.
  bool loadToken(const std::string& userName, std::string& token, int64_t& savedTime) override;
  // Writes the given user's row, keeping that row's roster version. The
  // outcome is logged; the token store interface reports nothing.
  void saveToken(const std::string& userName, const std::string& token, int64_t savedTime) override;
  // The roster version of the first profile row; "" without one.
  std::string loadRosterVersion();
  // Writes the current user's row, keeping its token (empty, time 0 if none).
  bool saveRosterVersion(const std::string& version);

  static std::shared_ptr<VQConversation> createConversation(const std::string& conversationId,
                                                            int type, const std::string& ext);
  static std::shared_ptr<VQChatroom> createChatroom(const std::string& chatroomId,
                                                    const std::string& subject,
                                                    const std::string& description,
                                                    const std::string& owner);
  static std::shared_ptr<VQGroup> createGroup(const std::string& groupId,
                                              const std::string& subject,
                                              const std::string& description, int style,
                                              int maxUsersCount, const std::string& owner,
                                              std::unique_ptr<VQNameList> members,
                                              std::unique_ptr<VQNameList> bans, bool isBlocked);

  // Names joined by ","; "" for a missing list.
  static std::string joinNames(const std::shared_ptr<const VQNameList>& names);
  // A stored text cut at every ","; "" gives an empty list.
  static std::unique_ptr<VQNameList> splitNames(const std::string& text);

 private:
  using Values = std::vector<VQAttributeValue>;

  // Prepares on the open connection; null without one.
  std::shared_ptr<Statement> prepare(const std::string& sql, const Values& values = {});
  // Prepares and steps once; true when the step reports SQLITE_DONE.
  bool runWrite(const std::string& sql, const Values& values = {});
  // Runs the body between BEGIN and END TRANSACTION, all or nothing: true
  // once committed; when the body fails or the commit does, everything is
  // rolled back and the result is false.
  bool inTransaction(const std::function<bool()>& body);
  // Binds the message to a prepared message insert, steps it and caches the
  // message; false for a null message or a failed step.
  bool insertMessageRow(Statement& statement, const std::shared_ptr<VQMessage>& message);
  VQMessageList readMessages(const std::shared_ptr<Statement>& statement, bool newestFirst);
  // Messages matching the conditions before (direction 0) or after the
  // reference time in the time column, oldest first.
  VQMessageList readPage(const std::string& where, std::vector<VQAttributeValue> values,
                         int64_t referenceTime, int count, int direction);
  bool readConversationCounts(VQConversationPrivate& conversation);
  void setCountsFromRow(VQConversationPrivate& conversation, Statement& row, int storedUnreadCount);
  // "<appdata>/<user>/<conversation>", or "" when the conversation id cannot
  // be a folder name of its own.
  std::string conversationFolder(const std::string& conversationId) const;
  // Closes the connection, then its checkpointer, whose connection closes
  // last and so folds the write-ahead log into the file.
  void closeConnection();
  std::vector<std::string> loadNames(const char* table);
  // Inserts every non-empty name into a one-column name table.
  void insertNames(const char* table, const std::vector<std::string>& userNames);

  std::shared_ptr<VQPathUtil> mPathUtil;
  std::string mCurrentUserName;
  mutable std::recursive_mutex mLock;
  std::unique_ptr<Connection> mConnection;
  // Checkpoints mConnection's file off the committing thread; made and
  // dropped with the connection (see closeConnection).
  std::unique_ptr<WalCheckpointer> mCheckpointer;
  std::shared_ptr<VQConfigManager> mConfigManager;
  VQMap<std::string, std::weak_ptr<VQMessage>> mMessageCache;
  // Entries at which cacheMessage next drops the dead ones.
  size_t mMessageCacheSweepSize = kMessageCacheSweepMin;
  VQCallbackObserverHandle mCallbackHandle;
  std::shared_ptr<VQCallback> mEmptyCallback;
};

}  // namespace velquo
