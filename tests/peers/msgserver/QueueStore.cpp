/*
 * Keeps each user's waiting items in rising sequence order and hands them out in pages. Sending
 * does not remove items: page drops them when a later request shows they arrived, by its key or,
 * after a last page, by the same reader asking again. endReader settles the last pages of a reader
 * that goes away. With a journal set, additions and removals are written there as well.
 */
#include "tests/peers/msgserver/QueueStore.h"

#include <algorithm>

#include "engine/protocol/generated/msync.pb.h"

namespace msgserver {
namespace {

constexpr char kSequenceCounter[] = "queue_sequence";

}  // namespace

void QueueStore::setJournal(ServerJournal* journal) {
  journal_ = journal;
  if (journal_ == nullptr) return;
  // The journal's content replaces what is in memory; remembered last pages belong to the old
  // queues and go too.
  queues_.clear();
  sentLastPages_.clear();
  journal_->forEachItem([this](const std::string& user, uint64_t sequence, velquo::pb::Meta meta) {
    queues_[user].push_back(Item{sequence, velquo::protocol::WireHolder<velquo::pb::Meta>(meta)});
  });
  // New items must number above the loaded ones, since drop and waiting compare sequences.
  nextSequence_ = journal_->counter(kSequenceCounter, nextSequence_);
}

void QueueStore::push(const std::string& user, velquo::pb::Meta meta) {
  const uint64_t sequence = nextSequence_++;
  if (journal_ != nullptr) {
    journal_->addItem(user, sequence, meta);
    journal_->saveCounter(kSequenceCounter, nextSequence_);
  }
  queues_[user].push_back(Item{sequence, velquo::protocol::WireHolder<velquo::pb::Meta>(meta)});
}

size_t QueueStore::waiting(const std::string& user, const std::deque<Item>& items) const {
  const auto sent = sentLastPages_.find(user);
  if (sent == sentLastPages_.end()) return items.size();
  // Items on a sent last page do not count as waiting. With items 5, 6 and 7 and a last page that
  // ended at 6, the result is 1.
  return static_cast<size_t>(std::count_if(items.begin(), items.end(), [&](const Item& item) {
    return item.sequence > sent->second.lastSequence;
  }));
}

std::map<std::string, uint32_t> QueueStore::nonEmpty() const {
  std::map<std::string, uint32_t> counts;
  for (const auto& [user, items] : queues_) {
    if (const size_t count = waiting(user, items); count > 0) counts[user] = static_cast<uint32_t>(count);
  }
  return counts;
}

size_t QueueStore::size(const std::string& user) const {
  const auto it = queues_.find(user);
  return it == queues_.end() ? 0 : waiting(user, it->second);
}

void QueueStore::drop(const std::string& user, uint64_t upTo) {
  auto& items = queues_[user];
  // `upTo` is inclusive, and looking at the front is enough because sequences rise. With nothing
  // to drop, the journal is not touched.
  if (items.empty() || items.front().sequence > upTo) return;
  while (!items.empty() && items.front().sequence <= upTo) items.pop_front();
  if (journal_ != nullptr) journal_->removeItems(user, upTo);
}

void QueueStore::page(const std::string& user, uint64_t key, const void* reader,
                      velquo::pb::CommSyncDL& answer) {
  if (const auto sent = sentLastPages_.find(user); sent != sentLastPages_.end()) {
    // Only the reader that got the last page confirms it by asking again. For another reader the
    // record is just forgotten, so the items are sent again.
    if (sent->second.reader == reader) drop(user, sent->second.lastSequence);
    sentLastPages_.erase(sent);
  }
  // The key is the next_key of the previous page. With items 1, 2, 3 and page size 2, key 0 sends
  // 1 and 2 with next_key 2; key 2 then drops those and sends 3 as the last page.
  if (key != 0) drop(user, key);
  const auto& items = queues_[user];
  const size_t count = std::min(items.size(), static_cast<size_t>(pageSize_));
  for (size_t i = 0; i < count; ++i) *answer.add_metas() = *items[i].meta;
  if (count == items.size()) {
    answer.set_is_last(true);
    if (count > 0) sentLastPages_[user] = SentLastPage{reader, items[count - 1].sequence};
  } else {
    answer.set_next_key(items[count - 1].sequence);
    answer.set_is_last(false);
  }
}

void QueueStore::endReader(const void* reader, bool received) {
  for (auto it = sentLastPages_.begin(); it != sentLastPages_.end();) {
    if (it->second.reader != reader) {
      ++it;
      continue;
    }
    // When not received, the items stay queued and count as waiting again once the record is
    // erased.
    if (received) drop(it->first, it->second.lastSequence);
    it = sentLastPages_.erase(it);
  }
}

}  // namespace msgserver
