#pragma once
// SysFun: questions about the device and the system, and the conversion of
// version numbers between their integer form (one decimal digit per
// component, most significant first: 101 is 1.0.1) and dotted text.
//
// Thread safety: the version and class-property helpers are stateless and
// callable from any thread; the screen query is main-thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

class SysFun {
 public:
  // Answered by handleTheStringVersionToInt for a text that the integer form
  // cannot hold (a component that is not one digit, or more than 9 components).
  static constexpr std::int32_t kUnrepresentableVersion = -1;

  // The product's App Store link.
  static std::string getAppStoreURL();
  // Hands the App Store link to the system to open.
  static void goToAppStore();
  // Lays a blur of what lies under `view` (dark or light) over its bounds,
  // on top of its subviews; only on systems newer than major version 7.
  static void handleTheViewToGlassBlur(const uikit::UIViewPtr& view, bool isDark);
  // The system version text, e.g. "10.3.3".
  static std::string getOSVersion();
  // True when the main screen measures 2048 x 1536, 1536 x 2048, 768 x 1024
  // or 1024 x 768 pixels: a tablet running the phone app.
  static bool isPadRunWithJustIPhoneAPP();
  // The names of the properties a model class declares itself, from the
  // models' static property tables; empty for any other name.
  static std::vector<std::string> getVariableWithClass(const std::string& className);
  // The advertising identifier in upper-case UUID text, or nullopt when it
  // cannot be given (tracking turned off, or no advertising service).
  static std::optional<std::string> identifierForAdvertising();

  // "1.0.1" gives 101, "2.3" 23 and "" 0; "1.0.10" gives
  // kUnrepresentableVersion instead of a number that reads as another version.
  static std::int32_t handleTheStringVersionToInt(const std::string& version);
  // 101 gives "1.0.1", 12 "1.2", 7 "7".
  static std::string handleTheIntVersionToString(std::int32_t version);
};
