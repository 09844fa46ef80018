/*
 * Puts storage and font troubles into words and shows them as toasts. start() first joins the
 * troubles already said into one message, then observes the notification for later ones.
 */
#include "Src/app/EnvironmentNotice.h"

#include "Src/core/AppDelegate.h"
#include "Src/ui/PopManager.h"
#include "platform/foundation/NotificationCenter.h"

namespace EnvironmentNotice {
namespace {

// The toast's place: the middle of the screen.
constexpr std::int32_t kToastLocation = 2;
constexpr const char* kBetween = "；";

void show(const std::string& words) {
  PopManager::sharedInstance().showMessage(words, kToastLocation, AppDelegate::currentRootNavView());
}

}  // namespace

std::string wordsFor(foundation::Trouble trouble) {
  switch (trouble) {
    case foundation::Trouble::AccountNotKept:
      return "手机存储无法写入，登录信息只保留到本次退出";
    case foundation::Trouble::SettingsNotKept:
      return "手机存储无法写入，设置只保留到本次退出";
    case foundation::Trouble::TextNotDrawn:
      return "缺少字体，文字无法显示";
  }
  // Reached by a value that matches no case, which the cast from a notification's number can
  // produce.
  return "";
}

void start() {
  std::string words;
  for (const foundation::Trouble trouble : foundation::EnvironmentTrouble::said()) {
    // The separator goes before each text but the first, so two troubles read "A；B".
    words += (words.empty() ? "" : kBetween) + wordsFor(trouble);
  }
  show(words);
  // Lives as long as the app: the notice has no owner that goes.
  foundation::NotificationCenter::defaultCenter().addObserverForName(
      foundation::EnvironmentTrouble::kNotification, nullptr, nullptr, [](const foundation::Notification& notice) {
        // The notification's object carries the trouble as a number.
        show(wordsFor(static_cast<foundation::Trouble>(notice.object.longLongValue())));
      });
}

}  // namespace EnvironmentNotice
