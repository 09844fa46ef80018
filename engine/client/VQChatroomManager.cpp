/*
 * Links the app's chat room calls with the engine's room manager in both directions. Going down,
 * the blocking methods check the login state, call the engine and turn its result into either an
 * error object or wrapped rooms; the async methods run those same blocking methods on the global
 * queue. Coming up, a listener registered by the manager's constructor wraps each room event and
 * passes it to the delegates. That registration has to end before the listener is freed, which the
 * destructor ensures. The out-of-line members of the room wrapper are defined here too.
 */
#include "engine/client/VQChatroomManager.h"

#include "engine/client/VQClient.h"
#include "engine/client/VQStringUtil.h"
#include "engine/core/VQChatClient.h"
#include "engine/social/VQChatroomManager.h"
#include "engine/store/VQGroup.h"

namespace vqsdk {

namespace {

// Runs a blocking operation on the global queue; its error goes to
// `failure`, its result to `success` (either may be empty).
template <typename Operation, typename Success>
void runOnGlobalQueue(std::shared_ptr<VQChatroomManager> manager, Operation operation, Success success,
                      VQChatroomManager::FailureBlock failure) {
  // The task owns a shared_ptr to the manager, so the manager outlives the operation even when the
  // client has dropped it meanwhile.
  foundation::DispatchQueue::global()->async([manager = std::move(manager), operation = std::move(operation),
                                              success = std::move(success), failure = std::move(failure)] {
    VQErrorPtr error;
    auto result = operation(*manager, error);
    // The error alone decides which block runs, never the result, and at most one of the two is
    // called. Leaving a room that was not joined can therefore reach success with a null room.
    if (error) {
      if (failure) failure(error);
    } else if (success) {
      success(std::move(result));
    }
  });
}

}  // namespace

// Both the object registered with the engine and the holder of the delegates. It keeps no
// reference to the manager, so an event never touches the manager itself.
class VQChatroomManagerListener : public velquo::VQChatroomManagerListener {
 public:
  void onReceiveKickedFromChatroom(const std::shared_ptr<velquo::VQChatroom>& room, int reason) override;
  void onReceiveUserJoinedChatroom(const std::shared_ptr<velquo::VQChatroom>& room,
                                   const std::string& userName) override;
  void onReceiveUserLeavedChatroom(const std::shared_ptr<velquo::VQChatroom>& room,
                                   const std::string& userName) override;

  void addDelegate(const std::shared_ptr<VQChatroomManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue);
  void removeDelegate(const VQChatroomManagerDelegate* delegate);
  VQMulticastDelegate<VQChatroomManagerDelegate>& delegates() { return delegates_; }

 private:
  VQMulticastDelegate<VQChatroomManagerDelegate> delegates_;
};

std::shared_ptr<VQChatroom> VQChatroom::chatroomWithId(const std::string& chatroomId) {
  const auto manager = VQClient::sharedClient()->roomManager();
  return manager ? manager->chatroomWithId(chatroomId) : nullptr;
}

// A wrapper may hold no engine room; this getter and the two below then return an empty string.
std::string VQChatroom::chatroomId() const { return impl_ ? VQStringUtil::stdToNSString(impl_->chatroomId()) : ""; }

std::string VQChatroom::subject() const { return impl_ ? VQStringUtil::stdToNSString(impl_->subject()) : ""; }

std::string VQChatroom::description() const {
  return impl_ ? VQStringUtil::stdToNSString(impl_->description()) : "";
}

void VQChatroomManagerListener::onReceiveKickedFromChatroom(const std::shared_ptr<velquo::VQChatroom>& room,
                                                            int reason) {
  const auto wrapped = VQChatroom::chatroomWithCoreImpl(room);
  // Only the engine's destroyed code maps to kDestroyed (1); every other reason becomes
  // kRemovedByOther (0).
  const int kickReason = reason == velquo::kChatroomDestroyed ? VQChatroomManagerDelegate::kDestroyed
                                                              : VQChatroomManagerDelegate::kRemovedByOther;
  delegates_.invoke([wrapped, kickReason](VQChatroomManagerDelegate& delegate) {
    delegate.didReceiveKickedFromChatroom(wrapped, kickReason);
  });
}

void VQChatroomManagerListener::onReceiveUserJoinedChatroom(const std::shared_ptr<velquo::VQChatroom>& room,
                                                            const std::string& userName) {
  const auto wrapped = VQChatroom::chatroomWithCoreImpl(room);
  // A copy of the name goes into the lambda, because the engine's reference need not outlive this
  // call while the delegate may run later.
  const std::string name = VQStringUtil::stdToNSString(userName);
  delegates_.invoke([wrapped, name](VQChatroomManagerDelegate& delegate) {
    delegate.didReceiveUserJoinedChatroom(wrapped, name);
  });
}

void VQChatroomManagerListener::onReceiveUserLeavedChatroom(const std::shared_ptr<velquo::VQChatroom>& room,
                                                            const std::string& userName) {
  const auto wrapped = VQChatroom::chatroomWithCoreImpl(room);
  const std::string name = VQStringUtil::stdToNSString(userName);
  delegates_.invoke([wrapped, name](VQChatroomManagerDelegate& delegate) {
    delegate.didReceiveUserLeavedChatroom(wrapped, name);
  });
}

void VQChatroomManagerListener::addDelegate(const std::shared_ptr<VQChatroomManagerDelegate>& delegate,
                                            std::shared_ptr<foundation::DispatchQueue> queue) {
  if (!delegate) return;
  delegates_.addDelegate(delegate, queue ? std::move(queue) : foundation::DispatchQueue::main());
}

void VQChatroomManagerListener::removeDelegate(const VQChatroomManagerDelegate* delegate) {
  delegates_.removeDelegate(delegate);
}

VQChatroomManager::VQChatroomManager(velquo::VQChatClient* client, std::shared_ptr<VQReachability> reachability)
    : VQManager(client, std::move(reachability)), chatroomListener_(std::make_unique<VQChatroomManagerListener>()) {
  // The base class must already hold the client here, since core() goes through it. The engine
  // gets a raw pointer, and ownership stays with chatroomListener_.
  core().addListener(chatroomListener_.get());
}

// Runs before the members are destroyed, so the engine has let go of the listener by the time the
// unique_ptr frees it.
VQChatroomManager::~VQChatroomManager() { removeChatroomListener(); }

VQMulticastDelegate<VQChatroomManagerDelegate>& VQChatroomManager::delegates() {
  return chatroomListener_->delegates();
}

velquo::VQChatroomManager& VQChatroomManager::core() const { return *coreClient()->getChatroomManager(); }

void VQChatroomManager::removeChatroomListener() {
  // The client detaches first and the destructor calls this again. The flag makes the second call
  // return before core(), which would otherwise use the engine client once more.
  if (!listening_) return;
  listening_ = false;
  core().removeListener(chatroomListener_.get());
}

void VQChatroomManager::addDelegate(const std::shared_ptr<VQChatroomManagerDelegate>& delegate,
                                    std::shared_ptr<foundation::DispatchQueue> queue) {
  chatroomListener_->addDelegate(delegate, std::move(queue));
}

void VQChatroomManager::removeDelegate(const VQChatroomManagerDelegate* delegate) {
  chatroomListener_->removeDelegate(delegate);
}

VQChatroomPtr VQChatroomManager::chatroomWithId(const std::string& chatroomId) {
  // These refusals carry no error object. Past them the result is a non-null wrapper, whatever the
  // engine returned.
  if (!isLoggedIn() || chatroomId.empty()) return nullptr;
  return VQChatroom::chatroomWithCoreImpl(core().chatroomWithId(chatroomId));
}

VQChatroomArray VQChatroomManager::getAllChatroomsFromServerWithError(VQErrorPtr& error) {
  // Cleared first, so that a caller reusing the variable does not take an earlier failure for this
  // call's outcome.
  error = nullptr;
  if (!isLoggedIn()) {
    error = userNotLoginError();
    return {};
  }
  velquo::VQError coreError;
  const auto rooms = core().fetchAllChatrooms(coreError);
  // Failure and an application without rooms both give an empty array; only the error tells them
  // apart.
  if (coreError.code != velquo::VQError::NO_ERROR) {
    error = VQError::errorWithCoreError(&coreError);
    return {};
  }
  VQChatroomArray out;
  for (const auto& room : rooms) {
    if (room) out.push_back(VQChatroom::chatroomWithCoreImpl(room));
  }
  return out;
}

// Shared body of join and leave: the member pointer selects the engine call, and the checks and
// error conversion are the same for both.
VQChatroomPtr VQChatroomManager::roomOperation(const std::string& chatroomId, VQErrorPtr& error,
                                               CoreRoomOperation operation, int tolerated) {
  error = nullptr;
  // Login is checked before the id, so a logged-out call with an empty id reports 201 and not 700.
  // Neither case reaches the engine.
  if (!isLoggedIn()) {
    error = userNotLoginError();
    return nullptr;
  }
  if (chatroomId.empty()) {
    error = VQError::errorWithDescription(VQErrorText::kChatroomIdInvalid, velquo::VQError::CHATROOM_INVALID_ID);
    return nullptr;
  }
  velquo::VQError coreError;
  const auto room = (core().*operation)(chatroomId, coreError);
  // Joining a room twice gives CHATROOM_ALREADY_JOINED, which equals the join's tolerated code, so
  // the call goes on with a null error. The same code coming from a leave would be a failure, as
  // leave tolerates only CHATROOM_NOT_JOINED.
  if (coreError.code != velquo::VQError::NO_ERROR && coreError.code != tolerated) {
    error = VQError::errorWithCoreError(&coreError);
    return nullptr;
  }
  // A tolerated code may come without a room; the caller then gets null rather than a wrapper
  // around nothing.
  return room ? VQChatroom::chatroomWithCoreImpl(room) : nullptr;
}

VQChatroomPtr VQChatroomManager::joinChatroom(const std::string& chatroomId, VQErrorPtr& error) {
  return roomOperation(chatroomId, error, &velquo::VQChatroomManager::joinChatroom,
                       velquo::VQError::CHATROOM_ALREADY_JOINED);
}

VQChatroomPtr VQChatroomManager::leaveChatroom(const std::string& chatroomId, VQErrorPtr& error) {
  return roomOperation(chatroomId, error, &velquo::VQChatroomManager::leaveChatroom,
                       velquo::VQError::CHATROOM_NOT_JOINED);
}

void VQChatroomManager::asyncGetAllChatroomsFromServer(RoomsBlock success, FailureBlock failure) {
  // shared_from_this needs the manager to be owned by a shared_ptr already, so the async methods
  // cannot be used on one built on the stack or from its constructor.
  runOnGlobalQueue(shared_from_this(), [](VQChatroomManager& manager, VQErrorPtr& error) {
    return manager.getAllChatroomsFromServerWithError(error);
  }, std::move(success), std::move(failure));
}

void VQChatroomManager::asyncJoinChatroom(const std::string& chatroomId, RoomBlock success, FailureBlock failure) {
  // The id is captured by value, because the caller's string may be gone when the global queue
  // runs the task. The error parameter is the local variable of runOnGlobalQueue, which reads it
  // after the join returns.
  runOnGlobalQueue(shared_from_this(), [chatroomId](VQChatroomManager& manager, VQErrorPtr& error) {
    return manager.joinChatroom(chatroomId, error);
  }, std::move(success), std::move(failure));
}

void VQChatroomManager::asyncLeaveChatroom(const std::string& chatroomId, RoomBlock success, FailureBlock failure) {
  // Same path as the join, but the success block must be ready for a null room.
  runOnGlobalQueue(shared_from_this(), [chatroomId](VQChatroomManager& manager, VQErrorPtr& error) {
    return manager.leaveChatroom(chatroomId, error);
  }, std::move(success), std::move(failure));
}

}  // namespace vqsdk
