/*
 * Charges the processor time between two samples to a refilling balance; the first sample only
 * sets the baseline.
 */
#include "platform/services/webview/WebPageLifeWork.h"

#include <algorithm>

namespace services {

std::optional<double> WebPageLifeWork::sample(double now, double processor) {
  if (processor < 0) return std::nullopt;
  if (last_) {
    // The cap applies before the spending: burst 10, left 9, share 0.5, 4 seconds on with 3 spent
    // leaves 7.
    left_ = std::min(burst_, left_ + share_ * (now - last_->now)) - (processor - last_->processor);
  }
  last_ = Sample{now, processor};
  if (left_ < 0) return -left_;
  return std::nullopt;
}

}  // namespace services
