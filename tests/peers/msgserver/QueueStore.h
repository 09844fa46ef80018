#pragma once
// The users' queues of the local messaging server: items wait here until
// their user reads them page by page with SYNC.
//
// Thread safety: none; MsgServer calls it under its lock.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/protocol/generated/msync.pb.h"

namespace msgserver {

class QueueStore {
 public:
  // Items per SYNC page unless a test sets another size.
  static constexpr int kDefaultPageSize = 20;

  void push(const std::string& user, velquo::pb::Meta meta);
  // Users whose queue holds items, with their counts.
  std::map<std::string, uint32_t> nonEmpty() const;
  size_t size(const std::string& user) const;

  // One page of the user's queue after `key` (0: from the start). Items up
  // to `key` count as received and are dropped; the page's last item's
  // sequence becomes next_key unless the page ends the queue, which then
  // is_last marks (and whose items are dropped as delivered).
  void page(const std::string& user, uint64_t key, velquo::pb::CommSyncDL& answer);

  void setPageSize(int size) { pageSize_ = size < 1 ? 1 : size; }

 private:
  struct Item {
    uint64_t sequence;
    velquo::pb::Meta meta;
  };
  std::map<std::string, std::deque<Item>> queues_;
  uint64_t nextSequence_ = 1;
  int pageSize_ = kDefaultPageSize;
};

}  // namespace msgserver
