/*
 * Keeps the user's chat rooms in step between the server, the store and the chat side. A join
 * lists the room first and takes it out again if the request fails; a leave is first noted as
 * pending and cleared once the server has settled it, so an interrupted one is sent again at the
 * next connection. Room events change the same table through addJoinedChatroom and
 * removeJoinedChatroom, which also update the stored row and hand the full list to the update
 * handler. Rooms stored by an earlier session are left on the worker after login, because a leave
 * blocks.
 */
#include "engine/social/VQChatroomManager.h"

#include <algorithm>

#include "engine/protocol/generated/mucbody.pb.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQUrlEncode.h"
#include "engine/runtime/VQUtils.h"
#include "engine/social/VQGroupRequests.h"
#include "engine/social/VQGroupTables.h"
#include "engine/social/VQSocialRest.h"

namespace velquo {
namespace {

using Op = pb::MUCBody;

bool named(const std::vector<protocol::JID>& tos, const std::string& user) {
  return std::any_of(tos.begin(), tos.end(), [&](const protocol::JID& to) { return to.name() == user; });
}

}  // namespace

// The domains are read through the member configManager_, which the class declares before them;
// the parameter has been moved from by then. The handler starts as a function that does nothing,
// so a list update before the chat side registers still has something to call.
VQChatroomManager::VQChatroomManager(std::shared_ptr<VQConfigManager> configManager,
                                     std::shared_ptr<VQSocialSession> session,
                                     std::shared_ptr<VQDatabase> database,
                                     VQRemoveConversation removeConversation)
    : configManager_(std::move(configManager)),
      session_(std::move(session)),
      database_(std::move(database)),
      removeConversation_(std::move(removeConversation)),
      chatDomain_(configManager_->chatDomain()),
      conferenceDomain_(configManager_->conferenceDomain()),
      myChatroomListUpdateHandler_([](const ChatroomList&) {}),
      listeners_(session_->callbackThread()),
      worker_(std::make_unique<VQTaskQueue::VQTaskQueueThread>("vq-chatroom")) {
  if (auto* client = session_->chatClient()) client->addMucEventHandler(this);
}

VQChatroomManager::~VQChatroomManager() {
  // No new event reaches the worker (a running dispatch is waited for), the
  // worker ends, and a listener call it queued finds nobody to call.
  if (auto* client = session_->chatClient()) client->removeMucEventHandler(this);
  worker_.reset();
  listeners_.clear();
}

// --- listeners ---

void VQChatroomManager::addListener(VQChatroomManagerListener* listener) {
  listeners_.add(listener);
}

void VQChatroomManager::removeListener(VQChatroomManagerListener* listener) {
  listeners_.remove(listener);
}

void VQChatroomManager::clearListeners() { listeners_.clear(); }

void VQChatroomManager::postToListeners(std::function<void(VQChatroomManagerListener&)> call) {
  listeners_.post(std::move(call));
}

// --- room objects ---

std::shared_ptr<VQChatroom> VQChatroomManager::chatroomWithId(const std::string& id) {
  return cachedObject(chatroomCache_, id);
}

std::shared_ptr<VQChatroom> VQChatroomManager::joinedChatroomById(const std::string& id) {
  // The cache mutex is taken before the joined one, and leaveAllJoinedChatrooms takes the joined
  // one before the pending one. Code that needs several of them has to keep this order, or two
  // threads can block each other.
  std::lock_guard cacheLock(chatroomCache_.mutex);
  std::lock_guard joinedLock(joinedChatrooms_.mutex);
  const auto it = joinedChatrooms_.items.find(id);
  return it == joinedChatrooms_.items.end() ? nullptr : it->second;
}

void VQChatroomManager::clearReleasedChatrooms() { eraseReleased(chatroomCache_); }

void VQChatroomManager::setMyChatroomListUpdateHandler(ListUpdateHandler handler) {
  std::lock_guard lock(handlerMutex_);
  myChatroomListUpdateHandler_ = std::move(handler);
}

// --- helpers ---

std::string VQChatroomManager::currentUserName() { return configManager_->loginUserName(); }

void VQChatroomManager::prepareChatroomMuc(const std::shared_ptr<VQChatroom>& room) {
  const protocol::JID mucJid(room->chatroomId(), configManager_->appKey(), conferenceDomain_, "");
  VQGroupRequests::of(room->privateData())
      .attachMUC(session_->chatClient(), configManager_->loginUserName(), chatDomain_, mucJid, this);
}

bool VQChatroomManager::addJoinedChatroom(const std::shared_ptr<VQChatroom>& room) {
  {
    std::lock_guard lock(joinedChatrooms_.mutex);
    // Test and insert are one step under the lock: of two threads adding the same room, one gets
    // true and goes on to the store and the handler.
    if (!joinedChatrooms_.items.emplace(room->chatroomId(), room).second) return false;
  }
  database_->insertChatroom(room);
  // Called with the lock released, because it takes the same mutex to copy the list.
  callbackMyChatroomListUpdate();
  return true;
}

void VQChatroomManager::removeJoinedChatroom(const std::string& id, bool deleteMessages) {
  // A room that is not listed changes nothing, so the server's event for a leave already handled
  // does not touch the store or the messages again.
  if (!joinedChatroomById(id)) return;
  {
    std::lock_guard lock(joinedChatrooms_.mutex);
    joinedChatrooms_.items.erase(id);
  }
  database_->removeChatroom(id);
  if (deleteMessages && removeConversation_) removeConversation_(id, true);
  callbackMyChatroomListUpdate();
}

bool VQChatroomManager::shouldDeleteMessagesOnLeave() const {
  const auto options = configManager_->getChatConfigs();
  return !options || options->isDeleteMessagesWhenExitChatRoom;
}

bool VQChatroomManager::ownerLeaveAllowed() const {
  const auto options = configManager_->getChatConfigs();
  return !options || options->isChatroomOwnerLeaveAllowed;
}

bool VQChatroomManager::heldByOwner(const std::shared_ptr<VQChatroom>& room,
                                    bool ownerLeaveAllowed) const {
  // Only the owner's name is lowered; the login name is compared as it stands. Owner "User1"
  // matches login "user1" and is held, unless the options let owners leave.
  return !ownerLeaveAllowed && VQUtils::toLower(room->owner()) == configManager_->loginUserName();
}

void VQChatroomManager::callbackMyChatroomListUpdate() {
  ChatroomList rooms;
  {
    std::lock_guard lock(joinedChatrooms_.mutex);
    for (const auto& entry : joinedChatrooms_.items) rooms.push_back(entry.second);
  }
  // The handler runs on copies, with neither mutex held, so it can call back into this manager. It
  // gets the full list, not the single change.
  ListUpdateHandler handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = myChatroomListUpdateHandler_;
  }
  handler(rooms);
}

int VQChatroomManager::whileBusy(const std::shared_ptr<VQChatroom>& room,
                                 const std::function<int()>& request) {
  // onDisconnect ends waits through busyChatrooms_, so a blocking request sent outside this
  // wrapper would not be reached by it.
  return runInFlight(busyChatrooms_, room->chatroomId(), room, request);
}

// --- join and leave ---

std::shared_ptr<VQChatroom> VQChatroomManager::joinChatroom(const std::string& id, VQError& error) {
  if (session_->loginState() != VQSocialSession::kLoggedIn) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return nullptr;
  }
  // Answered before the connection test, so it works offline too. Joining again withdraws a
  // waiting leave, which would otherwise take the user out of the room at the next connection. The
  // caller gets the room together with an error code.
  if (auto joined = joinedChatroomById(id)) {
    std::lock_guard lock(pendingLeaveChatrooms_.mutex);
    pendingLeaveChatrooms_.items.erase(id);
    error.setErrorCode(VQError::CHATROOM_ALREADY_JOINED);
    return joined;
  }
  if (session_->connectState() != VQSocialSession::kConnected) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return nullptr;
  }
  if (id.empty()) {
    error.setErrorCode(VQError::CHATROOM_INVALID_ID);
    return nullptr;
  }
  auto room = chatroomWithId(id);
  prepareChatroomMuc(room);
  // Another thread may have joined the room since the check above: the
  // table decides, so only one join is sent.
  if (!addJoinedChatroom(room)) {
    error.setErrorCode(VQError::CHATROOM_ALREADY_JOINED);
    return room;
  }
  auto& requests = VQGroupRequests::of(room->privateData());
  // The room is already listed while the request waits, so messages that come in before the reply
  // are not turned away as belonging to an unlisted room.
  const int code = whileBusy(room, [&] { return requests.join(); });
  error.setErrorCode(code);
  if (code != VQError::NO_ERROR) {
    // The listing is taken back; passing false keeps the messages of earlier visits.
    removeJoinedChatroom(id, false);
    return nullptr;
  }
  whileBusy(room, [&] { return requests.fetchSpecification(*configManager_, false); });
  return room;
}

std::shared_ptr<VQChatroom> VQChatroomManager::leaveChatroom(const std::string& id, VQError& error) {
  if (session_->loginState() != VQSocialSession::kLoggedIn) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return nullptr;
  }
  if (id.empty()) {
    error.setErrorCode(VQError::CHATROOM_INVALID_ID);
    return nullptr;
  }
  auto room = joinedChatroomById(id);
  if (!room) {
    error.setErrorCode(VQError::CHATROOM_NOT_JOINED);
    return nullptr;
  }
  if (heldByOwner(room, ownerLeaveAllowed())) {
    // An owner who may not leave gets a success and stays in the room: nothing is sent and the
    // room remains listed.
    error.setErrorCode(VQError::NO_ERROR);
    return room;
  }
  {
    // Noted before the connection test and the request. Offline, or after most failures, the entry
    // stays and onConnect sends the leave again.
    std::lock_guard lock(pendingLeaveChatrooms_.mutex);
    pendingLeaveChatrooms_.items.emplace(id, room);
  }
  if (session_->connectState() != VQSocialSession::kConnected) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return room;
  }
  prepareChatroomMuc(room);
  auto& requests = VQGroupRequests::of(room->privateData());
  const int code = whileBusy(room, [&] { return requests.leave(); });
  error.setErrorCode(code);
  // A room the server no longer knows counts as left. With other error codes the room stays both
  // listed and pending.
  if (code == VQError::NO_ERROR || code == VQError::CHATROOM_NOT_EXIST) {
    removeJoinedChatroom(id, shouldDeleteMessagesOnLeave());
    std::lock_guard lock(pendingLeaveChatrooms_.mutex);
    pendingLeaveChatrooms_.items.erase(id);
  }
  return room;
}

// --- room events ---

void VQChatroomManager::handleMucEvent(const protocol::MUCBody& body) {
  if (!body.isChatroom()) return;
  const std::string user = configManager_->loginUserName();
  const std::string id = body.mucId().name();
  const std::string actor = body.from().name();
  const int operation = body.operation();
  // A join or leave by this user updates the table without a listener call. A room joined through
  // joinChatroom is listed already and is passed over; one joined by other means is added here.
  if (actor == user) {
    if (operation == Op::JOIN || operation == Op::DIRECT_JOINED) {
      if (joinedChatroomById(id)) return;
      auto room = chatroomWithId(id);
      prepareChatroomMuc(room);
      addJoinedChatroom(room);
    } else if (operation == Op::LEAVE) {
      removeJoinedChatroom(id, shouldDeleteMessagesOnLeave());
    }
    return;
  }
  auto room = joinedChatroomById(id);
  if (!room) return;
  switch (operation) {
    case Op::DESTROY:
      callbackLeaveChatroom(room, kChatroomDestroyed);
      break;
    case Op::KICK:
      // Only a KICK naming this user removes this user from the room.
      if (named(body.tos(), user)) callbackLeaveChatroom(room, kChatroomUserRemoved);
      break;
    case Op::PRESENCE:
      callbackMemberJoin(room, actor);
      break;
    case Op::ABSENCE:
      callbackMemberLeave(room, actor);
      break;
    default:
      break;
  }
}

std::shared_ptr<VQChatroom> VQChatroomManager::joinedByPrivate(const VQGroupPrivate& group) {
  return findByPrivateData(joinedChatrooms_, group);
}

void VQChatroomManager::onLeave(VQGroupPrivate& group, int reason) {
  if (auto room = joinedByPrivate(group)) {
    // A reason of 0 means the user was removed, another value that the room was destroyed;
    // listeners get just these two values.
    callbackLeaveChatroom(room, reason != 0 ? kChatroomDestroyed : kChatroomUserRemoved);
  }
}

void VQChatroomManager::onMemberJoin(VQGroupPrivate& group, const std::string& userName) {
  if (auto room = joinedByPrivate(group)) callbackMemberJoin(room, userName);
}

void VQChatroomManager::onMemberLeave(VQGroupPrivate& group, const std::string& userName) {
  if (auto room = joinedByPrivate(group)) callbackMemberLeave(room, userName);
}

void VQChatroomManager::callbackLeaveChatroom(const std::shared_ptr<VQChatroom>& room, int reason) {
  removeJoinedChatroom(room->chatroomId(), shouldDeleteMessagesOnLeave());
  // The server no longer counts this user in the room, but the room's MUC
  // object still reads as joined and would answer a later join itself: a
  // fresh one lets that join reach the server.
  VQGroupRequests::of(room->privateData())
      .releaseMUC(reason == kChatroomDestroyed ? VQError::CHATROOM_NOT_EXIST : VQError::CHATROOM_NOT_JOINED);
  // The capture keeps the room, which has just left the table, alive until the listeners have been
  // called.
  postToListeners([room, reason](VQChatroomManagerListener& listener) {
    listener.onReceiveKickedFromChatroom(room, reason);
  });
}

void VQChatroomManager::callbackMemberJoin(const std::shared_ptr<VQChatroom>& room,
                                           const std::string& userName) {
  postToListeners([room, userName](VQChatroomManagerListener& listener) {
    listener.onReceiveUserJoinedChatroom(room, userName);
  });
}

void VQChatroomManager::callbackMemberLeave(const std::shared_ptr<VQChatroom>& room,
                                            const std::string& userName) {
  postToListeners([room, userName](VQChatroomManagerListener& listener) {
    listener.onReceiveUserLeavedChatroom(room, userName);
  });
}

// --- login, connection, logout ---

void VQChatroomManager::onInit() { leaveAllJoinedChatrooms(); }

// Empties the tables first, so the stored rows alone decide what is left. With a connection the
// worker leaves the rooms at once; without one they are listed and marked pending, and onConnect
// sends the leaves.
void VQChatroomManager::leaveAllJoinedChatrooms() {
  if (session_->loginState() != VQSocialSession::kLoggedIn) return;
  {
    std::lock_guard lock(pendingLeaveChatrooms_.mutex);
    pendingLeaveChatrooms_.items.clear();
  }
  {
    std::lock_guard lock(chatroomCache_.mutex);
    chatroomCache_.items.clear();
  }
  {
    std::lock_guard lock(joinedChatrooms_.mutex);
    joinedChatrooms_.items.clear();
  }
  const ChatroomList stored = database_->loadChatrooms(chatroomCache_);
  if (stored.empty()) return;
  if (session_->connectState() == VQSocialSession::kConnected) {
    worker_->addTask([this, stored] { leaveStoredChatrooms(stored); });
    return;
  }
  {
    // Both locks are held together, so no thread sees a room listed here before its pending leave
    // is noted.
    std::lock_guard joinedLock(joinedChatrooms_.mutex);
    std::lock_guard pendingLock(pendingLeaveChatrooms_.mutex);
    for (const auto& room : stored) {
      joinedChatrooms_.items.emplace(room->chatroomId(), room);
      pendingLeaveChatrooms_.items.emplace(room->chatroomId(), room);
    }
  }
  worker_->addTask([this] { callbackMyChatroomListUpdate(); });
}

void VQChatroomManager::leaveStoredChatrooms(const ChatroomList& stored) {
  const bool ownerLeave = ownerLeaveAllowed();
  const bool deleteMessages = shouldDeleteMessagesOnLeave();
  ChatroomList kept;
  for (const auto& room : stored) {
    // A room skipped because the login or the connection is gone keeps its stored row, so a later
    // login can load it and try again.
    if (session_->loginState() != VQSocialSession::kLoggedIn ||
        session_->connectState() != VQSocialSession::kConnected) {
      continue;
    }
    const std::string id = room->chatroomId();
    // The user may have joined this room again before the worker got to it; leaving now would undo
    // that.
    if (joinedChatroomById(id)) continue;
    if (heldByOwner(room, ownerLeave)) {
      kept.push_back(room);
      continue;
    }
    prepareChatroomMuc(room);
    auto& requests = VQGroupRequests::of(room->privateData());
    whileBusy(room, [&] { return requests.leave(); });
    database_->removeChatroom(id);
    if (deleteMessages && removeConversation_) removeConversation_(id, true);
  }
  bool anyJoined = false;
  {
    std::lock_guard lock(joinedChatrooms_.mutex);
    for (const auto& room : kept) joinedChatrooms_.items.emplace(room->chatroomId(), room);
    anyJoined = !joinedChatrooms_.items.empty();
  }
  if (anyJoined) callbackMyChatroomListUpdate();
}

void VQChatroomManager::onConnect() { leavePendingChatrooms(); }

void VQChatroomManager::leavePendingChatrooms() {
  std::map<std::string, std::shared_ptr<VQChatroom>> pending;
  {
    std::lock_guard lock(pendingLeaveChatrooms_.mutex);
    // The swap takes the whole batch in one step and leaves the table empty. leaveChatroom puts a
    // room back while its leave is running and keeps it there if that fails.
    pending.swap(pendingLeaveChatrooms_.items);
  }
  if (pending.empty()) return;
  worker_->addTask([this, pending] {
    const bool ownerLeave = ownerLeaveAllowed();
    for (const auto& [id, room] : pending) {
      if (heldByOwner(room, ownerLeave)) continue;
      VQError error;
      leaveChatroom(id, error);
    }
  });
}

void VQChatroomManager::onDisconnect(std::shared_ptr<VQError> error) {
  cancelInFlightWaits(busyChatrooms_, error);
}

void VQChatroomManager::onDestroy() {
  // The cache is taken, not the joined table, because a request can also be running for a room
  // that is only cached, as in fetchChatroomSpecification.
  const auto cached = takeAll(chatroomCache_);
  {
    std::lock_guard lock(pendingLeaveChatrooms_.mutex);
    pendingLeaveChatrooms_.items.clear();
  }
  {
    std::lock_guard lock(joinedChatrooms_.mutex);
    joinedChatrooms_.items.clear();
  }
  // A request still waiting ends with "not logged in", never with success.
  releaseMUCs(cached, VQError::USER_NOT_LOGIN);
}

// --- REST reads ---

std::shared_ptr<VQChatroom> VQChatroomManager::chatroomFromJson(const rapidjson::Value& element) {
  if (!element.IsObject()) return nullptr;
  bool present = false;
  std::string id = stringMember(element, "id", present);
  if (!present) {
    if (!element.HasMember("groupid")) return nullptr;
    id = stringMember(element, "groupid", present);
  }
  if (id.empty()) return nullptr;
  auto room = chatroomWithId(id);
  auto& data = room->privateData();
  std::string subject = stringMember(element, "name", present);
  if (!present) subject = stringMember(element, "groupname", present);
  // Only values present in the reply are written. The room object is shared by its id, so a reply
  // without a name must not blank one known before.
  if (present) data.setSubject(subject);
  const std::string owner = stringMember(element, "owner", present);
  if (present) data.setOwner(VQUtils::userNameFromJid(owner, configManager_->appKey()));
  return room;
}

VQChatroomManager::ChatroomList VQChatroomManager::readRooms(const std::string& path, VQError& error,
                                                             std::string* cursor) {
  ChatroomList rooms;
  if (session_->loginState() != VQSocialSession::kLoggedIn) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return rooms;
  }
  // The network type is tested, not the chat connection: a REST read can run while that connection
  // is down.
  if (session_->networkType() == VQSocialSession::kNoNetwork) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return rooms;
  }
  const VQRestResult reply = restGet(
      *configManager_, [&](const std::string& base) { return base + path; }, VQRestRules(),
      "fetchAllChatrooms");
  rapidjson::Document document;
  if (const rapidjson::Value* data = replyData(reply, document, error)) {
    for (const auto& element : data->GetArray()) {
      if (auto room = chatroomFromJson(element)) rooms.push_back(std::move(room));
    }
    bool present = false;
    // The cursor sits beside the room data at the top of the reply. After a failed read the
    // caller's string keeps its value.
    if (cursor != nullptr) *cursor = stringMember(document, "cursor", present);
  }
  // Runs while the local list still holds the rooms just read, so their weak cache entries survive
  // and only entries of released rooms go.
  clearReleasedChatrooms();
  return rooms;
}

VQChatroomManager::ChatroomList VQChatroomManager::fetchAllChatrooms(VQError& error) {
  return readRooms("/chatrooms", error, nullptr);
}

VQCursorResult VQChatroomManager::fetchChatroomsWithCursor(const std::string& cursor, int pageSize,
                                                           VQError& error) {
  // The page read sends its size and cursor as the public-group page does.
  std::string path = "/chatrooms";
  // Without a positive page size the cursor is ignored and the plain list is asked for. With size
  // 20 and cursor "a&b" the path carries limit=20 and the cursor encoded, since a bare & would end
  // the value.
  if (pageSize > 0) {
    path += "?limit=" + std::to_string(pageSize);
    if (!cursor.empty()) path += "&cursor=" + urlEncode(cursor);
  }
  std::string next;
  const ChatroomList rooms = readRooms(path, error, &next);
  return VQCursorResult(std::vector<std::shared_ptr<VQBaseObject>>(rooms.begin(), rooms.end()), next);
}

std::shared_ptr<VQChatroom> VQChatroomManager::fetchChatroomSpecification(const std::string& id,
                                                                          VQError& error) {
  if (session_->loginState() != VQSocialSession::kLoggedIn) {
    error.setErrorCode(VQError::USER_NOT_LOGIN);
    return nullptr;
  }
  if (session_->networkType() == VQSocialSession::kNoNetwork) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return nullptr;
  }
  if (id.empty()) {
    error.setErrorCode(VQError::CHATROOM_INVALID_ID);
    return nullptr;
  }
  auto room = chatroomWithId(id);
  auto& requests = VQGroupRequests::of(room->privateData());
  // The room comes back even when the request failed, so the caller has to look at the error.
  // Nothing here joins or lists the room.
  error.setErrorCode(whileBusy(room, [&] { return requests.fetchSpecification(*configManager_, false); }));
  return room;
}

}  // namespace velquo
