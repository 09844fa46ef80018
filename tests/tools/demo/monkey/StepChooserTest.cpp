// The walk's choices: only from the seed's draws and the screen, one step's
// draws a step, and a person's sense of what can be done.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/demo/monkey/StepChooser.h"

namespace {

using monkey::ScreenSeen;
using monkey::SeededDraws;
using monkey::StepChooser;

constexpr std::size_t kSteps = 2000;
constexpr std::uint32_t kSeed = 11;

StepChooser::Targets targets() {
  return {{"13800000001", "13999999999"}, {"zavevozazerizezer://?3=1004"}, {R"({"aps":{}})"}};
}

const ScreenSeen kHome = ScreenSeen::fromAnswer("ok HomeViewController: 直播 | 全球 | 最新 |");

bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// The commands of a walk whose every answer is taken and shows `screen`,
// but for step `odd`, which shows `oddScreen`.
std::vector<std::string> walkOf(const ScreenSeen& screen, std::size_t odd, const ScreenSeen& oddScreen) {
  StepChooser chooser(targets());
  SeededDraws draws(kSeed);
  std::vector<std::string> commands;
  ScreenSeen seen = screen;
  for (std::size_t i = 0; i < kSteps; ++i) {
    commands.push_back(chooser.next(draws.nextStep(), i == odd ? oddScreen : seen));
    chooser.heard(commands.back(), seen);
  }
  return commands;
}

TEST(StepChooserTest, AScreenThatDiffersInAReplayChangesOnlyItsOwnStep) {
  const ScreenSeen other = ScreenSeen::fromAnswer("ok MeVC: 设置 | 余额 | 黑名单 | Mia |");
  const std::vector<std::string> walk = walkOf(kHome, 0, kHome);
  EXPECT_EQ(walk, walkOf(kHome, 0, kHome));
  std::size_t differing = 0;
  for (std::size_t odd : {3u, 40u, 700u}) {
    const std::vector<std::string> replay = walkOf(kHome, odd, other);
    for (std::size_t i = 0; i < kSteps; ++i) {
      if (i != odd) EXPECT_EQ(walk[i], replay[i]) << "step " << i << " after a screen that differed at " << odd;
    }
    differing += walk[odd] != replay[odd];
  }
  EXPECT_GT(differing, 0u);
}

TEST(StepChooserTest, TapsOnlyTitlesThatShowAndDoesAllAPersonDoes) {
  const std::vector<std::string> walk = walkOf(kHome, 0, kHome);
  std::set<std::string> verbs;
  std::size_t typedAfterATap = 0;
  for (std::size_t i = 0; i < walk.size(); ++i) {
    const std::string verb = walk[i].substr(0, walk[i].find(' '));
    verbs.insert(verb);
    if (verb == "tap") EXPECT_TRUE(kHome.hasText(walk[i].substr(4))) << walk[i];
    typedAfterATap += verb == "type" && i > 0 && startsWith(walk[i - 1], "focus ");
  }
  // A person taps a text box to type into it.
  EXPECT_GT(typedAfterATap, 10u);
  for (const char* verb : {"tap", "tap-at", "focus", "drag", "back", "type", "return", "clear", "rotate", "background",
                           "foreground", "open", "push", "answer", "shake", "pick"}) {
    EXPECT_TRUE(verbs.count(verb)) << verb;
  }
}

TEST(StepChooserTest, WhileAnAlertIsUpMostStepsAnswerItByItsButtons) {
  const ScreenSeen alert = ScreenSeen::fromAnswer("ok SettingVC: 设置 | [alert 提示 退出吗 <取消> <确定>]");
  StepChooser chooser(targets());
  SeededDraws draws(kSeed);
  std::size_t answered = 0;
  for (std::size_t i = 0; i < kSteps; ++i) {
    const std::string command = chooser.next(draws.nextStep(), alert);
    answered += command == "alert 确定" || command == "alert 取消" || command == "tap 确定" || command == "tap 取消";
    chooser.heard(command, ScreenSeen::fromAnswer("fail an alert is up | SettingVC: 设置 |"));
  }
  EXPECT_GT(answered, kSteps * 7 / 10);
}

TEST(StepChooserTest, FromTheBackgroundTheAppIsOnlyBroughtBack) {
  StepChooser chooser(targets());
  SeededDraws draws(kSeed);
  chooser.heard("background", kHome);
  for (std::size_t i = 0; i < 200; ++i) {
    const std::string command = chooser.next(draws.nextStep(), kHome);
    EXPECT_TRUE(command == "foreground" || startsWith(command, "push ") || startsWith(command, "open ")) << command;
  }
}

// Logged in, the profile tab leads to logging out from the settings: a plan
// that goes on while its steps are taken and ends at the first refused.
TEST(StepChooserTest, LogsInOnTheLoginScreenAndOutFromTheSettingsUntilAStepIsRefused) {
  const ScreenSeen home = ScreenSeen::fromAnswer("ok HomeViewController: 直播 | 我的 |");
  const ScreenSeen login = ScreenSeen::fromAnswer("ok LoginCoverVC: 请输入手机号 | 登录 |");
  const ScreenSeen profile = ScreenSeen::fromAnswer("ok HomeViewController: Mia | 设置 | 我的 |");
  const std::vector<std::string> logout = {"scroll-to 设置", "tap 设置", "scroll-to 退出登录", "tap 退出登录",
                                           "alert 确定"};
  StepChooser chooser(targets());
  SeededDraws draws(kSeed);
  std::size_t logins = 0;
  std::size_t logouts = 0;
  ScreenSeen seen = home;
  for (std::size_t i = 0; i < kSteps; ++i) {
    const std::string command = chooser.next(draws.nextStep(), seen);
    if (startsWith(command, "login ")) {
      EXPECT_EQ(seen.name, "LoginCoverVC");
      ++logins;
    }
    if (command == logout[0]) {
      // Taken up to its fourth step, then refused: the plan ends there.
      std::string last = command;
      for (std::size_t planned = 1; planned <= 3; ++planned) {
        chooser.heard(last, profile);
        last = chooser.next(draws.nextStep(), profile);
        ASSERT_EQ(last, logout[planned]);
      }
      chooser.heard(last, ScreenSeen::fromAnswer("fail nothing showing | SettingVC: 设置 |"));
      EXPECT_NE(chooser.next(draws.nextStep(), profile), logout[4]);
      ++logouts;
    }
    // "tap 我的" opens the login screen while logged out (every other time
    // here), else the profile.
    seen = command == "tap 我的" ? (i % 2 == 0 ? login : profile) : home;
    chooser.heard(command, seen);
  }
  EXPECT_GT(logins, 0u);
  EXPECT_GT(logouts, 0u);
}

}  // namespace
