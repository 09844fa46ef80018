/*
 * Builds one console command a step. next hands out what plan_ still holds, then, with the app in
 * the background, a way back, then mostly an answer to an alert on top, and otherwise a kind drawn
 * by weight, which command turns into text. The caller passes each answer to heard before it asks
 * for the next command: heard keeps upright_ and background_ up to date and drops the plan on a
 * refusal. type, account and accountOnProfile fill plan_ with the steps that must follow the
 * command they return.
 */
#include "tools/demo/monkey/StepChooser.h"

#include <cstdio>
#include <numeric>

#include "tools/demo/monkey/OddText.h"

namespace monkey {
namespace {

// The app's screens and titles a plan goes by.
constexpr const char* kLoginScreen = "LoginCoverVC";
// Titles as the app shows them: "mine", "settings", "log out" and "confirm". hasText compares
// whole texts, so account finds the tab only while the spelling matches exactly.
constexpr const char* kProfileTab = "我的";
constexpr const char* kSettingsRow = "设置";
constexpr const char* kLogoutRow = "退出登录";
constexpr const char* kConfirm = "确定";
// In a plan: the step after the profile tab opened, chosen once it shows.
constexpr const char* kOnProfile = "{on the profile}";

// A scaled draw indexes this table and the next, so adding or reordering entries changes what a
// given seed picks.
constexpr const char* kTurns[] = {"left", "right", "portrait"};
constexpr const char* kAnswers[] = {
    "wechat login ok", "wechat login cancel", "wechat pay ok",      "wechat pay cancel",
    "wechat share ok", "wechat share cancel", "qq login ok",        "qq login cancel",
    "qq share ok",     "weibo login ok",      "weibo share cancel",
};

// `format` must take exactly one double. Text past 31 characters would be cut, which points and
// seconds stay far below.
std::string number(double value, const char* format) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Rounds to whole points: 374.7 prints as 375, so the far edge can be named although the draw
// stays below it.
std::string point(double x, double y) { return number(x, "%.0f") + " " + number(y, "%.0f"); }

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

// The weights add up to 98, so TapText takes 30 in 98 of the draws that reach kindOf. Their order
// matters too, as kindOf walks them from the front.
const std::vector<StepChooser::Weighted> StepChooser::kWeights = {
    {Kind::TapText, 30}, {Kind::TapAt, 14},  {Kind::Drag, 12},      {Kind::Back, 9}, {Kind::Type, 9},
    {Kind::Key, 4},      {Kind::Rotate, 4},  {Kind::Background, 3}, {Kind::Link, 3}, {Kind::Push, 3},
    {Kind::Answer, 2},   {Kind::Account, 3}, {Kind::Shake, 1},      {Kind::Pick, 1},
};

std::string StepChooser::next(const StepDraws& draws, const ScreenSeen& screen) {
  if (!plan_.empty()) {
    const std::string planned = plan_.front();
    plan_.pop_front();
    // The marker stands for a choice that depends on the screen the tab's tap opened, so it is
    // settled only now, with this step's draws.
    return planned == kOnProfile ? accountOnProfile(draws, screen) : planned;
  }
  if (background_) return fromBackground(draws);
  // The other quarter falls through to the ordinary kinds, so the walk also acts on the app
  // without answering its alert.
  if (screen.alertUp() && draws.unit(Draw::Extra) < kAnswerAlertShare) return answerAlert(draws, screen);
  return command(kindOf(draws), draws, screen);
}

void StepChooser::heard(const std::string& command, const ScreenSeen& answer) {
  // Later steps of a plan count on the earlier ones, so none outlives a refusal. The refused
  // command also leaves upright_ and background_ as they were.
  if (answer.refused) {
    plan_.clear();
    return;
  }
  if (command == "background") background_ = true;
  // A push or a link brings the app back just as its icon does. Left set, the flag would keep next
  // choosing from fromBackground.
  if (command == "foreground" || startsWith(command, "push ") || startsWith(command, "open ")) background_ = false;
  if (startsWith(command, "rotate ")) upright_ = command == "rotate portrait";
}

StepChooser::Kind StepChooser::kindOf(const StepDraws& draws) const {
  static const std::size_t total = std::accumulate(kWeights.begin(), kWeights.end(), std::size_t{0},
                                                   [](std::size_t sum, const Weighted& w) { return sum + w.weight; });
  // Treats the weights as adjoining ranges. For 50: past TapText (50 - 30 = 20), past TapAt (20 -
  // 14 = 6), and 6 < 12 gives Drag.
  std::size_t at = draws.below(Draw::Kind, total);
  for (const Weighted& weighted : kWeights) {
    if (at < weighted.weight) return weighted.kind;
    at -= weighted.weight;
  }
  // Not reached, since `at` starts below the total; it only gives the function a value on its last
  // path.
  return kWeights.back().kind;
}

std::string StepChooser::command(Kind kind, const StepDraws& draws, const ScreenSeen& screen) {
  switch (kind) {
    case Kind::TapText:
      // below needs n > 0, so a screen without texts gets a tap at a point instead.
      if (screen.texts.empty()) return tapAt(draws);
      return "tap " + screen.texts[draws.below(Draw::Pick, screen.texts.size())];
    case Kind::TapAt:
      return tapAt(draws);
    case Kind::Drag:
      return drag(draws);
    case Kind::Back:
      return "back";
    case Kind::Type:
      return type(draws);
    case Kind::Key:
      return draws.below(Draw::Pick, 2) == 0 ? "return" : "clear";
    case Kind::Rotate:
      return std::string("rotate ") + kTurns[draws.below(Draw::Pick, std::size(kTurns))];
    case Kind::Background:
      return "background";
    case Kind::Link:
      // Indexes the list unchecked, so targets_ must hold at least one link; the same goes for its
      // pushes and mobiles.
      return "open " + targets_.links[draws.below(Draw::Pick, targets_.links.size())];
    case Kind::Push:
      return "push " + targets_.pushes[draws.below(Draw::Pick, targets_.pushes.size())];
    case Kind::Answer:
      return std::string("answer ") + kAnswers[draws.below(Draw::Pick, std::size(kAnswers))];
    case Kind::Account:
      return account(draws, screen);
    case Kind::Shake:
      return "shake";
    case Kind::Pick:
      return "pick " + std::to_string(1 + draws.below(Draw::Pick, kPictures));
  }
  return "show";
}

// Into whatever has the focus, or, half the time, into a text box that
// shows, tapped first as a person taps a box to type.
std::string StepChooser::type(const StepDraws& draws) {
  const std::string typing = "type " + OddText::make(draws.raw(Draw::Text));
  if (draws.below(Draw::Extra, 2) == 0) return typing;
  // The text comes from this step's draw and waits for the next step, whose own draws then go
  // unused.
  plan_ = {typing};
  return "focus " + std::to_string(1 + draws.below(Draw::Pick, kTextBoxes));
}

// Back in the app by its icon, or brought back by a push or a link.
std::string StepChooser::fromBackground(const StepDraws& draws) const {
  // The Kind draw is free here, as next returns before kindOf: one in five is a push, one in five
  // a link, the rest the icon.
  switch (draws.below(Draw::Kind, 5)) {
    case 0:
      return "push " + targets_.pushes[draws.below(Draw::Pick, targets_.pushes.size())];
    case 1:
      return "open " + targets_.links[draws.below(Draw::Pick, targets_.links.size())];
    default:
      return "foreground";
  }
}

// By the alert command or by a tap on the button, as a person taps it.
std::string StepChooser::answerAlert(const StepDraws& draws, const ScreenSeen& screen) const {
  const std::string& button = screen.alertButtons[draws.below(Draw::Pick, screen.alertButtons.size())];
  return (draws.below(Draw::Text, 2) == 0 ? "alert " : "tap ") + button;
}

std::string StepChooser::tapAt(const StepDraws& draws) const {
  return "tap-at " + point(draws.between(Draw::X1, 0, width()), draws.between(Draw::Y1, 0, height()));
}

std::string StepChooser::drag(const StepDraws& draws) const {
  const double w = width();
  const double h = height();
  double x1 = draws.between(Draw::X1, 0, w);
  double y1 = draws.between(Draw::Y1, 0, h);
  double x2 = draws.between(Draw::X2, 0, w);
  double y2 = draws.between(Draw::Y2, 0, h);
  switch (draws.below(Draw::Pick, 5)) {
    case 0:  // a scroll: up or down the same column
      x2 = x1;
      break;
    case 1:  // a pull from the upper half down
      x2 = x1;
      // Halving keeps the start in the upper half, and the end falls between it and the bottom.
      // Upright, a y1 of 400 becomes 200, and a unit of 0.5 ends the pull at 200 + 467 * 0.5 =
      // 433.5.
      y1 = y1 / 2;
      y2 = y1 + (h - y1) * draws.unit(Draw::Y2);
      break;
    case 2:  // a swipe across, on one line
      y2 = y1;
      break;
    case 3:  // a swipe back from the left edge
      // Squeezes the whole width into the edge strip: 187.5 of 375 becomes 6 of 12.
      x1 = x1 / w * kEdgeWidth;
      y2 = y1;
      break;
    default:  // anywhere to anywhere
      break;
  }
  return "drag " + point(x1, y1) + " " + point(x2, y2) + " " +
         number(draws.between(Draw::Extra, kShortestDrag, kLongestDrag), "%.2f");
}

std::string StepChooser::account(const StepDraws& draws, const ScreenSeen& screen) {
  if (screen.name == kLoginScreen) return login(draws);
  // Plans nothing here: a later Account draw tries again once the tab shows.
  if (!screen.hasText(kProfileTab)) return "back";
  plan_ = {kOnProfile};
  return std::string("tap ") + kProfileTab;
}

std::string StepChooser::accountOnProfile(const StepDraws& draws, const ScreenSeen& screen) {
  if (screen.name == kLoginScreen) return login(draws);
  // Holds only what follows the scroll returned below. The logout row is scrolled to before its
  // tap, and the confirmation comes last because that tap is what asks for it.
  plan_ = {std::string("tap ") + kSettingsRow, std::string("scroll-to ") + kLogoutRow, std::string("tap ") + kLogoutRow,
           std::string("alert ") + kConfirm};
  return std::string("scroll-to ") + kSettingsRow;
}

std::string StepChooser::login(const StepDraws& draws) const {
  return "login " + targets_.mobiles[draws.below(Draw::Pick, targets_.mobiles.size())];
}

}  // namespace monkey
