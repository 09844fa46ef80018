#pragma once
// EnvironmentTrouble: what the app's environment keeps it from doing, said
// at once and once each for the process: a home it cannot write (read-only,
// full, or no folder at all), which leaves the account table or the
// settings kept in memory for this session only, and fonts that cannot be
// opened, which leaves text undrawn. Each trouble is one line of the app's
// log (AppLog), naming what is lost, where and why, and the notification
// kNotification on the main queue (object: the trouble's number), which
// the app turns into a notice to the person in its own words.
//
// Thread safety: any thread.

#include <string>
#include <vector>

namespace foundation {

enum class Trouble { AccountNotKept, SettingsNotKept, TextNotDrawn };

class EnvironmentTrouble {
 public:
  static constexpr const char* kNotification = "EnvironmentTroubleNotification";

  // Says `trouble` (at `where`, for `why`) unless it was said before.
  static void say(Trouble trouble, const std::string& where, const std::string& why);
  // The troubles said so far, in order.
  static std::vector<Trouble> said();
  // Forgets what was said (a fresh process).
  static void reset();
};

}  // namespace foundation
