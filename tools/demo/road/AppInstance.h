#pragma once
// One app process run headless with its console (tools/app): started with
// its own home folder, the peers' environment and a folder for its screens,
// it takes one command line at a time and answers with one line (see
// tools/app/AppConsole.h). Its own output beyond the answers goes to
// "app.log" in its home folder.
//
// Thread safety: one owner thread.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/demo/road/RoadPeers.h"

namespace road {

class AppInstance {
 public:
  using SteadyDeadline = std::chrono::steady_clock::time_point;

  // Wall-clock seconds the process gets to end after "quit" before it is
  // killed. A sanitized build's exit (its leak check scans the whole heap)
  // takes seconds on a busy machine.
  static constexpr double kQuitSeconds = 20.0;

  // `replySeconds`: the longest wait for one answer (a step's own waits included).
  AppInstance(std::string name, std::string appProgram, std::string home, std::string shots, double stepSeconds,
              double replySeconds);
  ~AppInstance();
  AppInstance(const AppInstance&) = delete;
  AppInstance& operator=(const AppInstance&) = delete;

  // Starts the process; false when it cannot.
  bool start(const Environment& environment);
  // Sends one command; answers the reply line, or "fail ..." when the
  // process answers nothing in time or has ended. An answer that came too
  // late for the command before is taken off the pipe first, so every
  // answer belongs to its command; when even that answer does not come
  // within the reply time, the app's session is ended (the process is
  // killed) and the command is not sent.
  std::string send(const std::string& command);
  // Whether the app answered the last command sent (its answer is "ok ..."
  // or "fail ..." either way).
  bool answered() const { return answered_; }
  // Asks the process to quit, then ends it if it does not; answers how it
  // ended: "exit status N", "killed by signal N", or "" when it was not
  // running.
  std::string stop();
  // Sends SIGTERM to every app process running now; async-signal-safe, for
  // a program's interrupt handler (the road then sees the apps end).
  static void terminateAllFromSignalHandler();

  // The names of the running process's threads other than its first, as
  // the system shows them; empty when it is not running.
  std::vector<std::string> threadNames() const;

  const std::string& name() const { return name_; }
  const std::string& shots() const { return shots_; }
  std::string logPath() const { return home_ + "/app.log"; }

 private:
  // Reads lines until an answer ("ok ..." or "fail ...") within the reply
  // time; lines the app's libraries print on the same output are passed over.
  bool readAnswer(std::string& answer);
  bool readLine(std::string& line, SteadyDeadline deadline);
  // Kills the process at once, for an app that no longer answers.
  void endSession();
  // Waits for the process that was asked to end or killed; answers how it ended.
  std::string reap();

  const std::string name_;
  const std::string appProgram_;
  const std::string home_;
  const std::string shots_;
  const double stepSeconds_;
  const double replySeconds_;
  pid_t pid_ = -1;
  int toApp_ = -1;
  int fromApp_ = -1;
  std::string pending_;  // read past the last line
  bool answered_ = false;
  bool answerOwed_ = false;  // the last command's answer did not come in time
};

}  // namespace road
