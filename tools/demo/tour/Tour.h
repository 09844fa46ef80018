#pragma once
// The tour: one app process, driven through its console against the local
// world (every local peer of the road), through every screen a person can
// reach. Each step is what the person does (printed, numbered), the
// console command that does it, and, where the step changes something, a
// check of the world's books ("" when they agree, else why not), looked at
// until it holds or the step time is up. After each step the app draws
// the screen to "step-NNN.png" in the tour's folder. The first step that
// fails ends the tour; everything started stops when the tour ends.
//
// Thread safety: one owner thread.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/demo/road/AppInstance.h"
#include "tools/demo/road/RoadPeers.h"

namespace tour {

struct TourOptions {
  // Wall-clock seconds a step's command or check looks for what it needs.
  static constexpr double kDefaultStepSeconds = 20.0;
  // Wall-clock seconds beyond the step time an answer may take.
  static constexpr double kReplyMarginSeconds = 10.0;
  // How often a check of the books is looked at again, in seconds.
  static constexpr double kCheckPollSeconds = 0.1;

  std::string appProgram;  // tools/app/travel_live_app
  std::string folder;      // the app's home and the screens go below it
  double stepSeconds = kDefaultStepSeconds;
  std::FILE* out = stdout;
};

class Tour {
 public:
  // In a command, kPagesMark stands for the address of the world's pages,
  // kPushMark for the world's first push (its payload).
  static constexpr const char* kPagesMark = "{pages}";
  static constexpr const char* kPushMark = "{push}";
  // A command the tour does itself: the app quits, ending as the phone ends
  // an app, and is started again on the same home, as a person opens it later.
  static constexpr const char* kRelaunch = "relaunch";
  struct Step {
    std::string doing;
    std::string command;                      // "" for a step that only checks
    std::function<std::string(Tour&)> check;  // null: the screen is the check
  };

  explicit Tour(TourOptions options);
  ~Tour();
  Tour(const Tour&) = delete;
  Tour& operator=(const Tour&) = delete;

  // Starts the world and the app and runs the steps; true when every step
  // passed. Prints as it goes.
  bool run(const std::vector<Step>& steps);
  std::size_t passed() const { return passed_; }
  // The folder with a PNG of every step and screen.
  std::string shots() const { return options_.folder + "/screens"; }
  road::RoadPeers& peers() { return *peers_; }
  // The app's answer to the last command.
  const std::string& lastAnswer() const { return lastAnswer_; }
  // The app's home folder (its files, its photo library).
  std::string appHome() const { return options_.folder + "/home"; }
  // What the app shows now ("ok <screen>: text | ...").
  std::string show() { return app_->send("show"); }

 private:
  bool start();
  bool runStep(std::size_t index, const Step& step);
  std::string expand(std::string command) const;
  // Quits the app and starts it again; answers as the console does.
  std::string relaunch();
  // Looks at `check` until it answers "" or the step time is up.
  std::string settle(const std::function<std::string(Tour&)>& check);
  void say(const std::string& line);

  TourOptions options_;
  std::unique_ptr<road::RoadPeers> peers_;
  std::unique_ptr<road::AppInstance> app_;
  std::string lastAnswer_;
  std::size_t passed_ = 0;
};

// A step the screen alone checks, and one whose outcome `check` looks at.
inline Tour::Step act(std::string doing, std::string command) {
  return {std::move(doing), std::move(command), nullptr};
}
inline Tour::Step checked(std::string doing, std::string command, std::function<std::string(Tour&)> check) {
  return {std::move(doing), std::move(command), std::move(check)};
}

// Every screen a person can reach, in the order a person goes.
std::vector<Tour::Step> tourSteps();
// In the live on screen, a gift to its host (Sofia): the sender, called
// `giverName` now, sees its banner and its row as every viewer does.
void addOwnGift(std::vector<Tour::Step>& steps, const std::string& giverName);
// Logged out: the world's WeChat traveller logs in by WeChat and binds the
// WeChat account on the profile's mileage received, both confirmed in the
// phone's WeChat app.
void addWeChatLoginAndBinding(std::vector<Tour::Step>& steps);

}  // namespace tour
