#include "platform/av/Vibrator.h"

namespace av {

Vibrator& Vibrator::shared() {
  static Vibrator vibrator;
  return vibrator;
}

}  // namespace av
