/*
 * Answers questions about the system and screen, opens the store page, adds a blur and converts
 * version numbers. The blur depends on the major number of the system version text. The two
 * version conversions mirror each other for versions whose components are single digits and whose
 * first is not 0. Nothing is remembered between calls.
 */
#include "Src/ui/SysFun.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "Src/core/data/OtherUserObj.h"
#include "Src/core/data/UserObj.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIVisualEffectView.h"

namespace {

constexpr const char* kAppStoreLinkPrefix = "itms-apps://itunes.apple.com/app/id";
constexpr const char* kAppStoreProductId = "1097536911";
// Systems above this major version have the blur view.
constexpr int kLastMajorVersionWithoutBlur = 7;
// Components one integer version can hold: int32 has 9 full decimal digits.
constexpr std::size_t kMaxVersionComponents = 9;

// Pixel sizes of the tablet screens, in either orientation.
constexpr std::array<std::pair<double, double>, 4> kTabletPixelSizes{{
    {2048, 1536}, {1536, 2048}, {768, 1024}, {1024, 768}}};

using PropertyList = const std::vector<std::string>& (*)();

// The model classes whose declared properties can be listed by name.
constexpr std::array<std::pair<const char*, PropertyList>, 2> kClassProperties{{
    {"UserObj", &UserObj::declaredPropertyNames},
    {"OtherUserObj", &OtherUserObj::declaredPropertyNames},
}};

}  // namespace

std::string SysFun::getAppStoreURL() { return std::string(kAppStoreLinkPrefix) + kAppStoreProductId; }

void SysFun::goToAppStore() { uikit::UIApplication::sharedApplication().openURL(getAppStoreURL()); }

void SysFun::handleTheViewToGlassBlur(const uikit::UIViewPtr& view, bool isDark) {
  // atoi stops at the first dot, so "10.3.3" gives 10 and passes, while "7.1" gives 7 and returns.
  // Text without a leading number gives 0 and returns too.
  if (!view || std::atoi(getOSVersion().c_str()) <= kLastMajorVersionWithoutBlur) return;
  auto blur = std::make_shared<uikit::UIVisualEffectView>(
      uikit::UIBlurEffect::effectWithStyle(isDark ? uikit::UIBlurEffectStyle::Dark : uikit::UIBlurEffectStyle::Light));
  // The frame is copied from the bounds once, so the view needs its final size before this call.
  blur->setFrame(view->bounds());
  view->addSubview(blur);
}

std::string SysFun::getOSVersion() { return uikit::UIDevice::currentDevice().systemVersion(); }

bool SysFun::isPadRunWithJustIPhoneAPP() {
  const uikit::UIScreen& screen = uikit::UIScreen::mainScreen();
  // Points times scale give pixels, for example 768 x 2 = 1536. Rounding makes the exact
  // comparison with the table dependable.
  double width = std::round(screen.bounds().size.width * screen.scale());
  double height = std::round(screen.bounds().size.height * screen.scale());
  for (const auto& [w, h] : kTabletPixelSizes) {
    if (width == w && height == h) return true;
  }
  return false;
}

std::vector<std::string> SysFun::getVariableWithClass(const std::string& className) {
  for (const auto& [name, properties] : kClassProperties) {
    if (className == name) return properties();
  }
  return {};
}

std::optional<std::string> SysFun::identifierForAdvertising() { return std::nullopt; }

std::int32_t SysFun::handleTheStringVersionToInt(const std::string& version) {
  if (version.empty()) return 0;
  std::int32_t value = 0;
  std::size_t components = 0;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = version.find('.', start);
    std::string component = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // An empty component fails here too, so "1..2", ".5" and "1." are all unrepresentable.
    if (component.size() != 1 || component[0] < '0' || component[0] > '9') return kUnrepresentableVersion;
    if (++components > kMaxVersionComponents) return kUnrepresentableVersion;
    // Each step shifts the earlier digits up by one place: "1.0.1" runs through 1, 10 and 101.
    value = value * 10 + (component[0] - '0');
    if (dot == std::string::npos) return value;
    start = dot + 1;
  }
}

// Puts a dot before each digit that follows another digit, so a minus sign gets none: -12 gives
// "-1.2". A leading zero component does not survive the integer form: "0.9" becomes 9 and returns
// as "9".
std::string SysFun::handleTheIntVersionToString(std::int32_t version) {
  std::string digits = std::to_string(version);
  std::string text;
  for (char c : digits) {
    bool afterDigit = !text.empty() && text.back() != '-';
    if (afterDigit) text += '.';
    text += c;
  }
  return text;
}
