#pragma once
// DecodeQueue: runs work on a few threads of its own, started in the order it
// was posted and several at once, so one slow piece of work (a costly
// picture) holds only its own thread. Its threads are its own, not a shared
// pool's: destroying the queue drops the work not yet started and waits for
// the work running, so no work outlives the queue's owner.
//
// Thread safety: async() may be called from any thread; destroy it from a
// thread none of its work runs on.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace services {

class DecodeQueue {
 public:
  DecodeQueue(const std::string& threadName, std::size_t workers);
  ~DecodeQueue();
  DecodeQueue(const DecodeQueue&) = delete;
  DecodeQueue& operator=(const DecodeQueue&) = delete;

  void async(std::function<void()> work);

 private:
  void workLoop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace services
