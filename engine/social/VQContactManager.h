#pragma once
// VQContactManager: the logged-in user's contacts (roster) and black list,
// in memory and in the engine store. Fetches both lists from the REST
// service, sends the roster requests (invite, delete, accept, decline,
// block, unblock) and blocks until each is answered, and turns the roster
// events the server pushes into store updates and listener calls.
//
// Each request waits on a wait of its own, registered before the request
// leaves: a refusal in the server's acknowledgement ends it with an error at
// once; otherwise an invitation or a decline ends with the acknowledgement,
// the other requests with the server's events naming each of their users
// (so the lists are up to date when the call returns); 301 after the roster
// wait; logout ends a waiting request with 201.
//
// Threads: requests and REST reads block their caller; roster events are
// copied on the receive thread and handled, with the listener calls, on the
// session's callback thread, one after another in arrival order.
//
// Thread safety: every operation may be called from any thread.

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/protocol/RosterBody.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQError.h"
#include "engine/runtime/VQManagerBase.h"
#include "engine/runtime/VQSTL.h"
#include "engine/runtime/VQSemaphoreTracker.h"
#include "engine/social/VQContactListener.h"
#include "engine/social/VQSocialSession.h"
#include "engine/store/VQDatabase.h"

namespace velquo {

class VQContactManager : public VQManagerBase,
                         public protocol::RosterEventHandler,
                         public protocol::SyncTrackHandler {
 public:
  using NameList = std::vector<std::string>;

  VQContactManager(std::shared_ptr<VQSocialSession> session,
                   std::shared_ptr<VQConfigManager> configManager, std::shared_ptr<VQDatabase> database,
                   VQRemoveConversation removeConversation);
  ~VQContactManager() override;
  VQContactManager(const VQContactManager&) = delete;
  VQContactManager& operator=(const VQContactManager&) = delete;

  void registerContactListener(VQContactListener* listener);
  void removeContactListener(VQContactListener* listener);

  NameList allContacts(VQError& error);
  NameList getContactsFromDB(VQError& error);
  NameList getContactsFromServer(VQError& error);
  void inviteContact(const std::string& userName, const std::string& reason, VQError& error);
  void deleteContact(const std::string& userName, VQError& error);
  void acceptInvitation(const std::string& userName, VQError& error);
  void declineInvitation(const std::string& userName, VQError& error);
  NameList blacklist(VQError& error);
  NameList getBlackListFromDB(VQError& error);
  NameList getBlackListFromServer(VQError& error);
  void saveBlackList(const NameList& userNames, VQError& error);
  void addToBlackList(const std::string& userName, bool bothDirections, VQError& error);
  void removeFromBlackList(const std::string& userName, VQError& error);

  // --- VQManagerBase: logout empties the lists and ends waiting requests ---
  void onDestroy() override;

  // --- protocol::RosterEventHandler (receive thread) ---
  void handleRosterEvent(protocol::RosterOperation operation, const protocol::JID& from,
                         std::string reason, std::string rosterVersion) override;
  // --- protocol::SyncTrackHandler (receive thread) ---
  void handleOperationAck(const protocol::SyncDL& ack, int value) override;

 private:
  struct Pending {
    int operation;
    std::string waitName;
    std::set<std::string> awaiting;  // users whose event still has to come
  };

  bool loggedIn(VQError& error) const;
  bool connected(VQError& error) const;
  void request(protocol::RosterOperation operation, const NameList& userNames,
               const std::string& reason, bool biDirection, VQError& error);
  void doHandleRosterEvent(int operation, const std::string& name, const std::string& reason,
                           const std::string& version);
  // The event of `operation` for `name` answers the requests naming it.
  void answerEvent(int operation, const std::string& name);
  void autoAcceptInvitation(const std::string& name);
  NameList fetchNames(const std::string& path, const char* logTag, bool roster, VQError& error,
                      std::string* version);
  static NameList copy(const VQVector<std::string>& list);
  static void replace(VQVector<std::string>& list, const NameList& names);
  static void removeAll(VQVector<std::string>& list, const std::string& name);

  std::shared_ptr<VQSocialSession> session_;
  std::shared_ptr<VQConfigManager> configManager_;
  std::shared_ptr<VQDatabase> database_;
  VQRemoveConversation removeConversation_;
  VQVector<std::string> contacts_;
  VQVector<std::string> blacklist_;
  ContactListenerHandler listeners_;
  std::shared_ptr<VQSemaphoreTracker> tracker_ = std::make_shared<VQSemaphoreTracker>();
  VQMap<int, Pending> pending_;
  std::atomic<int> nextTrack_{0};
};

}  // namespace velquo
