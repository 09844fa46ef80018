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
#include "engine/protocol/WireHolder.h"

namespace velquo::pb {
class CommNotice;
class CommSyncDL;
class CommSyncUL;
class CommUnreadDL;
class CommUnreadUL;
class JID;
class Meta;
class MetaQueue;
}  // namespace velquo::pb

namespace velquo::protocol {

class SyncUL : public BaseNode {
 public:
  SyncUL(const SyncUL& other);
  SyncUL& operator=(const SyncUL& other);
  ~SyncUL() override;

  // An upload of one queue item.
  explicit SyncUL(const Meta& meta);
  // A read of `queue`; key 0 (the first page) leaves the key unset.
  SyncUL(const JID& queue, uint64_t key);

  std::string serialize() const;
  const pb::CommSyncUL& pb() const;
  std::string toString() const override;

 private:
  WireHolder<pb::CommSyncUL> pb_;
};

class SyncDL : public BaseNode {
 public:
  ~SyncDL() override;

  explicit SyncDL(const std::string& payload);

  const Status* status() const { return status_.get(); }
  uint64_t metaId() const;
  uint64_t serverId() const;
  uint64_t nextKey() const;
  bool isLast() const;
  const pb::JID& queue() const;
  int metasCount() const;
  // Precondition: 0 <= index < metasCount(); the program stops otherwise.
  const pb::Meta& metaAt(int index) const;
  uint64_t timestamp() const;

  const pb::CommSyncDL& pb() const;
  std::string toString() const override;

 private:
  WireHolder<pb::CommSyncDL> pb_;
  std::unique_ptr<Status> status_;
};

class UnreadUL : public BaseNode {
 public:
  UnreadUL(const UnreadUL& other);
  UnreadUL& operator=(const UnreadUL& other);
  ~UnreadUL() override;

  UnreadUL();
  std::string serialize() const;
  std::string toString() const override;

 private:
  WireHolder<pb::CommUnreadUL> pb_;
};

class UnreadDL : public BaseNode {
 public:
  ~UnreadDL() override;

  explicit UnreadDL(const std::string& payload);

  const Status* status() const { return status_.get(); }
  int unreadCount() const;
  // Precondition: 0 <= index < unreadCount(); the program stops otherwise.
  const pb::MetaQueue& unreadAt(int index) const;
  uint64_t timestamp() const;

  const pb::CommUnreadDL& pb() const;
  std::string toString() const override;

 private:
  WireHolder<pb::CommUnreadDL> pb_;
  std::unique_ptr<Status> status_;
};

class Notice : public BaseNode {
 public:
  Notice(const Notice& other);
  Notice& operator=(const Notice& other);
  ~Notice() override;

  explicit Notice(const std::string& payload);

  // The queue that has new items (an empty JID when absent).
  JID queue() const;
  std::string toString() const override;

 private:
  WireHolder<pb::CommNotice> pb_;
};

// One entry of the unread list.
class MetaQueue {
 public:
  MetaQueue(const MetaQueue& other);
  MetaQueue& operator=(const MetaQueue& other);

  explicit MetaQueue(const pb::MetaQueue& wire);
  virtual ~MetaQueue();

  JID queue() const;

 private:
  WireHolder<pb::MetaQueue> pb_;
};

}  // namespace velquo::protocol
