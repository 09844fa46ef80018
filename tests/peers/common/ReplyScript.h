#pragma once
// Replies a test queued per key (a path, a module/action pair), served first
// in, first out, one per request.
//
// Thread safety: every member may be called from any thread.

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace peers {

template <class Reply>
class ReplyScript {
 public:
  void push(const std::string& key, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    queues_[key].push_back(std::move(reply));
  }

  // The oldest reply queued for `key`, taken off the queue; none when empty.
  std::optional<Reply> take(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = queues_.find(key);
    if (it == queues_.end() || it->second.empty()) return std::nullopt;
    Reply reply = std::move(it->second.front());
    it->second.pop_front();
    return reply;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::deque<Reply>> queues_;
};

}  // namespace peers
