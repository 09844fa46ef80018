/*
 * Reports each kind of trouble once until reset, using one mutex-guarded list as the memory of
 * what was said. say adds the kind to that list first, then writes the log line, then queues the
 * notification on the main queue. said and reset work on the same list, so a kind can be reported
 * again after a reset.
 */
#include "platform/foundation/EnvironmentTrouble.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/AppLog.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SingleInstances.h"

namespace foundation {
namespace {

struct Said {
  std::mutex mutex;
  std::vector<Trouble> troubles;
};

Said& saidSoFar() {
  static Said said;
  SingleInstances::use(SingleInstances::Layer::Foundation, &EnvironmentTrouble::reset);
  return said;
}

const char* lossOf(Trouble trouble) {
  switch (trouble) {
    case Trouble::AccountNotKept:
      return "the account table could not be written: the account is kept in memory for this session only";
    case Trouble::SettingsNotKept:
      return "the settings could not be written: they are kept in memory for this session only";
    case Trouble::TextNotDrawn:
      return "fonts could not be opened: text in them is not drawn";
  }
  return "";
}

}  // namespace

void EnvironmentTrouble::say(Trouble trouble, const std::string& where, const std::string& why) {
  Said& said = saidSoFar();
  {
    // Search and insert share one lock, so of two threads reporting the same trouble just one goes
    // on. The lock ends before the logging and queueing below, so neither runs with the mutex
    // held.
    const std::lock_guard<std::mutex> lock(said.mutex);
    // The kind alone decides: a second report with another where or why is dropped too.
    if (std::find(said.troubles.begin(), said.troubles.end(), trouble) != said.troubles.end()) return;
    said.troubles.push_back(trouble);
  }
  AppLog::shared().say(std::string("[app] ") + lossOf(trouble) + " (" + where + ": " + why + ")\n");
  DispatchQueue::main()->async([trouble] {
    NotificationCenter::defaultCenter().postNotificationName(kNotification, Value(static_cast<std::int64_t>(trouble)));
  });
}

std::vector<Trouble> EnvironmentTrouble::said() {
  Said& said = saidSoFar();
  const std::lock_guard<std::mutex> lock(said.mutex);
  return said.troubles;
}

void EnvironmentTrouble::reset() {
  Said& said = saidSoFar();
  const std::lock_guard<std::mutex> lock(said.mutex);
  said.troubles.clear();
}

}  // namespace foundation
