#pragma once
// The users' queues of the local messaging server: items wait here until
// their user has read them page by page with SYNC and confirmed them.
//
// A read with a key confirms every item up to that key. The last page of a
// queue has no key the client could confirm it with, so it counts as
// received when the same connection reads the queue again, or when the
// client closes that connection in order (its side had read what it was
// sent). When the connection ends otherwise (reset, error, the server's own
// close), its items wait for the next read.
//
// Thread safety: none; MsgServer calls it under its lock.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/protocol/WireHolder.h"
#include "tests/peers/msgserver/ServerJournal.h"

namespace velquo::pb {
class CommSyncDL;
class Meta;
}  // namespace velquo::pb

namespace msgserver {

class QueueStore {
 public:
  // Items per SYNC page unless a test sets another size.
  static constexpr int kDefaultPageSize = 20;

  // Keeps every change in the journal too and loads what it holds; null
  // keeps the queues in memory only.
  void setJournal(ServerJournal* journal);

  void push(const std::string& user, velquo::pb::Meta meta);
  // Users whose queue holds items not yet sent to a live connection, with
  // their counts.
  std::map<std::string, uint32_t> nonEmpty() const;
  size_t size(const std::string& user) const;

  // One page of the user's queue for a read on `reader` after `key` (0:
  // from the start). Items up to `key`, and a last page sent earlier to the
  // same reader, count as received and are dropped; the page's last item's
  // sequence becomes next_key unless the page ends the queue, which is_last
  // then marks.
  void page(const std::string& user, uint64_t key, const void* reader,
            velquo::pb::CommSyncDL& answer);
  // The reader's connection ended: in order by the client (`received`) a
  // last page it was sent counts as received; otherwise it waits for the
  // next read.
  void endReader(const void* reader, bool received);

  void setPageSize(int size) { pageSize_ = size < 1 ? 1 : size; }

 private:
  struct Item {
    uint64_t sequence;
    velquo::protocol::WireHolder<velquo::pb::Meta> meta;
  };
  // A last page sent and not yet confirmed.
  struct SentLastPage {
    const void* reader;
    uint64_t lastSequence;
  };

  void drop(const std::string& user, uint64_t upTo);
  // Items of the user's queue after an unconfirmed last page.
  size_t waiting(const std::string& user, const std::deque<Item>& items) const;

  std::map<std::string, std::deque<Item>> queues_;
  std::map<std::string, SentLastPage> sentLastPages_;
  uint64_t nextSequence_ = 1;
  int pageSize_ = kDefaultPageSize;
  ServerJournal* journal_ = nullptr;
};

}  // namespace msgserver
