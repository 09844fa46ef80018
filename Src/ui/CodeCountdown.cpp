/*
 * Advances a send-code button's wait by one step per call; the caller owns the count and does the
 * timing.
 */
#include "Src/ui/CodeCountdown.h"

#include <string>

namespace travel::codecountdown {

bool tick(uikit::UIButton& button, std::int32_t& leftTime) {
  --leftTime;
  std::string title = kCountdownFormat;
  title.replace(title.find("%d"), 2, std::to_string(leftTime));
  button.setTitle(title, uikit::UIControlStateDisabled);
  // A count already at zero or below also ends here.
  if (leftTime > 0) return false;
  button.setTitle(kSendCodeTitle, uikit::UIControlStateDisabled);
  return true;
}

}  // namespace travel::codecountdown
