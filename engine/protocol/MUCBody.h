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
#include "engine/protocol/WireHolder.h"

namespace velquo::pb {
class MUCBody;
class MUCBody_Setting;
enum MUCBody_Setting_Type : int;
class MUCBody_Status;
class Meta;
}  // namespace velquo::pb

namespace velquo::protocol {

class MUCBody : public BaseNode {
 public:
  ~MUCBody() override;

  // Group settings for create and update requests; setters only.
  class Setting {
   public:
    Setting();
    Setting(const Setting& other);
    Setting& operator=(const Setting& other);

    virtual ~Setting();
    void setName(const std::string& name);
    void setDesc(const std::string& desc);
    // Precondition: a member of pb::MUCBody_Setting_Type (0 to 4).
    void setType(int type);
    // A value below 1 is stored as 1.
    void setMaxUsers(int maxUsers);
    void setOwner(const std::string& owner);
    const pb::MUCBody_Setting& pb() const;

   private:
    WireHolder<pb::MUCBody_Setting> pb_;
  };

  // The result of an own request, in events.
  class Status {
   public:
    Status(const Status& other);
    Status& operator=(const Status& other);

    explicit Status(const pb::MUCBody_Status& wire);
    virtual ~Status();
    // error_code, or -1 when absent (which readers take as a failure).
    int errorCode() const;
    const std::string& description() const;

   private:
    WireHolder<pb::MUCBody_Status> pb_;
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
  std::string serialize() const;

  JID mucId() const;
  // The operation, or -1 when absent.
  int operation() const;
  JID from() const;
  const std::vector<JID>& tos() const { return tos_; }
  const std::string& reason() const;
  bool isChatroom() const;
  // Null when the body has no status.
  const Status* status() const { return status_.get(); }

  const pb::MUCBody& pb() const;
  std::string toString() const override;

 private:
  void setRequest(const JID& mucId, int operation, const JID& from, const std::string& reason);
  void addTo(const JID& to);

  WireHolder<pb::MUCBody> pb_;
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
