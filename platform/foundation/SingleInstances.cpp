#include "platform/foundation/SingleInstances.h"

#include <mutex>
#include <utility>
#include <vector>

namespace foundation {

namespace {

struct Member {
  SingleInstances::Layer layer;
  std::function<void()> reset;
};

struct Members {
  std::mutex mutex;
  std::vector<Member> list;  // in the order joined
};

Members& members() {
  static Members* all = new Members();  // lives for the whole process: statics join it
  return *all;
}

}  // namespace

bool SingleInstances::join(Layer layer, std::function<void()> reset) {
  Members& all = members();
  std::lock_guard lock(all.mutex);
  all.list.push_back({layer, std::move(reset)});
  return true;
}

std::size_t SingleInstances::joinedCountForTesting() {
  Members& all = members();
  std::lock_guard lock(all.mutex);
  return all.list.size();
}

void SingleInstances::resetAllForTesting() {
  std::vector<Member> list;
  {
    Members& all = members();
    std::lock_guard lock(all.mutex);
    list = all.list;
  }
  // Resets run outside the lock: one may make (and so join) another instance.
  for (Layer layer : {Layer::Screens, Layer::App, Layer::Engine, Layer::Services, Layer::Toolkit, Layer::Foundation}) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->layer == layer) it->reset();
    }
  }
}

}  // namespace foundation
