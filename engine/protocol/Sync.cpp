/*
 * Implements the request and answer nodes for queue reads, uploads, unread lists and notices, each
 * around one wire message. Request nodes are filled on construction and turned into bytes by
 * serialize(). Answer nodes parse their payload on construction, and the two that can carry a
 * status then copy it into a node of its own. Accessors read the wire message directly, and the
 * toString() methods wrap nested parts in temporary nodes to get their text.
 */
#include "engine/protocol/Sync.h"

#include "engine/protocol/Check.h"
#include "engine/protocol/generated/jid.pb.h"
#include "engine/protocol/generated/msync.pb.h"

namespace velquo::protocol {

// Copies the item's wire message, so later changes to `meta` do not reach this upload.
SyncUL::SyncUL(const Meta& meta) { *pb_->mutable_meta() = meta.pb(); }

SyncUL::SyncUL(const JID& queue, uint64_t key) {
  *pb_->mutable_queue() = queue.pb();
  // An unset key marks the first page, so 0 is not written. For later pages the key is sent as
  // given, for example 42 as 42.
  if (key != 0) pb_->set_key(key);
}

std::string SyncUL::toString() const {
  beginObject();
  if (pb_->has_meta()) textField("meta", Meta(pb_->meta()).toString());
  if (pb_->has_key()) unsignedField("key", pb_->key());
  if (pb_->has_queue()) textField("queue", JID(pb_->queue()).toString());
  endObject();
  return BaseNode::toString();
}

SyncUL::SyncUL(const SyncUL& other) = default;
SyncUL& SyncUL::operator=(const SyncUL& other) = default;
SyncUL::~SyncUL() = default;
std::string SyncUL::serialize() const { return pb_->SerializeAsString(); }
const pb::CommSyncUL& SyncUL::pb() const { return *pb_; }

SyncDL::SyncDL(const std::string& payload) {
  pb_->ParseFromString(payload);
  // The status can be copied only after the parse. status_ stays null when the answer has none,
  // which callers treat as success.
  if (pb_->has_status()) status_ = std::make_unique<Status>(pb_->status());
}

const pb::Meta& SyncDL::metaAt(int index) const {
  // Checked here because the generated accessor is not guaranteed to check its index. With three
  // items the valid indexes are 0 to 2; with none, every index fails.
  VQ_CHECK(index >= 0 && index < pb_->metas_size());
  return pb_->metas(index);
}

std::string SyncDL::toString() const {
  beginObject();
  if (status_) textField("status", status_->toString());
  if (pb_->has_meta_id()) unsignedField("meta_id", pb_->meta_id());
  if (pb_->has_server_id()) unsignedField("server_id", pb_->server_id());
  if (pb_->metas_size() > 0) {
    key("metas");
    beginList();
    // Each wire item is wrapped in a temporary Meta so that its text has the same form as that of
    // a single item in SyncUL.
    for (const pb::Meta& meta : pb_->metas()) textValue(Meta(meta).toString());
    endList();
  }
  if (pb_->has_next_key()) unsignedField("next_key", pb_->next_key());
  if (pb_->has_queue()) textField("queue", JID(pb_->queue()).toString());
  // The text tells an absent flag from a false one, while isLast() returns false for both.
  if (pb_->has_is_last()) {
    key("is_last");
    boolValue(pb_->is_last());
  }
  if (pb_->has_timestamp()) unsignedField("timestamp", pb_->timestamp());
  endObject();
  return BaseNode::toString();
}

SyncDL::~SyncDL() = default;
uint64_t SyncDL::metaId() const { return pb_->meta_id(); }
uint64_t SyncDL::serverId() const { return pb_->server_id(); }
uint64_t SyncDL::nextKey() const { return pb_->next_key(); }
bool SyncDL::isLast() const { return pb_->is_last(); }
// When the answer has no queue, this refers to the shared default instance of the wire type, so
// the reference is still valid but the JID is empty.
const pb::JID& SyncDL::queue() const { return pb_->queue(); }
int SyncDL::metasCount() const { return pb_->metas_size(); }
uint64_t SyncDL::timestamp() const { return pb_->timestamp(); }
const pb::CommSyncDL& SyncDL::pb() const { return *pb_; }

std::string UnreadUL::toString() const {
  // No method of this node sets a field of the request, so there is nothing to write between the
  // braces.
  beginObject();
  endObject();
  return BaseNode::toString();
}

UnreadUL::UnreadUL() = default;
UnreadUL::UnreadUL(const UnreadUL& other) = default;
UnreadUL& UnreadUL::operator=(const UnreadUL& other) = default;
UnreadUL::~UnreadUL() = default;
std::string UnreadUL::serialize() const { return pb_->SerializeAsString(); }

UnreadDL::UnreadDL(const std::string& payload) {
  pb_->ParseFromString(payload);
  // As in SyncDL, the status is copied out once the payload is parsed, and a null status_ means
  // that none was sent.
  if (pb_->has_status()) status_ = std::make_unique<Status>(pb_->status());
}

const pb::MetaQueue& UnreadDL::unreadAt(int index) const {
  // The same index rule as in metaAt(): an empty unread list has no valid index, so callers go by
  // unreadCount().
  VQ_CHECK(index >= 0 && index < pb_->unread_size());
  return pb_->unread(index);
}

std::string UnreadDL::toString() const {
  beginObject();
  if (status_) textField("status", status_->toString());
  if (pb_->unread_size() > 0) {
    key("unread");
    beginList();
    for (const pb::MetaQueue& entry : pb_->unread()) {
      // Entries are written straight from the wire message, which also shows `n`; the MetaQueue
      // node exposes only the queue.
      beginObject();
      if (entry.has_n()) unsignedField("n", entry.n());
      if (entry.has_queue()) textField("queue", JID(entry.queue()).toString());
      endObject();
    }
    endList();
  }
  if (pb_->has_timestamp()) unsignedField("timestamp", pb_->timestamp());
  endObject();
  return BaseNode::toString();
}

UnreadDL::~UnreadDL() = default;
int UnreadDL::unreadCount() const { return pb_->unread_size(); }
uint64_t UnreadDL::timestamp() const { return pb_->timestamp(); }
const pb::CommUnreadDL& UnreadDL::pb() const { return *pb_; }

// The parse result is not reported; a payload without a readable queue shows up as an empty JID
// from queue().
Notice::Notice(const std::string& payload) { pb_->ParseFromString(payload); }

std::string Notice::toString() const {
  beginObject();
  if (pb_->has_queue()) textField("queue", JID(pb_->queue()).toString());
  endObject();
  return BaseNode::toString();
}

Notice::Notice(const Notice& other) = default;
Notice& Notice::operator=(const Notice& other) = default;
Notice::~Notice() = default;
// Builds a new JID on each call, whereas SyncDL::queue() returns a reference into its node.
JID Notice::queue() const { return JID(pb_->queue()); }

// Works on its own copy of the entry, so it does not depend on the lifetime of the UnreadDL that
// the entry came from.
MetaQueue::MetaQueue(const pb::MetaQueue& wire) : pb_(wire) {}
MetaQueue::MetaQueue(const MetaQueue& other) = default;
MetaQueue& MetaQueue::operator=(const MetaQueue& other) = default;
MetaQueue::~MetaQueue() = default;
JID MetaQueue::queue() const { return JID(pb_->queue()); }

}  // namespace velquo::protocol
