#include "platform/services/webview/WebPageUnaskedWork.h"

#include <algorithm>
#include <utility>

namespace services {
namespace {

// The part of `spent` past `allowance`, of which `taken` was taken before;
// `taken` then counts it too.
double passing(double& taken, double allowance, double spent) {
  const double room = std::max(0.0, allowance - taken);
  taken += spent;
  return std::max(0.0, spent - room);
}

}  // namespace

std::optional<WebPageUnaskedWork::Passed> WebPageUnaskedWork::sample(double now, double processor,
                                                                     const std::optional<Asked>& asked) {
  if (processor < 0) return std::nullopt;
  if (!last_) {
    windowSince_ = now;
  } else {
    unasked_ += unaskedOf(now, processor - last_->processor, asked);
  }
  last_ = Sample{processor, asked};
  if (asked) {
    lastOpen_ = asked;
    lastOpenAt_ = now;
  }
  const double elapsed = now - windowSince_;
  // What a window spends unasked only grows until it ends, so once it
  // passes the share of the whole window, the window is judged at once.
  const bool past = unasked_ > coreShare_ * std::max(elapsed, windowSeconds_);
  if (!past && elapsed < windowSeconds_) return std::nullopt;
  const double spent = std::exchange(unasked_, 0);
  windowSince_ = now;
  if (past) return Passed{spent, elapsed};
  return std::nullopt;
}

double WebPageUnaskedWork::unaskedOf(double now, double spent, const std::optional<Asked>& asked) {
  if (asked) return pastCeiling(*asked, spent);
  if (last_->asked) return pastCeiling(*last_->asked, spent);
  if (lastOpen_ && now - lastOpenAt_ <= tailSeconds_) return pastCeiling(*lastOpen_, spent);
  return spent;
}

double WebPageUnaskedWork::pastCeiling(const Asked& request, double spent) {
  if (!charged_ || charged_->page != request.page || charged_->sequence != request.sequence) {
    charged_ = request;
    chargedSeconds_ = 0;
  }
  return passing(chargedSeconds_, request.processorSeconds, spent);
}

}  // namespace services
