/*
 * Swaps the process-wide clock, home folder, time zone and main bundle for private ones while an
 * object lives, and puts the old ones back when it goes. The constructor saves the old settings
 * before it replaces them. Advancing time and draining work go through the main run loop, which is
 * reset at both ends.
 */
#include "platform/foundation/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace foundation {

namespace {

std::string makeTemporaryHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tl-home-XXXXXX").string();
  // mkdtemp rewrites the X's in place, so pattern holds the real path afterwards.
  if (!::mkdtemp(pattern.data())) return std::string();
  return pattern;
}

void resetMainThreadState() {
  RunLoop::main().reset();
  NotificationCenter::defaultCenter().removeAllObservers();
  UserDefaults::resetStandardUserDefaults();
}

}  // namespace

TestEnvironment::TestEnvironment()
    : clock_(std::make_shared<VirtualClock>()),
      previousClock_(Clock::shared()),
      home_(makeTemporaryHome()),
      previousHome_(FileManager::homeDirectory()),
      previousZone_(TimeZone::defaultName()),
      previousResourcePath_(Bundle::resourcePath()),
      previousInfo_(Bundle::infoDictionary()) {
  Clock::setShared(clock_);
  FileManager::setHomeDirectory(home_);
  TimeZone::setDefault(kTimeZone);
  Value info = Value::makeDictionary();
  info.setObject(kBundleIdentifier, "CFBundleIdentifier");
  Bundle::setMainBundle(FileManager::appendingPathComponent(home_, "Bundle"), info);
  // resourcePath() reads what setMainBundle just set, so this must follow it.
  FileManager::createDirectoryAtPath(Bundle::resourcePath());
  resetMainThreadState();
}

TestEnvironment::~TestEnvironment() {
  // Runs while the temporary settings still apply, before the old ones return.
  resetMainThreadState();
  Bundle::setMainBundle(previousResourcePath_, previousInfo_);
  TimeZone::setDefault(previousZone_);
  FileManager::setHomeDirectory(previousHome_);
  Clock::setShared(previousClock_);
  if (!home_.empty()) FileManager::removeItemAtPath(home_);
}

void TestEnvironment::advance(double seconds) { RunLoop::main().advance(seconds); }

bool TestEnvironment::runUntilIdle() { return RunLoop::main().runUntilIdle(); }

}  // namespace foundation
