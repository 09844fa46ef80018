#pragma once
// Nodes of the SYNC, UNREAD and NOTICE commands. The client builds SyncUL
// (an upload or a queue read) and UnreadUL (the unread request, also the
// heartbeat); the frame parser builds SyncDL, UnreadDL and Notice from the
// payload of a received frame and hands them to the protocol client. Answer
// nodes keep whatever parsed before a failure; absent fields read as 0,
// false, -1 or empty.
//
// Thread safety: nodes are not shared between threads. References returned
// into a node are valid while the node lives.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/JID.h"
#include "engine/protocol/Meta.h"
#include "engine/protocol/Status.h"
#include "engine/protocol/generated/msync.pb.h"

namespace velquo::protocol {

class SyncUL : public BaseNode {
 public:
  // An upload of one queue item.
  explicit SyncUL(const Meta& meta);
  // A read of `queue`; key 0 (the first page) leaves the key unset.
  SyncUL(const JID& queue, uint64_t key);

  std::string serialize() const { return pb_.SerializeAsString(); }
  const pb::CommSyncUL& pb() const { return pb_; }
  std::string toString() const override;

 private:
  pb::CommSyncUL pb_;
};

class SyncDL : public BaseNode {
 public:
  explicit SyncDL(const std::string& payload);

  const Status* status() const { return status_.get(); }
  uint64_t metaId() const { return pb_.meta_id(); }
  uint64_t serverId() const { return pb_.server_id(); }
  uint64_t nextKey() const { return pb_.next_key(); }
  bool isLast() const { return pb_.is_last(); }
  const pb::JID& queue() const { return pb_.queue(); }
  int metasCount() const { return pb_.metas_size(); }
  // Precondition: 0 <= index < metasCount(); the program stops otherwise.
  const pb::Meta& metaAt(int index) const;
  uint64_t timestamp() const { return pb_.timestamp(); }

  const pb::CommSyncDL& pb() const { return pb_; }
  std::string toString() const override;

 private:
  pb::CommSyncDL pb_;
  std::unique_ptr<Status> status_;
};

class UnreadUL : public BaseNode {
 public:
  UnreadUL() = default;
  std::string serialize() const { return pb_.SerializeAsString(); }
  std::string toString() const override;

 private:
  pb::CommUnreadUL pb_;
};

class UnreadDL : public BaseNode {
 public:
  explicit UnreadDL(const std::string& payload);

  const Status* status() const { return status_.get(); }
  int unreadCount() const { return pb_.unread_size(); }
  // Precondition: 0 <= index < unreadCount(); the program stops otherwise.
  const pb::MetaQueue& unreadAt(int index) const;
  uint64_t timestamp() const { return pb_.timestamp(); }

  const pb::CommUnreadDL& pb() const { return pb_; }
  std::string toString() const override;

 private:
  pb::CommUnreadDL pb_;
  std::unique_ptr<Status> status_;
};

class Notice : public BaseNode {
 public:
  explicit Notice(const std::string& payload);

  // The queue that has new items (an empty JID when absent).
  JID queue() const { return JID(pb_.queue()); }
  std::string toString() const override;

 private:
  pb::CommNotice pb_;
};

// One entry of the unread list.
class MetaQueue {
 public:
  explicit MetaQueue(const pb::MetaQueue& wire) : pb_(wire) {}
  virtual ~MetaQueue() = default;

  JID queue() const { return JID(pb_.queue()); }

 private:
  pb::MetaQueue pb_;
};

}  // namespace velquo::protocol
