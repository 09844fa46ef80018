/*
 * Turns an asynchronous GET into a call that returns once the reply is in or the time is up, while
 * the main run loop goes on serving.
 */
#include "tools/app/WaitedGet.h"

#include <memory>
#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace console {

bool waitedGet(const std::string& url, const net::HttpSessionOptions& options, double seconds,
               net::HttpResult& result) {
  struct Answer {
    std::mutex mutex;
    bool arrived = false;
    net::HttpResult result;
  };
  // The callback holds its own reference, so a reply after the time is up still writes to live
  // memory.
  auto answer = std::make_shared<Answer>();
  net::HttpSession session(options);
  session.get(url, [answer](std::shared_ptr<net::HttpTask>, const net::HttpResult& got) {
    {
      std::lock_guard lock(answer->mutex);
      answer->result = got;
      answer->arrived = true;
    }
    // Makes the waiting loop look at `arrived` again.
    foundation::RunLoop::main().wake();
  });
  const bool arrived = foundation::RunLoop::main().runUntil(
      [&] {
        std::lock_guard lock(answer->mutex);
        return answer->arrived;
      },
      seconds);
  if (!arrived) return false;
  std::lock_guard lock(answer->mutex);
  result = answer->result;
  return true;
}

}  // namespace console
