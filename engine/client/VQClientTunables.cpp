/*
 * Holds the one process-wide tunables set in a function-local static, built on first use and
 * reached only through installed() with the mutex held.
 */
#include "engine/client/VQClientTunables.h"

#include <mutex>

#include "platform/foundation/SingleInstances.h"

namespace vqsdk {

namespace {

std::mutex& tunablesMutex() {
  static std::mutex mutex;
  return mutex;
}

VQClientTunables& installed() {
  static VQClientTunables tunables;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Engine, [] { VQClientTunables::reset(); });
  return tunables;
}

}  // namespace

VQClientTunables VQClientTunables::current() {
  std::lock_guard lock(tunablesMutex());
  return installed();
}

void VQClientTunables::set(const VQClientTunables& tunables) {
  std::lock_guard lock(tunablesMutex());
  installed() = tunables;
}

// Takes the non-recursive mutex through set, so do not call this with that lock held.
void VQClientTunables::reset() { set(VQClientTunables()); }

}  // namespace vqsdk
