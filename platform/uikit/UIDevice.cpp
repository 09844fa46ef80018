/*
 * Holds the one device of the process and passes its orientation changes on, first as a
 * notification if any were asked for, then to the application.
 */
#include "platform/uikit/UIDevice.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/uikit/UIApplication.h"

namespace uikit {

UIDevice& UIDevice::currentDevice() {
  static UIDevice device;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Toolkit, [] { device.reset(); });
  return device;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation) {
  if (orientation == orientation_) return;
  // Stored before anyone is told, so an observer reading orientation() gets the new value.
  orientation_ = orientation;
  if (generating_ > 0) {
    foundation::NotificationCenter::defaultCenter().postNotificationName(
        UIDeviceOrientationDidChangeNotification, foundation::Value(), foundation::Value(), this);
  }
  UIApplication::sharedApplication().deviceDidTurn(orientation);
}

void UIDevice::endGeneratingDeviceOrientationNotifications() {
  // Stops at zero, so a surplus end does not swallow a later begin.
  if (generating_ > 0) --generating_;
}

void UIDevice::reset() {
  systemVersion_ = kDefaultSystemVersion;
  idiom_ = UIUserInterfaceIdiom::Phone;
  orientation_ = UIDeviceOrientation::Portrait;
  generating_ = 0;
}

}  // namespace uikit
