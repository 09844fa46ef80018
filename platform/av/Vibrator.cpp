/*
 * Keeps one vibrator per process and gives SingleInstances a function that zeroes its count.
 */
#include "platform/av/Vibrator.h"

#include "platform/foundation/SingleInstances.h"

namespace av {

Vibrator& Vibrator::shared() {
  static Vibrator vibrator;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { vibrator.reset(); });
  return vibrator;
}

}  // namespace av
