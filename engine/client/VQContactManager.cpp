/*
 * Puts login and name checks between the app and the engine contact manager. Local reads pass
 * through localRead, server reads report through an error pointer, and roster changes share
 * change. The async forms hand these blocking methods to the global queue through runAsync or
 * runAsyncRead, so both forms make the same checks. Engine roster events take a separate path
 * through contactListener_, registered in the constructor and unregistered by
 * removeContactListener.
 */
#include "engine/client/VQContactManager.h"

#include "engine/client/VQStringUtil.h"
#include "engine/social/VQContactManager.h"
#include "platform/foundation/DispatchQueue.h"

namespace vqsdk {

VQContactManager::VQContactManager(velquo::VQChatClient* client, std::shared_ptr<VQReachability> reachability,
                                   std::shared_ptr<velquo::VQContactManager> core)
    : VQManager(client, std::move(reachability)),
      core_(std::move(core)),
      contactListener_(std::make_unique<VQContactManagerListener>()) {
  // Without an engine manager nothing is registered and listening_ stays false, so later removal
  // does not touch the null core_; reads and changes then answer as if nobody were logged in.
  if (!core_) return;
  core_->registerContactListener(contactListener_->engineListener());
  listening_ = true;
}

// The body runs before members are destroyed, so the engine is told to drop its raw listener
// pointer while contactListener_ still exists.
VQContactManager::~VQContactManager() { removeContactListener(); }

// A repeated call does nothing, so the client may unregister early and the destructor can still
// call this.
void VQContactManager::removeContactListener() {
  if (!listening_) return;
  listening_ = false;
  core_->removeContactListener(contactListener_->engineListener());
}

// The engine's error is dropped, so a caller gets whatever names came back and cannot tell that a
// read failed.
std::optional<VQContactManager::Names> VQContactManager::localRead(const Read& read) {
  if (!isLoggedIn() || !core_) return std::nullopt;
  velquo::VQError ignored;
  return VQStringUtil::stdToNSStrings(read(*core_, ignored));
}

std::optional<VQContactManager::Names> VQContactManager::getContacts() {
  return localRead([](velquo::VQContactManager& core, velquo::VQError& error) { return core.allContacts(error); });
}

std::optional<VQContactManager::Names> VQContactManager::getContactsFromDB() {
  return localRead([](velquo::VQContactManager& core, velquo::VQError& error) { return core.getContactsFromDB(error); });
}

std::optional<VQContactManager::Names> VQContactManager::getBlackList() {
  return localRead([](velquo::VQContactManager& core, velquo::VQError& error) { return core.blacklist(error); });
}

std::optional<VQContactManager::Names> VQContactManager::getBlackListFromDB() {
  return localRead(
      [](velquo::VQContactManager& core, velquo::VQError& error) { return core.getBlackListFromDB(error); });
}

// A missing engine manager is reported as not logged in. Names are converted only when the engine
// reported no error, so a partial result of a failed request is not returned.
VQContactManager::Names VQContactManager::getContactsFromServerWithError(VQErrorPtr* error) {
  Names result;
  VQErrorPtr failure;
  if (!isLoggedIn() || !core_) {
    failure = userNotLoginError();
  } else {
    velquo::VQError coreError;
    const auto names = core_->getContactsFromServer(coreError);
    failure = VQError::errorWithCoreError(&coreError);
    if (!failure) result = VQStringUtil::stdToNSStrings(names);
  }
  // Written on success too, as null, which clears an old error in a reused variable.
  if (error != nullptr) *error = failure;
  return result;
}

// The return value alone tells failure from an empty black list: a failed request leaves the
// optional unset, a successful one without names holds an empty list.
std::optional<VQContactManager::Names> VQContactManager::getBlackListFromServerWithError(VQErrorPtr* error) {
  std::optional<Names> result;
  VQErrorPtr failure;
  if (!isLoggedIn() || !core_) {
    failure = userNotLoginError();
  } else {
    velquo::VQError coreError;
    const auto names = core_->getBlackListFromServer(coreError);
    failure = VQError::errorWithCoreError(&coreError);
    if (!failure) result = VQStringUtil::stdToNSStrings(names);
  }
  if (error != nullptr) *error = failure;
  return result;
}

// Checks login before the name, so a blank name sent while logged out gives the login error. Once
// logged in, a name of three spaces trims to an empty string and returns INVALID_USER_NAME without
// reaching the engine.
VQErrorPtr VQContactManager::change(const std::string& username, const Change& change) {
  if (!isLoggedIn() || !core_) return userNotLoginError();
  const std::string name = VQStringUtil::trimWhiteSpace(username);
  if (name.empty()) {
    return VQError::errorWithDescription(VQErrorText::kInvalidUserName, velquo::VQError::INVALID_USER_NAME);
  }
  velquo::VQError error;
  // The parameter hides the method of the same name, so this calls the passed function and does
  // not recurse.
  change(*core_, name, error);
  return VQError::errorWithCoreError(&error);
}

VQErrorPtr VQContactManager::addContact(const std::string& username, const std::string& message) {
  // The message is captured by reference, which works only because change runs the lambda before
  // it returns.
  return change(username, [&message](velquo::VQContactManager& core, const std::string& name, velquo::VQError& error) {
    core.inviteContact(name, message, error);
  });
}

VQErrorPtr VQContactManager::deleteContact(const std::string& username) {
  return change(username, [](velquo::VQContactManager& core, const std::string& name, velquo::VQError& error) {
    core.deleteContact(name, error);
  });
}

VQErrorPtr VQContactManager::acceptInvitationForUsername(const std::string& username) {
  return change(username, [](velquo::VQContactManager& core, const std::string& name, velquo::VQError& error) {
    core.acceptInvitation(name, error);
  });
}

VQErrorPtr VQContactManager::declineInvitationForUsername(const std::string& username) {
  return change(username, [](velquo::VQContactManager& core, const std::string& name, velquo::VQError& error) {
    core.declineInvitation(name, error);
  });
}

VQErrorPtr VQContactManager::addUserToBlackList(const std::string& username, bool relationshipBoth) {
  return change(username,
                [relationshipBoth](velquo::VQContactManager& core, const std::string& name, velquo::VQError& error) {
                  core.addToBlackList(name, relationshipBoth, error);
                });
}

VQErrorPtr VQContactManager::removeUserFromBlackList(const std::string& username) {
  return change(username, [](velquo::VQContactManager& core, const std::string& name, velquo::VQError& error) {
    core.removeFromBlackList(name, error);
  });
}

// Calls at most one block: failure for a non-null error, otherwise success; an empty block is
// skipped. A shared_ptr must own the manager, as in VQClient, or shared_from_this throws.
void VQContactManager::runAsync(std::function<VQErrorPtr(VQContactManager&)> operation, SuccessBlock success,
                                FailureBlock failure) {
  // Captured by the lambda to keep the manager alive until the operation ends, even if the client
  // has released it.
  auto self = shared_from_this();
  foundation::DispatchQueue::global()->async(
      [self, operation = std::move(operation), success = std::move(success), failure = std::move(failure)] {
        if (auto error = operation(*self)) {
          if (failure) failure(error);
        } else if (success) {
          success();
        }
      });
}

void VQContactManager::runAsyncRead(std::function<std::optional<Names>(VQContactManager&, VQErrorPtr*)> read,
                                    NamesBlock success, FailureBlock failure) {
  auto self = shared_from_this();
  foundation::DispatchQueue::global()->async(
      [self, read = std::move(read), success = std::move(success), failure = std::move(failure)] {
        VQErrorPtr error;
        auto names = read(*self, &error);
        // The error alone decides the outcome; an unset optional without an error is delivered as
        // an empty list.
        if (error) {
          if (failure) failure(error);
        } else if (success) {
          success(names.value_or(Names()));
        }
      });
}

void VQContactManager::asyncGetContactsFromServer(NamesBlock success, FailureBlock failure) {
  // The contact read returns a plain list, so it is wrapped in an optional to fit runAsyncRead.
  runAsyncRead([](VQContactManager& manager, VQErrorPtr* error) -> std::optional<Names> {
    return manager.getContactsFromServerWithError(error);
  }, std::move(success), std::move(failure));
}

void VQContactManager::asyncGetBlackListFromServer(NamesBlock success, FailureBlock failure) {
  runAsyncRead([](VQContactManager& manager, VQErrorPtr* error) {
    return manager.getBlackListFromServerWithError(error);
  }, std::move(success), std::move(failure));
}

void VQContactManager::asyncAddContact(const std::string& username, const std::string& message, SuccessBlock success,
                                       FailureBlock failure) {
  // Captures copies, since the caller's strings may be gone when the queue runs this. Login and
  // name are checked at that moment, so logging out in between ends in the failure block.
  runAsync([username, message](VQContactManager& manager) { return manager.addContact(username, message); },
           std::move(success), std::move(failure));
}

void VQContactManager::asyncDeleteContact(const std::string& username, SuccessBlock success, FailureBlock failure) {
  runAsync([username](VQContactManager& manager) { return manager.deleteContact(username); }, std::move(success),
           std::move(failure));
}

void VQContactManager::asyncAcceptInvitationForUsername(const std::string& username, SuccessBlock success,
                                                        FailureBlock failure) {
  runAsync([username](VQContactManager& manager) { return manager.acceptInvitationForUsername(username); },
           std::move(success), std::move(failure));
}

void VQContactManager::asyncDeclineInvitationForUsername(const std::string& username, SuccessBlock success,
                                                         FailureBlock failure) {
  runAsync([username](VQContactManager& manager) { return manager.declineInvitationForUsername(username); },
           std::move(success), std::move(failure));
}

void VQContactManager::asyncAddUserToBlackList(const std::string& username, bool relationshipBoth,
                                               SuccessBlock success, FailureBlock failure) {
  runAsync([username, relationshipBoth](
               VQContactManager& manager) { return manager.addUserToBlackList(username, relationshipBoth); },
           std::move(success), std::move(failure));
}

void VQContactManager::asyncRemoveUserFromBlackList(const std::string& username, SuccessBlock success,
                                                    FailureBlock failure) {
  runAsync([username](VQContactManager& manager) { return manager.removeUserFromBlackList(username); },
           std::move(success), std::move(failure));
}

// Changes only the app-side list; the engine registration made in the constructor stays as it is.
void VQContactManager::addDelegate(const std::shared_ptr<VQContactManagerDelegate>& delegate,
                                   std::shared_ptr<foundation::DispatchQueue> queue) {
  contactListener_->addDelegate(delegate, std::move(queue));
}

void VQContactManager::removeDelegate(const VQContactManagerDelegate* delegate) {
  contactListener_->removeDelegate(delegate);
}

}  // namespace vqsdk
