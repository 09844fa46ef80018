#pragma once
// MUC: the protocol-side handle of one group or chat room. Its owner (the
// group's private state) sends every request on the group or room through
// it; the MUC files itself for the server's acknowledgement of each request
// and turns acknowledgements and the user's own events into calls on the
// owner's MUCOperationHandler. It also records whether the user has joined.
//
// Thread safety: senders run on the owner's thread; handleOperationAck and
// handleEvent run on the client's receive thread with the client's
// pending-ack or MUC map lock held. The destructor takes those locks in
// turn, so it waits for a call that is running. The owner clears the
// handler before it destroys the MUC.

#include <atomic>
#include <string>
#include <vector>

#include "engine/protocol/ChatClientHandlers.h"
#include "engine/protocol/JID.h"
#include "engine/protocol/MUCBody.h"

namespace velquo::protocol {

class ChatClient;
class MUC;
class SyncDL;

class MUCOperationHandler {
 public:
  virtual ~MUCOperationHandler() = default;
  // Non-zero when the owner took the event as the answer to its request.
  virtual int onOperationEvent(MUC* muc, int operation, bool success, const MUCBody& body) = 0;
  virtual void onOperationAck(MUC* muc, int operation, bool success, const SyncDL& ack) = 0;
};

class MUC : public SyncTrackHandler {
 public:
  // A null client sends nothing and registers nowhere.
  MUC(ChatClient* client, const JID& mucJid, const JID& receiver, MUCOperationHandler* handler);
  MUC(const MUC&) = delete;
  MUC& operator=(const MUC&) = delete;
  ~MUC() override;

  void clearOperationHandler() { handler_.store(nullptr); }
  bool joined() const { return joined_.load(); }
  const JID& jid() const { return mucJid_; }

  void create(const JID& from, const MUCBody::Setting* setting, const std::vector<JID>* members,
              const std::string& reason);
  void destroy(const JID& from);
  void join(const JID& from);
  void leave(const JID& from);
  void apply(const JID& from, const JID& to, const std::string& reason);
  void applyAccept(const JID& from, const JID& to);
  void applyDecline(const JID& from, const JID& to, const std::string& reason);
  void invite(const JID& from, const std::vector<JID>* members, const std::string& reason);
  void inviteAccept(const JID& from, const JID& to);
  void inviteDecline(const JID& from, const JID& to, const std::string& reason);
  void kick(const JID& from, const std::vector<JID>* members);
  void ban(const JID& from, const std::vector<JID>* members);
  void allow(const JID& from, const std::vector<JID>* members);
  void update(const JID& from, const MUCBody::Setting* setting);
  void block(const JID& from);
  void unblock(const JID& from);

  // SyncTrackHandler: the acknowledgement of a request of this MUC.
  void handleOperationAck(const SyncDL& ack, int value) override;
  // An event acted by the user for this MUC; non-zero when consumed.
  int handleEvent(const MUCBody& body);

 private:
  void send(std::unique_ptr<MUCBody> body, int operation);
  void sendList(const JID& from, int operation, const std::vector<JID>* members,
                const std::string& reason, const MUCBody::Setting* setting);
  void sendOne(const JID& from, int operation, const JID* to, const std::string& reason);

  ChatClient* client_;
  JID mucJid_;
  JID receiver_;
  std::atomic<MUCOperationHandler*> handler_;
  std::atomic<bool> joined_{false};
};

}  // namespace velquo::protocol
