#pragma once
// StepChooser: picks the walk's next console command from a step's draws
// and what the screen shows. Mostly what a restless person does: taps a
// title that shows or a point anywhere, drags (scrolls, pulls, swipes
// between columns, swipes back from the edge), goes back, types odd text
// (OddText) into whatever has the focus or into a text box it taps first,
// presses return or empties the
// field, turns the phone, shakes it, answers the alert on top, leaves the
// app (and then comes back, or is brought back by a push or a link), opens
// the app's links and its pushes, answers in WeChat, QQ or Weibo, picks a
// picture, and now and then logs in (by a traveller's number and the code
// texted to it) or, logged in, out (from the settings). A plan of several
// commands (a text box tapped then typing, logging out) goes on while the app takes its commands and is
// dropped at the first one refused.
//
// Thread safety: one owner thread.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "tools/demo/monkey/ScreenSeen.h"
#include "tools/demo/monkey/SeededDraws.h"

namespace monkey {

class StepChooser {
 public:
  // What the walk may reach outside the screen: the numbers it logs in
  // with, the links another app opens, the pushes (JSON payloads).
  struct Targets {
    std::vector<std::string> mobiles;
    std::vector<std::string> links;
    std::vector<std::string> pushes;
  };

  // Share of the steps, while an alert is up, that answer it.
  static constexpr double kAnswerAlertShare = 0.75;
  // The screen in points, held upright.
  static constexpr double kScreenWidth = 375;
  static constexpr double kScreenHeight = 667;
  // A drag's length of time, in seconds.
  static constexpr double kShortestDrag = 0.05;
  static constexpr double kLongestDrag = 1.0;
  // How far from the left edge a back swipe starts, in points.
  static constexpr double kEdgeWidth = 12;
  // Text boxes of one screen a focus chooses among (the console counts
  // round past the last).
  static constexpr std::size_t kTextBoxes = 3;
  // Pictures of the photo library a pick chooses among.
  static constexpr std::size_t kPictures = 4;

  explicit StepChooser(Targets targets) : targets_(std::move(targets)) {}

  // The next command, for the screen the last answer showed.
  std::string next(const StepDraws& draws, const ScreenSeen& screen);
  // What came of `command`: keeps what the walk knows of the phone (turned,
  // in the background) and drops the plan on a refusal.
  void heard(const std::string& command, const ScreenSeen& answer);

 private:
  enum class Kind {
    TapText,
    TapAt,
    Drag,
    Back,
    Type,
    Key,
    Rotate,
    Background,
    Link,
    Push,
    Answer,
    Account,
    Shake,
    Pick
  };
  struct Weighted {
    Kind kind;
    std::size_t weight;
  };

  Kind kindOf(const StepDraws& draws) const;
  std::string command(Kind kind, const StepDraws& draws, const ScreenSeen& screen);
  std::string type(const StepDraws& draws);
  std::string fromBackground(const StepDraws& draws) const;
  std::string answerAlert(const StepDraws& draws, const ScreenSeen& screen) const;
  std::string tapAt(const StepDraws& draws) const;
  std::string drag(const StepDraws& draws) const;
  // Logs in on the login screen; elsewhere opens the profile tab, which
  // shows the login screen to a person logged out, and plans the next step.
  std::string account(const StepDraws& draws, const ScreenSeen& screen);
  // After the profile tab opened: logs in, or logs out from the settings.
  std::string accountOnProfile(const StepDraws& draws, const ScreenSeen& screen);
  std::string login(const StepDraws& draws) const;
  double width() const { return upright_ ? kScreenWidth : kScreenHeight; }
  double height() const { return upright_ ? kScreenHeight : kScreenWidth; }

  static const std::vector<Weighted> kWeights;

  Targets targets_;
  std::deque<std::string> plan_;
  bool upright_ = true;
  bool background_ = false;
};

}  // namespace monkey
