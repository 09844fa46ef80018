#pragma once
// VQGroupRequests: the request channel of one group (kind 0) or chat room
// (kind 1), kept as the extension of its private state (VQGroupPrivate,
// engine/store). Every membership and administration request leaves through
// the channel's protocol MUC object as one blocking exchange: the request's
// wait ("muc_" + id + "_" + operation) is registered before the body is
// sent, and the call returns the code that the server's acknowledgement or
// result brings (0 success), 301 when nothing came within the MUC wait, 302
// when another request of the same group is still waiting, or the cause
// handed to cancelWaits/releaseMUC. On success the change is applied to the
// private state's fields. The channel also reads a group's or room's
// details (subject, owner, members, setting) and a group's ban list from the
// REST service.
//
// Without an attached MUC object every request returns 0 and sends nothing.
//
// Thread safety: requests and REST reads block their caller and may run on
// any thread; the answer handlers run on the protocol client's receive
// thread and take no lock. Requests are sent under the channel's own lock,
// never under the private state's lock.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/protocol/ChatClient.h"
#include "engine/protocol/MUC.h"
#include "engine/runtime/VQConfigManager.h"
#include "engine/runtime/VQSemaphoreTracker.h"
#include "engine/social/VQGroupPrivateListener.h"
#include "engine/store/VQGroup.h"

namespace velquo {

class VQGroupRequests : public VQGroupPrivateExtension, public protocol::MUCOperationHandler {
 public:
  // The channel of a private state, made on first use.
  static VQGroupRequests& of(VQGroupPrivate& data);

  explicit VQGroupRequests(VQGroupPrivate& data);
  ~VQGroupRequests() override;
  VQGroupRequests(const VQGroupRequests&) = delete;
  VQGroupRequests& operator=(const VQGroupRequests&) = delete;

  // Binds the channel to the client; a MUC object already on the same
  // client is kept.
  void attachMUC(protocol::ChatClient* client, const std::string& ownName,
                 const std::string& chatDomain, const protocol::JID& mucJid,
                 VQGroupPrivateListener* listener);
  // Drops the MUC object; every waiting request returns `cause`.
  void releaseMUC(int cause);
  // Every waiting request returns `cause`.
  void cancelWaits(int cause);
  bool hasMUC() const;
  // True while a request of this group waits for its answer.
  bool busy() const;

  // --- requests (codes of the engine error table) ---
  int create(const std::string& subject, const std::string& description,
             const VQGroupSetting& setting, const VQNameList& invitees, const std::string& reason);
  int destroy();
  int join();
  int leave();
  int apply(const std::string& reason);
  int acceptApplication(const std::string& applicant);
  int declineApplication(const std::string& applicant, const std::string& reason);
  int invite(const VQNameList& users, const std::string& reason);
  int acceptInvitation(const std::string& inviter);
  int declineInvitation(const std::string& inviter, const std::string& reason);
  int kick(const VQNameList& users);
  int ban(const VQNameList& users);
  int allow(const VQNameList& users);
  int changeSubject(const std::string& subject);
  int changeDescription(const std::string& description);
  int block();
  int unblock();

  // --- REST reads ---
  int fetchSpecification(VQConfigManager& config, bool includeMembers);
  int fetchBans(VQConfigManager& config);
  // True when the object names this group or room and was taken over.
  bool parseSpecification(const rapidjson::Value& object);
  static std::unique_ptr<VQGroupSetting> parseGroupSetting(const rapidjson::Value& object);

  // --- protocol::MUCOperationHandler (receive thread) ---
  int onOperationEvent(protocol::MUC* muc, int operation, bool success,
                       const protocol::MUCBody& body) override;
  void onOperationAck(protocol::MUC* muc, int operation, bool success,
                      const protocol::SyncDL& ack) override;

  VQGroupPrivateListener* listener() const { return listener_.load(); }

 private:
  using Sender = std::function<void(protocol::MUC& muc, const protocol::JID& from)>;

  // Registers the wait, sends under the lock, waits; the request's code.
  int run(int operation, const Sender& send);
  std::string requestId(int operation) const;
  int notFoundCode() const;
  // Drops the MUC object without touching the waits (none is left).
  void detachMUC();
  static std::vector<protocol::JID> jids(const VQNameList& names);

  VQGroupPrivate& data_;
  // Guards the MUC object and the fields below it while a request is sent.
  // Not the private state's lock: the store takes that one under its own,
  // and the protocol client's acknowledgement path reaches the store.
  mutable std::recursive_mutex channelLock_;
  const std::shared_ptr<VQSemaphoreTracker> tracker_ = std::make_shared<VQSemaphoreTracker>();
  std::unique_ptr<protocol::MUC> muc_;
  // The MUC object, for the answer handlers' identity test without the lock.
  std::atomic<protocol::MUC*> current_{nullptr};
  protocol::ChatClient* client_ = nullptr;
  std::string chatDomain_;
  std::string ownName_;
  std::atomic<VQGroupPrivateListener*> listener_{nullptr};
};

}  // namespace velquo
