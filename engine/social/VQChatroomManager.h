#pragma once
// VQChatroomManager: the engine's keeper of chat rooms. Joins and leaves
// rooms through each room's request channel (VQGroupRequests), keeps the
// table of joined rooms and their rows in the store, hands every change of
// that table to the list-update handler (the chat manager, which accepts a
// room's messages only while the room is listed), leaves after the next
// login the rooms stored by the previous session, replays the leaves that
// waited for the connection, reads rooms from the REST service and turns
// the server's room events into listener calls.
//
// Threads: join, leave and the REST reads block their caller; room events
// arrive on the receive thread and only update tables; listener calls run
// on the session's callback thread under the listener lock (so a listener
// removed by removeListener is never called afterwards); the after-login
// leaves and the replayed leaves run on the manager's own worker.
//
// Thread safety: every operation may be called from any thread. No manager
// lock is held while a request, the store or the list handler runs.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/protocol/MUCBody.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQError.h"
#include "engine/runtime/VQListenerSet.h"
#include "engine/runtime/VQManagerBase.h"
#include "engine/runtime/VQSTL.h"
#include "engine/runtime/VQTaskQueue.h"
#include "engine/session/VQConnectionListener.h"
#include "engine/social/VQCursorResult.h"
#include "engine/social/VQGroupPrivateListener.h"
#include "engine/social/VQSocialSession.h"
#include "engine/store/VQDatabase.h"

namespace velquo {

enum VQChatroomLeaveReason : int { kChatroomUserRemoved = 0, kChatroomDestroyed = 1 };

class VQChatroomManagerListener {
 public:
  virtual ~VQChatroomManagerListener() = default;
  virtual void onReceiveKickedFromChatroom(const std::shared_ptr<VQChatroom>& /*room*/, int /*reason*/) {}
  virtual void onReceiveUserJoinedChatroom(const std::shared_ptr<VQChatroom>& /*room*/,
                                           const std::string& /*userName*/) {}
  virtual void onReceiveUserLeavedChatroom(const std::shared_ptr<VQChatroom>& /*room*/,
                                           const std::string& /*userName*/) {}
};

class VQChatroomManager : public VQManagerBase,
                          public VQGroupPrivateListener,
                          public protocol::MucEventHandler,
                          public VQConnectionListener {
 public:
  using ChatroomList = std::vector<std::shared_ptr<VQChatroom>>;
  using ListUpdateHandler = std::function<void(const ChatroomList&)>;

  VQChatroomManager(std::shared_ptr<VQConfigManager> configManager,
                    std::shared_ptr<VQSocialSession> session, std::shared_ptr<VQDatabase> database,
                    VQRemoveConversation removeConversation);
  ~VQChatroomManager() override;
  VQChatroomManager(const VQChatroomManager&) = delete;
  VQChatroomManager& operator=(const VQChatroomManager&) = delete;

  void addListener(VQChatroomManagerListener* listener);
  void removeListener(VQChatroomManagerListener* listener);
  void clearListeners();
  // The one live room object of the id, made on first use.
  std::shared_ptr<VQChatroom> chatroomWithId(const std::string& id);
  ChatroomList fetchAllChatrooms(VQError& error);
  std::shared_ptr<VQChatroom> fetchChatroomSpecification(const std::string& id, VQError& error);
  std::shared_ptr<VQChatroom> joinChatroom(const std::string& id, VQError& error);
  std::shared_ptr<VQChatroom> leaveChatroom(const std::string& id, VQError& error);
  VQCursorResult fetchChatroomsWithCursor(const std::string& cursor, int pageSize, VQError& error);
  std::shared_ptr<VQChatroom> joinedChatroomById(const std::string& id);

  void setMyChatroomListUpdateHandler(ListUpdateHandler handler);
  // Drops cache entries whose room is gone.
  void clearReleasedChatrooms();

  // --- VQManagerBase: after login, leave the rooms of the previous session;
  // at logout, forget every room (stored rows stay). ---
  void onInit() override;
  void onDestroy() override;

  // --- VQGroupPrivateListener ---
  void onLeave(VQGroupPrivate& group, int reason) override;
  std::string currentUserName() override;
  void onMemberJoin(VQGroupPrivate& group, const std::string& userName) override;
  void onMemberLeave(VQGroupPrivate& group, const std::string& userName) override;

  // --- protocol::MucEventHandler (receive thread) ---
  void handleMucEvent(const protocol::MUCBody& body) override;

  // --- VQConnectionListener (callback thread) ---
  void onConnect() override;
  void onDisconnect(std::shared_ptr<VQError> error) override;

 private:
  using RoomMap = VQMap<std::string, std::shared_ptr<VQChatroom>>;

  void leaveAllJoinedChatrooms();
  void leaveStoredChatrooms(const ChatroomList& stored);
  void leavePendingChatrooms();
  void prepareChatroomMuc(const std::shared_ptr<VQChatroom>& room);
  // False when the room was in the table already (nothing else is done).
  bool addJoinedChatroom(const std::shared_ptr<VQChatroom>& room);
  void removeJoinedChatroom(const std::string& id, bool deleteMessages);
  bool shouldDeleteMessagesOnLeave() const;
  bool ownerLeaveAllowed() const;
  bool heldByOwner(const std::shared_ptr<VQChatroom>& room, bool ownerLeaveAllowed) const;
  void callbackMyChatroomListUpdate();
  void callbackLeaveChatroom(const std::shared_ptr<VQChatroom>& room, int reason);
  void callbackMemberJoin(const std::shared_ptr<VQChatroom>& room, const std::string& userName);
  void callbackMemberLeave(const std::shared_ptr<VQChatroom>& room, const std::string& userName);
  void postToListeners(std::function<void(VQChatroomManagerListener&)> call);
  std::shared_ptr<VQChatroom> joinedByPrivate(const VQGroupPrivate& group);
  // Runs a request of the room while it is listed as busy.
  int whileBusy(const std::shared_ptr<VQChatroom>& room, const std::function<int()>& request);
  ChatroomList readRooms(const std::string& path, VQError& error, std::string* cursor);
  std::shared_ptr<VQChatroom> chatroomFromJson(const rapidjson::Value& element);

  std::shared_ptr<VQConfigManager> configManager_;
  std::shared_ptr<VQSocialSession> session_;
  std::shared_ptr<VQDatabase> database_;
  VQRemoveConversation removeConversation_;
  std::string chatDomain_;
  std::string conferenceDomain_;
  RoomMap joinedChatrooms_;
  VQMap<std::string, std::weak_ptr<VQChatroom>> chatroomCache_;
  RoomMap pendingLeaveChatrooms_;
  RoomMap busyChatrooms_;
  std::mutex handlerMutex_;
  ListUpdateHandler myChatroomListUpdateHandler_;
  // Called on the session's callback thread.
  VQQueuedListeners<VQChatroomManagerListener> listeners_;
  // Declared last: destroyed first, so no task of it outlives the tables.
  std::unique_ptr<VQTaskQueue::VQTaskQueueThread> worker_;
};

}  // namespace velquo
