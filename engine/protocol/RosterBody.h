#pragma once
// Contact (roster) bodies. A request or event travels as a ROSTER queue item
// (RosterMeta) addressed to the server's chat domain, whose payload is one
// serialised RosterBody. Received events reach every RosterEventHandler.
//
// Thread safety: nodes are not shared between threads.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/JID.h"
#include "engine/protocol/Meta.h"
#include "engine/protocol/WireHolder.h"
#include "engine/runtime/VQChatConfigs.h"

namespace velquo::pb {
class Meta;
class RosterBody;
enum RosterBody_Operation : int;
class RosterBody_Status;
}  // namespace velquo::pb

namespace velquo::protocol {

// The engine's built-in chat domain: roster requests go to the server there.
inline constexpr std::string_view kDefaultChatDomain = velquo::kDefaultChatDomain;

// The roster operations; -1 stands for an absent operation.
using RosterOperation = pb::RosterBody_Operation;

class RosterBody : public BaseNode {
 public:
  ~RosterBody() override;

  // The result of an own request, in server events.
  class Status {
   public:
    Status(const Status& other);
    Status& operator=(const Status& other);

    explicit Status(const pb::RosterBody_Status& wire);
    virtual ~Status();
    // error_code, or -1 when absent.
    int errorCode() const;
    const std::string& description() const;

   private:
    WireHolder<pb::RosterBody_Status> pb_;
  };

  RosterBody();

  // Replaces the content with the parsed bytes; false when they do not form a
  // complete body.
  bool parse(const std::string& bytes);
  std::string serialize() const;

  // The operation, or -1 when absent.
  int operation() const;
  JID from() const;
  const std::string& reason() const;
  const std::string& rosterVersion() const;
  const std::vector<JID>& tos() const { return tos_; }
  // Null when the body has no status.
  const Status* status() const { return status_.get(); }

  // Precondition: a member of pb::RosterBody_Operation (0 to 9).
  void setOperation(int operation);
  // Present on the wire afterwards, also for "" and false.
  void setReason(const std::string& reason);
  void setBiDirection(bool biDirection);
  void addTo(const JID& to);

  const pb::RosterBody& pb() const;
  std::string toString() const override;

 private:
  WireHolder<pb::RosterBody> pb_;
  std::vector<JID> tos_;
  std::unique_ptr<Status> status_;
};

// A ROSTER queue item with at most one body, addressed to the built-in chat
// domain.
class RosterMeta : public Meta {
 public:
  // A received item: a ROSTER item gets the body parsed from its payload, or none.
  explicit RosterMeta(const pb::Meta& wire);
  // A request about `tos` with a new id; the targets are added to the body and
  // the body's bytes become the payload.
  RosterMeta(const std::vector<JID>& tos, std::unique_ptr<RosterBody> body);

  RosterBody* body() const { return body_.get(); }
  const JID& receiver() const { return receiver_; }
  std::string payloadText() const override;

 private:
  static JID serverJid();

  std::unique_ptr<RosterBody> body_;
  JID receiver_ = serverJid();
};

// Receivers of roster events (the contact manager). Called on the protocol
// client's receive thread; implementations copy the arguments and move on.
class RosterEventHandler {
 public:
  virtual ~RosterEventHandler() = default;
  virtual void handleRosterEvent(RosterOperation operation, const JID& from, std::string reason,
                                 std::string rosterVersion) = 0;
};

}  // namespace velquo::protocol
