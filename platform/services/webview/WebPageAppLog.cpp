#include "platform/services/webview/WebPageAppLog.h"

#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/foundation/ThreadName.h"

namespace services {
namespace {

// Writes `line` whole to the app's standard error, however many writes it
// takes; a line the app's standard error refuses (closed) is given up.
void writeWhole(const std::string& line) {
  std::size_t written = 0;
  while (written < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

WebPageAppLog& WebPageAppLog::shared() {
  // Never destroyed: its thread may still be writing as the app ends.
  static WebPageAppLog* const one = new WebPageAppLog();
  return *one;
}

void WebPageAppLog::say(std::string line) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (waitingBytes_ + line.size() > kMostWaitingBytes) {
    ++dropped_;
    return;
  }
  waitingBytes_ += line.size();
  waiting_.push_back(std::move(line));
  said_.notify_one();
  if (!std::exchange(writing_, true)) std::thread([this] { write(); }).detach();
}

void WebPageAppLog::write() {
  foundation::nameCurrentThread("web page logs");
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    said_.wait(lock, [this] { return !waiting_.empty() || dropped_ > 0; });
    std::string line;
    // The note comes once half the room is free again: the app's log took
    // lines since the last was dropped.
    if (dropped_ > 0 && waitingBytes_ < kMostWaitingBytes / 2) {
      line = std::string(kDroppedNote) + std::to_string(std::exchange(dropped_, 0)) + "\n";
    } else {
      line = std::move(waiting_.front());
      waiting_.pop_front();
      waitingBytes_ -= line.size();
    }
    lock.unlock();
    writeWhole(line);
    lock.lock();
  }
}

}  // namespace services
