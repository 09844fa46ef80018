#pragma once
// The monkey: a seeded random walk through one app process, driven through
// its console against the local world (every local peer of the road). Each
// step is one console command, chosen from the seed's draws and what the
// screen shows (StepChooser), or read from a command file to replay a walk.
// It prints the seed first, then each numbered command with the app's
// answer, and writes each command to the walk's command file as it goes;
// WalkJudge decides whether the walk holds after each step, the heap in use
// is looked at every kHeapEverySteps steps, and the app is quit at the end
// to run its leak check. The first failure ends the walk and prints how to
// replay it: from the command file (commands.txt, which
// tools/app/look-around also takes) or from the seed. Everything started
// stops when the walk ends.
//
// Thread safety: one owner thread.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/demo/monkey/ScreenSeen.h"
#include "tools/demo/monkey/WalkJudge.h"
#include "tools/demo/road/AppInstance.h"
#include "tools/demo/road/RoadPeers.h"

namespace monkey {

struct MonkeyOptions {
  // Wall-clock seconds a command looks for what it needs (a title to tap, a
  // screen to settle): short, as the walk taps what shows.
  static constexpr double kDefaultStepSeconds = 3.0;
  // Wall-clock seconds a command may take to answer at all; past them the
  // step has no answer. Room for a login's several waits on a loaded machine.
  static constexpr double kReplySeconds = 90.0;
  static constexpr std::size_t kDefaultSteps = 300;
  static constexpr std::size_t kHeapEverySteps = 20;
  // Bytes of an answer printed; the command file keeps every command whole.
  static constexpr std::size_t kPrintedAnswer = 240;

  std::string appProgram;  // tools/app/travel_live_app
  std::string folder;      // the app's home, the screens and the command file go below it
  std::uint32_t seed = 1;
  std::size_t steps = kDefaultSteps;
  std::string replay;  // a command file to replay instead of the seed's walk
  double stepSeconds = kDefaultStepSeconds;
  std::FILE* out = stdout;
};

class Monkey {
 public:
  explicit Monkey(MonkeyOptions options);
  ~Monkey();
  Monkey(const Monkey&) = delete;
  Monkey& operator=(const Monkey&) = delete;

  // Starts the world and the app and walks; true when the walk held.
  bool run();
  // Commands sent, the first included.
  std::size_t stepsTaken() const { return steps_; }
  std::string commandFile() const { return options_.folder + "/commands.txt"; }
  std::string shots() const { return options_.folder + "/screens"; }

 private:
  // Reads the commands of the replayed file; false when it cannot.
  bool readReplay();
  bool start();
  // The commands of the walk, from the seed or the replayed file, sent one
  // by one; "" while the walk holds, else why it failed.
  std::string walk();
  // Sends one command, prints and records it; "" or why the walk failed.
  std::string step(const std::string& command, ScreenSeen& seen);
  // Sends one command; "" while the app answers and its log holds no
  // report, else why the walk failed.
  std::string ask(const std::string& command, std::string& answer);
  std::string lookAtLog();
  std::string lookAtHeap();
  std::string end();
  void sayHowToReplay();
  void say(const std::string& line);

  MonkeyOptions options_;
  std::unique_ptr<road::RoadPeers> peers_;
  std::unique_ptr<road::AppInstance> app_;
  std::FILE* commands_ = nullptr;
  std::vector<std::string> replayed_;  // the replayed file's commands, the first left out
  WalkJudge judge_;
  std::size_t steps_ = 0;
  long logRead_ = 0;  // bytes of the app's log looked at
};

}  // namespace monkey
