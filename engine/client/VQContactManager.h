#pragma once
// vqsdk::VQContactManager: the app's door to its contacts and black list. A
// thin layer over the engine contact manager: reads of the lists in memory,
// in the store and on the server; roster changes (invite, delete, accept,
// decline, block, unblock) that block until the server answered; and the
// contact delegates, told through the contact listener adapter.
//
// Checks before the engine is called: logged in (201 "User not login"),
// then a user name that is not empty after trimming (101 "User name is
// illegal."). Engine failures keep their code and description.
//
// Thread safety: every member may be called from any thread; blocking forms
// wait up to the engine's roster wait. Async twins run the blocking form on
// the global queue and call their block there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/client/VQContactManagerListener.h"
#include "engine/client/VQError.h"
#include "engine/client/VQManager.h"

namespace velquo {
class VQContactManager;
}

namespace vqsdk {

class VQContactManager : public VQManager, public std::enable_shared_from_this<VQContactManager> {
 public:
  using Names = std::vector<std::string>;
  using SuccessBlock = std::function<void()>;
  using NamesBlock = std::function<void(Names)>;
  using FailureBlock = std::function<void(VQErrorPtr)>;

  // Registers the adapter with the engine contact manager (when given).
  VQContactManager(velquo::VQChatClient* client, std::shared_ptr<VQReachability> reachability,
                   std::shared_ptr<velquo::VQContactManager> core);
  ~VQContactManager() override;

  // Local reads; nothing when not logged in.
  std::optional<Names> getContacts();
  std::optional<Names> getContactsFromDB();
  std::optional<Names> getBlackList();
  std::optional<Names> getBlackListFromDB();

  // An empty list also on failure (with the error set).
  Names getContactsFromServerWithError(VQErrorPtr* error = nullptr);
  // Nothing on failure (with the error set).
  std::optional<Names> getBlackListFromServerWithError(VQErrorPtr* error = nullptr);

  // A null or empty message sends an empty reason.
  VQErrorPtr addContact(const std::string& username, const std::string& message);
  VQErrorPtr deleteContact(const std::string& username);
  VQErrorPtr acceptInvitationForUsername(const std::string& username);
  VQErrorPtr declineInvitationForUsername(const std::string& username);
  VQErrorPtr addUserToBlackList(const std::string& username, bool relationshipBoth);
  VQErrorPtr removeUserFromBlackList(const std::string& username);

  void asyncGetContactsFromServer(NamesBlock success, FailureBlock failure);
  void asyncGetBlackListFromServer(NamesBlock success, FailureBlock failure);
  void asyncAddContact(const std::string& username, const std::string& message, SuccessBlock success,
                       FailureBlock failure);
  void asyncDeleteContact(const std::string& username, SuccessBlock success, FailureBlock failure);
  void asyncAcceptInvitationForUsername(const std::string& username, SuccessBlock success, FailureBlock failure);
  void asyncDeclineInvitationForUsername(const std::string& username, SuccessBlock success, FailureBlock failure);
  void asyncAddUserToBlackList(const std::string& username, bool relationshipBoth, SuccessBlock success,
                               FailureBlock failure);
  void asyncRemoveUserFromBlackList(const std::string& username, SuccessBlock success, FailureBlock failure);

  // Held weakly; a null queue means the main queue.
  void addDelegate(const std::shared_ptr<VQContactManagerDelegate>& delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue = nullptr);
  void removeDelegate(const VQContactManagerDelegate* delegate);
  VQMulticastDelegate<VQContactManagerDelegate>& delegates() { return contactListener_->delegates(); }
  // Unregisters the adapter from the engine; the client calls it before it
  // lets the engine go.
  void removeContactListener();

 private:
  using Change = std::function<void(velquo::VQContactManager&, const std::string&, velquo::VQError&)>;
  using Read = std::function<Names(velquo::VQContactManager&, velquo::VQError&)>;
  std::optional<Names> localRead(const Read& read);
  // The checks, then the change with the trimmed name.
  VQErrorPtr change(const std::string& username, const Change& change);
  void runAsync(std::function<VQErrorPtr(VQContactManager&)> operation, SuccessBlock success, FailureBlock failure);
  void runAsyncRead(std::function<std::optional<Names>(VQContactManager&, VQErrorPtr*)> read, NamesBlock success,
                    FailureBlock failure);

  std::shared_ptr<velquo::VQContactManager> core_;
  std::unique_ptr<VQContactManagerListener> contactListener_;
  bool listening_ = false;
};

}  // namespace vqsdk
