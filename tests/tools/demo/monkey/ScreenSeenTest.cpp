// The walk reads the screen off the console's answers, refusals included.
#include <gtest/gtest.h>

#include "tools/demo/monkey/ScreenSeen.h"
#include "tools/demo/monkey/SeededDraws.h"

namespace {

using monkey::ScreenSeen;

// The rows below fill these fields by position, so their order must match.
struct Case {
  const char* answer;
  bool refused;
  const char* name;
  std::vector<std::string> texts;
  std::vector<std::string> buttons;
};

TEST(ScreenSeenTest, ReadsTheScreenTheTextsAndTheAlertsButtons) {
  // Texts come from the bars outside the alert, and buttons only from closed angle brackets within
  // it, so the lone "<" in "a < b" makes none. A bar inside a refusal's quotes does not split its
  // reason: the name is still PlayLiveVC. Without a screen in the answer, the name is empty.
  const Case cases[] = {
      {"ok HomeViewController: 直播 | 我的 |", false, "HomeViewController", {"直播", "我的"}, {}},
      {"ok SettingVC: 设置 | 退出登录 | [alert 提示 确定退出吗？ <取消> <确定>]",
       false,
       "SettingVC",
       {"设置", "退出登录"},
       {"取消", "确定"}},
      {"ok MeVC: [alert  a < b <好>]", false, "MeVC", {}, {"好"}},
      {"fail nothing showing \"x | y\" takes a tap | PlayLiveVC: 播放中... | ✕ |",
       true,
       "PlayLiveVC",
       {"播放中...", "✕"},
       {}},
      {"fail no screen to drag on | (no screen):", true, "(no screen)", {}, {}},
      {"fail the monkey app did not answer (see app.log)", true, "", {}, {}},
      {"ok 1234 bytes in use", false, "", {}, {}},
      {"garbage", false, "", {}, {}},
  };
  for (const Case& c : cases) {
    const ScreenSeen seen = ScreenSeen::fromAnswer(c.answer);
    EXPECT_EQ(seen.refused, c.refused) << c.answer;
    EXPECT_EQ(seen.name, c.name) << c.answer;
    EXPECT_EQ(seen.texts, c.texts) << c.answer;
    EXPECT_EQ(seen.alertButtons, c.buttons) << c.answer;
  }
}

// The walk's chance is the standard Mersenne Twister, whose output every
// library gives alike, read through our own scaling.
TEST(SeededDrawsTest, TheDrawsAreTheStandardGeneratorsScaledByTheirTopBits) {
  // 5489 is std::mt19937's default seed and 3499211612 its first output, so this also pins Kind to
  // the step's first draw.
  monkey::SeededDraws draws(5489);
  EXPECT_EQ(draws.nextStep().raw(monkey::Draw::Kind), 3499211612u);
  // Each result is raw * n / 2^32 rounded down, hence below n: half the range of 3 is 1.5, giving
  // 1, and 0x55555556 is the first raw value to reach 1 of 3.
  const struct {
    std::uint32_t raw;
    std::size_t n;
    std::size_t below;
  } cases[] = {{0, 10, 0}, {0xFFFFFFFFu, 10, 9}, {0x80000000u, 10, 5}, {0x80000000u, 3, 1}, {0x55555556u, 3, 1}};
  for (const auto& c : cases) EXPECT_EQ(monkey::scaled(c.raw, c.n), c.below) << c.raw << " of " << c.n;
}

}  // namespace
