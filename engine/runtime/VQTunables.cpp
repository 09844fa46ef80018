/*
 * Holds one process-wide VQTunables value behind a mutex. current() copies it out and set()
 * replaces it whole, so a reader never sees a half-written set. reset() goes through set() with a
 * default-built value.
 */
#include "engine/runtime/VQTunables.h"

#include <mutex>

#include "platform/foundation/SingleInstances.h"

namespace velquo {
namespace {

struct Current {
  std::mutex mutex;
  VQTunables tunables;
};

Current& instance() {
  static Current current;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Engine, [] { VQTunables::reset(); });
  return current;
}

}  // namespace

VQTunables VQTunables::current() {
  auto& c = instance();
  std::lock_guard lock(c.mutex);
  return c.tunables;
}

void VQTunables::set(const VQTunables& tunables) {
  auto& c = instance();
  std::lock_guard lock(c.mutex);
  c.tunables = tunables;
}

void VQTunables::reset() { set(VQTunables()); }

}  // namespace velquo
