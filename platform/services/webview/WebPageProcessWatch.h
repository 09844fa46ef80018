#pragma once
// WebPageProcessWatch: the checks of one page process against its
// ceilings (WebPageCeilings), which its watcher makes between frames, over
// the process and its descendants (WebPageProcessTree): their memory, the
// real time of the request it is busy with, the processor time they spend
// unasked (WebPageUnaskedWork) and over their life, asked or not
// (WebPageLifeWork), and how many processes it runs. It decides; the
// watcher ends the process.
//
// Thread safety: check() on one thread (the watcher's); peakMemoryBytes()
// on any.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/webview/WebPageCeilings.h"
#include "platform/services/webview/WebPageLifeWork.h"
#include "platform/services/webview/WebPageProcessTree.h"
#include "platform/services/webview/WebPageUnaskedWork.h"
#include "platform/services/webview/wire/WebPageChannelRules.h"

namespace services {

class WebPageProcessWatch {
 public:
  using Usage = WebPageProcessTree::Usage;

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
