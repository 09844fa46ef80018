/*
 * Shows the adapters' short messages through the shared pop manager and shrinks share pictures; it
 * keeps no state.
 */
#include "Src/account/social/PlatformModel.h"

#include <cmath>

#include "Src/core/AppDelegate.h"
#include "Src/ui/PopManager.h"

namespace {

constexpr std::int32_t kToastLocation = 2;

}  // namespace

void showPlatformToast(const std::string& message) {
  PopManager::sharedInstance().showMessage(message, kToastLocation, AppDelegate::currentRootNavView());
}

uikit::UIImagePtr imageByScalingToMaxWidth(const uikit::UIImagePtr& image, double maxWidth) {
  if (!image) return nullptr;
  const uikit::CGSize size = image->size();
  // A zero width also returns here, which keeps the division below defined. 800 by 601 with
  // maxWidth 200 gives 200 by floor(150.25), so 150.
  if (size.width <= maxWidth || size.width <= 0) return image;
  // Whole points, height in proportion.
  const double height = std::floor(size.height * maxWidth / size.width);
  return image->scaledToSize({std::floor(maxWidth), height});
}
