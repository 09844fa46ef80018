#pragma once
// Group and chat-room (MUC) bodies. A request or event travels as a MUC queue
// item (MUCMeta) whose payload is one serialised MUCBody. Requests are built
// by the per-group sender; events are parsed by the protocol client and handed
// to every MucEventHandler.
//
// Thread safety: nodes are not shared between threads.

#include <memory>
#include <string>
#include <vector>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/JID.h"
#include "engine/protocol/Meta.h"
#include "engine/protocol/generated/mucbody.pb.h"

namespace velquo::protocol {

class MUCBody : public BaseNode {
 public:
  // Group settings for create and update requests; setters only.
  class Setting {
   public:
    virtual ~Setting() = default;
    void setName(const std::string& name) { pb_.set_name(name); }
    void setDesc(const std::string& desc) { pb_.set_desc(desc); }
    // Precondition: a member of pb::MUCBody_Setting_Type (0 to 4).
    void setType(int type);
    // A value below 1 is stored as 1.
    void setMaxUsers(int maxUsers) { pb_.set_max_users(maxUsers < 1 ? 1 : maxUsers); }
    void setOwner(const std::string& owner) { pb_.set_owner(owner); }
    const pb::MUCBody_Setting& pb() const { return pb_; }

   private:
    pb::MUCBody_Setting pb_;
  };

  // The result of an own request, in events.
  class Status {
   public:
    explicit Status(const pb::MUCBody_Status& wire) : pb_(wire) {}
    virtual ~Status() = default;
    // error_code, or -1 when absent (which readers take as a failure).
    int errorCode() const { return pb_.has_error_code() ? pb_.error_code() : -1; }
    const std::string& description() const { return pb_.description(); }

   private:
    pb::MUCBody_Status pb_;
  };

  // An empty body, to be filled by parse().
  MUCBody();
  // A request with a target list (may be null) and a setting (may be null;
  // copied, the caller keeps it). `operation` must be a MUCBody_Operation.
  MUCBody(const JID& mucId, int operation, const JID& from, const std::vector<JID>* tos,
          const std::string& reason, const Setting* setting);
  // A request with one target (may be null).
  MUCBody(const JID& mucId, int operation, const JID& from, const JID* to,
          const std::string& reason);

  // Replaces the content with the parsed bytes; false when they do not form a
  // complete body (nothing else is built then).
  bool parse(const std::string& bytes);
  std::string serialize() const { return pb_.SerializeAsString(); }

  JID mucId() const { return JID(pb_.muc_id()); }
  // The operation, or -1 when absent.
  int operation() const { return pb_.has_operation() ? pb_.operation() : -1; }
  JID from() const { return JID(pb_.from()); }
  const std::vector<JID>& tos() const { return tos_; }
  const std::string& reason() const { return pb_.reason(); }
  bool isChatroom() const { return pb_.is_chatroom(); }
  // Null when the body has no status.
  const Status* status() const { return status_.get(); }

  const pb::MUCBody& pb() const { return pb_; }
  std::string toString() const override;

 private:
  void setRequest(const JID& mucId, int operation, const JID& from, const std::string& reason);
  void addTo(const JID& to);

  pb::MUCBody pb_;
  std::vector<JID> tos_;
  std::unique_ptr<Status> status_;
};

// A MUC queue item with at most one body.
class MUCMeta : public Meta {
 public:
  // A received item: a MUC item gets the body parsed from its payload, or none.
  explicit MUCMeta(const pb::Meta& wire);
  // An item for sending to `to` with a new id; the body's bytes become the payload.
  MUCMeta(const JID& to, std::unique_ptr<MUCBody> body);

  MUCBody* body() const { return body_.get(); }
  std::string payloadText() const override;

 private:
  std::unique_ptr<MUCBody> body_;
};

// Receivers of MUC events (the group and chat-room managers). Called on the
// protocol client's receive thread; implementations copy what they need.
class MucEventHandler {
 public:
  virtual ~MucEventHandler() = default;
  virtual void handleMucEvent(const MUCBody& body) = 0;
};

}  // namespace velquo::protocol
