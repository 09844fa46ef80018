#pragma once
// vqsdk::VQChatroomManager: the app's door to the engine's chat rooms: the
// application's room list, join and leave (a room already joined, or not
// joined, counts as success), and the delegates that hear members joining
// and leaving and this user being removed.
//
// Blocking operations run on the caller's thread (a join or leave may wait
// for the server's answer); their async twins run on the global queue and
// call their blocks there.
//
// Thread safety: every member may be called from any thread.

#include <functional>
#include <memory>
#include <string>

#include "engine/client/VQChatroom.h"
#include "engine/client/VQError.h"
#include "engine/client/VQManager.h"
#include "engine/client/VQMulticastDelegate.h"

namespace velquo {
class VQChatClient;
class VQChatroom;
class VQChatroomManager;
class VQError;
}  // namespace velquo

namespace vqsdk {

class VQChatroomManagerDelegate {
 public:
  // Reasons of didReceiveKickedFromChatroom.
  enum KickReason : int { kRemovedByOther = 0, kDestroyed = 1 };

  virtual ~VQChatroomManagerDelegate() = default;
  virtual void didReceiveUserJoinedChatroom(const VQChatroomPtr& /*room*/, const std::string& /*username*/) {}
  virtual void didReceiveUserLeavedChatroom(const VQChatroomPtr& /*room*/, const std::string& /*username*/) {}
  virtual void didReceiveKickedFromChatroom(const VQChatroomPtr& /*room*/, int /*reason*/) {}
};

class VQChatroomManagerListener;

class VQChatroomManager : public VQManager, public std::enable_shared_from_this<VQChatroomManager> {
 public:
  using RoomsBlock = std::function<void(VQChatroomArray)>;
  using RoomBlock = std::function<void(VQChatroomPtr)>;
  using FailureBlock = std::function<void(VQErrorPtr)>;

  VQChatroomManager(velquo::VQChatClient* client, std::shared_ptr<VQReachability> reachability);
  ~VQChatroomManager() override;

  // Held weakly; a null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQChatroomManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue = nullptr);
  void removeDelegate(const VQChatroomManagerDelegate* delegate);
  VQMulticastDelegate<VQChatroomManagerDelegate>& delegates();
  // Unregisters from the engine; called by the client before it lets go.
  void removeChatroomListener();

  // The rooms of the application; 201 while logged out.
  VQChatroomArray getAllChatroomsFromServerWithError(VQErrorPtr& error);
  // The joined room; null with 201 (logged out), 700 (empty id) or the
  // engine's error.
  VQChatroomPtr joinChatroom(const std::string& chatroomId, VQErrorPtr& error);
  // The room left; null without an error when it was not joined.
  VQChatroomPtr leaveChatroom(const std::string& chatroomId, VQErrorPtr& error);
  VQChatroomPtr chatroomWithId(const std::string& chatroomId);

  void asyncGetAllChatroomsFromServer(RoomsBlock success, FailureBlock failure);
  void asyncJoinChatroom(const std::string& chatroomId, RoomBlock success, FailureBlock failure);
  void asyncLeaveChatroom(const std::string& chatroomId, RoomBlock success, FailureBlock failure);

 private:
  using CoreRoomOperation = std::shared_ptr<velquo::VQChatroom> (velquo::VQChatroomManager::*)(const std::string&,
                                                                                               velquo::VQError&);
  velquo::VQChatroomManager& core() const;
  // Join or leave; `tolerated` is the engine code that counts as success.
  VQChatroomPtr roomOperation(const std::string& chatroomId, VQErrorPtr& error, CoreRoomOperation operation,
                              int tolerated);

  std::unique_ptr<VQChatroomManagerListener> chatroomListener_;
  bool listening_ = true;
};

}  // namespace vqsdk
