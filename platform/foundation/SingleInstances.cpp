#include "platform/foundation/SingleInstances.h"

#include <mutex>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace foundation {

namespace {

struct Members {
  std::mutex mutex;
  std::vector<SingleInstances::Member*> list;  // in the order joined; each lives for the process
  std::atomic<std::size_t> freshUses{0};
  std::vector<const char*> freshUseNames;  // one a fresh use, in order

  void countFreshUse(const char* name) {
    std::lock_guard lock(mutex);
    freshUseNames.push_back(name);
    freshUses.fetch_add(1);
  }
};

Members& members() {
  static Members* all = new Members();  // lives for the whole process: statics join it
  return *all;
}

}  // namespace

void SingleInstances::Member::countFreshUse() {
  // Only the main thread's uses count: a worker that finishes after its
  // test has ended is that test's straggler, whose timing no test decides.
  if (!RunLoop::isMainThread()) return;
  if (fresh_.exchange(false)) members().countFreshUse(name_);
}

SingleInstances::Member& SingleInstances::join(Layer layer, std::function<void()> reset, const char* name) {
  auto* member = new Member(layer, std::move(reset), name);
  member->fresh_.store(true);
  {
    Members& all = members();
    std::lock_guard lock(all.mutex);
    all.list.push_back(member);
  }
  member->countFreshUse();
  return *member;
}

std::size_t SingleInstances::freshUsesForTesting() { return members().freshUses.load(); }

std::vector<std::string> SingleInstances::freshUseNamesForTesting(std::size_t from) {
  Members& all = members();
  std::lock_guard lock(all.mutex);
  if (from >= all.freshUseNames.size()) return {};
  return {all.freshUseNames.begin() + static_cast<std::ptrdiff_t>(from), all.freshUseNames.end()};
}

void SingleInstances::resetAllForTesting() {
  std::vector<Member*> list;
  {
    Members& all = members();
    std::lock_guard lock(all.mutex);
    list = all.list;
  }
  // Resets run outside the lock: one may make (and so join) another instance.
  for (Layer layer : {Layer::Screens, Layer::App, Layer::Engine, Layer::Services, Layer::Toolkit, Layer::Foundation}) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if ((*it)->layer_ == layer) (*it)->reset_();
    }
  }
  // Every member is fresh now, those a reset made among them.
  Members& all = members();
  std::lock_guard lock(all.mutex);
  for (Member* member : all.list) member->fresh_.store(true);
}

}  // namespace foundation
