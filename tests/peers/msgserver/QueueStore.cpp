#include "tests/peers/msgserver/QueueStore.h"

#include <algorithm>

namespace msgserver {

void QueueStore::push(const std::string& user, velquo::pb::Meta meta) {
  queues_[user].push_back(Item{nextSequence_++, std::move(meta)});
}

std::map<std::string, uint32_t> QueueStore::nonEmpty() const {
  std::map<std::string, uint32_t> counts;
  for (const auto& [user, items] : queues_) {
    if (!items.empty()) counts[user] = static_cast<uint32_t>(items.size());
  }
  return counts;
}

size_t QueueStore::size(const std::string& user) const {
  const auto it = queues_.find(user);
  return it == queues_.end() ? 0 : it->second.size();
}

void QueueStore::page(const std::string& user, uint64_t key, velquo::pb::CommSyncDL& answer) {
  auto& items = queues_[user];
  while (key != 0 && !items.empty() && items.front().sequence <= key) items.pop_front();
  const size_t count = std::min(items.size(), static_cast<size_t>(pageSize_));
  for (size_t i = 0; i < count; ++i) *answer.add_metas() = items[i].meta;
  if (count == items.size()) {
    answer.set_is_last(true);
    items.clear();
  } else {
    answer.set_next_key(items[count - 1].sequence);
    answer.set_is_last(false);
  }
}

}  // namespace msgserver
