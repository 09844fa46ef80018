#include "platform/services/webview/WebPageProcessLogReader.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/foundation/AppLog.h"
#include "platform/foundation/ThreadName.h"
#include "platform/services/webview/WebPageProcessLog.h"

namespace services {
namespace {

// The most of the process's log taken from its pipe in one read.
constexpr std::size_t kLogChunkBytes = 64 * 1024;

}  // namespace

WebPageProcessLogReader::WebPageProcessLogReader(int pipe, int processId, const std::string& program)
    : pipe_(pipe), log_(std::make_unique<WebPageProcessLog>(processId, program, [](const std::string& line, foundation::AppLog::Worth worth) {
        foundation::AppLog::shared().say(line, worth);
      })) {}

WebPageProcessLogReader::~WebPageProcessLogReader() = default;

void WebPageProcessLogReader::run() {
  foundation::nameCurrentThread("web page log");
  char buffer[kLogChunkBytes];
  while (true) {
    const ssize_t got = read(pipe_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    log_->add(buffer, static_cast<std::size_t>(got));
  }
  close(pipe_);
  log_->end();
  const std::lock_guard<std::mutex> lock(mutex_);
  why_ = log_->whyItEnds();
  log_.reset();
  ended_ = true;
  endedChanged_.notify_all();
}

std::string WebPageProcessLogReader::whyItEnds(double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  endedChanged_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return ended_; });
  return why_;
}

}  // namespace services
