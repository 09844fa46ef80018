#include "Src/ui/SysFun.h"

#include <gtest/gtest.h>

#include "Src/core/data/UserObj.h"
#include "platform/uikit/UIScreen.h"

namespace {

TEST(SysFunTest, VersionTextToInteger) {
  struct Case {
    const char* text;
    std::int32_t value;
  };
  const Case cases[] = {
      {"1.0.1", 101},  {"2.3", 23},   {"", 0},     {"7", 7},       {"1.0.0", 100},
      {"1.0.10", SysFun::kUnrepresentableVersion}, {"10.1", SysFun::kUnrepresentableVersion},
      {"1..1", SysFun::kUnrepresentableVersion},   {"1.0.", SysFun::kUnrepresentableVersion},
      {"v1.0", SysFun::kUnrepresentableVersion},   {"1.2.3.4.5.6.7.8.9", 123456789},
      {"1.2.3.4.5.6.7.8.9.1", SysFun::kUnrepresentableVersion},
  };
  for (const Case& c : cases) EXPECT_EQ(SysFun::handleTheStringVersionToInt(c.text), c.value) << c.text;
}

TEST(SysFunTest, VersionIntegerToText) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  const Case cases[] = {{101, "1.0.1"}, {100, "1.0.0"}, {12, "1.2"}, {7, "7"}, {0, "0"}, {-12, "-1.2"}};
  for (const Case& c : cases) EXPECT_EQ(SysFun::handleTheIntVersionToString(c.value), c.text) << c.value;
  for (std::int32_t v : {101, 23, 987654321}) {
    EXPECT_EQ(SysFun::handleTheStringVersionToInt(SysFun::handleTheIntVersionToString(v)), v);
  }
}

TEST(SysFunTest, TabletScreensRunningThePhoneApp) {
  struct Case {
    double width, height, scale;
    bool pad;
  };
  const Case cases[] = {
      {1024, 768, 2, true}, {768, 1024, 2, true}, {768, 1024, 1, true}, {1024, 768, 1, true},
      {375, 667, 2, false}, {320, 480, 2, false}, {414, 736, 3, false},
  };
  uikit::UIScreen& screen = uikit::UIScreen::mainScreen();
  for (const Case& c : cases) {
    screen.setBounds(uikit::CGRect{{0, 0}, {c.width, c.height}});
    screen.setScale(c.scale);
    EXPECT_EQ(SysFun::isPadRunWithJustIPhoneAPP(), c.pad) << c.width << "x" << c.height << "@" << c.scale;
  }
  screen.reset();
}

TEST(SysFunTest, DeclaredPropertiesAndStoreLink) {
  EXPECT_EQ(SysFun::getVariableWithClass("UserObj"), UserObj::declaredPropertyNames());
  EXPECT_EQ(SysFun::getVariableWithClass("OtherUserObj"),
            (std::vector<std::string>{"is_focus", "is_black", "is_live", "contributionKM"}));
  EXPECT_TRUE(SysFun::getVariableWithClass("NoSuchClass").empty());
  EXPECT_TRUE(SysFun::getAppStoreURL().starts_with("itms-apps://"));
  EXPECT_FALSE(SysFun::identifierForAdvertising());
}

}  // namespace
