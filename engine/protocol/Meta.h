#pragma once
// Meta: one queue item (a message being sent, or an item read from a queue),
// wrapping one wire pb::Meta. Bodies of each namespace derive from it and
// print their body as the payload. Items built for sending take their id from
// the process-wide MetaIdGenerator.
//
// Thread safety: a node is not shared between threads; nextId() may be
// called from any thread.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/protocol/BaseNode.h"
#include "engine/protocol/JID.h"
#include "engine/protocol/WireHolder.h"

namespace velquo::pb {
class Meta;
enum Meta_NameSpace : int;
}  // namespace velquo::pb

namespace velquo::protocol {

// Ids of uploaded items: the low byte is a prefix 0xF0..0xFF fixed at the
// first draw from the clock's seconds, the bits above count the items drawn,
// starting at 1. Ids never repeat within one generator.
class MetaIdGenerator {
 public:
  // secondsNow: whole seconds since the epoch, read once at the first draw.
  explicit MetaIdGenerator(std::function<int64_t()> secondsNow);

  uint64_t next();

 private:
  std::function<int64_t()> secondsNow_;
  std::mutex mutex_;
  uint64_t counter_ = 1;
  uint16_t prefix_ = 0;
};

class Meta : public BaseNode {
 public:
  Meta(const Meta& other);
  Meta& operator=(const Meta& other);
  ~Meta() override;

  // A received item: owns a copy.
  explicit Meta(const pb::Meta& wire);
  // An item for sending: `ns` must be a member of pb::Meta_NameSpace; the id
  // is `id`, or one drawn from nextId() when that is 0.
  explicit Meta(int ns, uint64_t id = 0);

  uint64_t id() const;
  void setId(uint64_t id);
  JID from() const;
  JID to() const;
  void setTo(const JID& to);
  uint64_t timestamp() const;
  // The namespace, or -1 when absent.
  int ns() const;
  const std::string& payload() const;
  void setPayload(const std::string& payload);
  void clearPayload();

  const pb::Meta& pb() const;
  pb::Meta copyMessage() const;

  std::string toString() const override;
  // The debug text of the body in the payload: the base version parses the
  // payload as the body of the item's namespace; empty for CONFERENCE, other
  // values or a missing namespace or payload.
  virtual std::string payloadText() const;

  // A new id from the process-wide generator (the shared clock's seconds).
  static uint64_t nextId();

 private:
  WireHolder<pb::Meta> pb_;
};

}  // namespace velquo::protocol
