#include "platform/av/Vibrator.h"

#include "platform/foundation/SingleInstances.h"

namespace av {

Vibrator& Vibrator::shared() {
  static Vibrator vibrator;
  [[maybe_unused]] static const bool joined =
      foundation::SingleInstances::join(foundation::SingleInstances::Layer::Services, [] { vibrator.reset(); });
  return vibrator;
}

}  // namespace av
