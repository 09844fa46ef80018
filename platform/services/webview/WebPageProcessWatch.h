#pragma once
// WebPageProcessWatch: the checks of one page process against its
// ceilings (WebPageCeilings), which its watcher makes between frames: its
// resident memory, the real time of the request it is busy with, the
// processor time it spends unasked (WebPageUnaskedWork) and what it spends
// over its life, asked or not (WebPageLifeWork), all read from /proc. It decides; the watcher ends the process.
//
// Thread safety: check() on one thread (the watcher's); peakMemoryBytes()
// on any.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/webview/WebPageCeilings.h"
#include "platform/services/webview/WebPageLifeWork.h"
#include "platform/services/webview/WebPageUnaskedWork.h"
#include "platform/services/webview/engine/WebPageChannelRules.h"

namespace services {

class WebPageProcessWatch {
 public:
  // What process `pid` has taken, read at one moment.
  struct Usage {
    std::int64_t residentBytes = -1;  // -1: not known
    double processorSeconds = -1;     // its threads together; -1: not known
  };
  static Usage usageOf(pid_t pid);

  // Why the process is ended, and what the app's log says of it ("" when
  // the reason says enough).
  struct End {
    std::string reason;
    std::string said;
  };

  explicit WebPageProcessWatch(const WebPageCeilings& ceilings);

  // The process, having taken `usage`, busy with `busy` or nothing at
  // `now` (seconds of real time): why it is ended, or nullopt.
  std::optional<End> check(const Usage& usage, const std::optional<WebPageChannelRules::Busy>& busy, double now);

  std::int64_t peakMemoryBytes() const { return peak_.load(); }

 private:
  const WebPageCeilings ceilings_;
  WebPageUnaskedWork unasked_;
  WebPageLifeWork life_;
  std::atomic<std::int64_t> peak_{0};
};

}  // namespace services
