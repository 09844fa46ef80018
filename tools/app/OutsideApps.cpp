/*
 * Plays the phone's user outside the app, in the picture library or in a platform app. pick()
 * finds the picker on top and chooses in it. answer() reads three words, checks that the app has
 * sent that platform something of that kind, and passes the reply through answered(), which brings
 * the app to the front before the reply is given. Both return an empty string on success and a
 * reason otherwise.
 */
#include "tools/app/OutsideApps.h"

#include <cstdlib>
#include <functional>
#include <sstream>

#include "Src/account/social/SocialManager.h"
#include "Src/core/ServerAPISettings.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/camera/UIImagePickerController.h"
#include "platform/uikit/ScreenRecorder.h"
#include "platform/uikit/UIApplication.h"
#include "tools/app/WaitedGet.h"

namespace outside {
namespace {

// QQ's share result for a share the user cancelled; "0" is a share done.
constexpr const char* kQQShareDone = "0";
constexpr const char* kQQShareCancelled = "-4";

// Null when there is no key window or when the top screen is of another class, as the cast gives
// null for both.
std::shared_ptr<services::UIImagePickerController> pickerOnTop() {
  const auto window = uikit::UIApplication::sharedApplication().keyWindow();
  return std::dynamic_pointer_cast<services::UIImagePickerController>(
      window ? uikit::ScreenRecorder::topScreen(*window) : nullptr);
}

// The platform app answers; the app comes to the front as it is opened.
std::string answered(bool sentBefore, const std::string& platform, const std::function<bool()>& answer) {
  // Tested first, so a refusal leaves the app in the background if it was there.
  if (!sentBefore) return "the app sent nothing to " + platform;
  uikit::UIApplication::sharedApplication().enterForeground();
  if (!answer()) return "the app did not take " + platform + "'s answer";
  // Lets work queued on the main run loop run before success is reported.
  foundation::RunLoop::main().runUntilIdle();
  return std::string();
}

// The code WeChat's server hands the WeChat app on the phone when its user
// confirms the app's log-in there; "" with `error` set when none comes.
std::string weChatAuthorisationCode(const std::string& appId, std::string& error) {
  const char* address = std::getenv(kWeChatAuthorizeVariable);
  // The comma operator sets `error` first and then yields "" as the result; the caller takes an
  // empty code as failure.
  if (!address || !*address) return error = std::string("no WeChat account on the phone: set ") + kWeChatAuthorizeVariable, "";
  net::HttpSessionOptions options;
  options.extraCaFile = ServerAPISettings::fromEnvironment().extraCaFile;
  // An address that already has a query gets "&appid=", one without gets "?appid=".
  const char separator = std::string(address).find('?') == std::string::npos ? '?' : '&';
  net::HttpResult result;
  if (!console::waitedGet(address + std::string(1, separator) + "appid=" + appId, options, kWeChatAuthorizeSeconds,
                          result) ||
      !result.ok()) {
    return error = "WeChat's server did not answer", "";
  }
  const std::string code = foundation::JSONSerialization::JSONObjectWithData(result.body).value["code"].stringValue();
  if (code.empty()) error = "WeChat's server gave no code: " + result.body;
  return code;
}

}  // namespace

// "3" picks index 2, as the command counts from 1 and the picker from 0. Zero is refused before
// the subtraction, which would wrap round to the largest index. The eof test wants the number to
// end the text, so "3x" and "3 " are both refused.
std::string pick(const std::string& number) {
  std::size_t index = 0;
  std::istringstream in(number);
  if (!(in >> index) || index == 0 || !in.eof()) return "pick wants the number of a picture, from 1";
  const auto picker = pickerOnTop();
  if (!picker) return "no picture picker on screen";
  if (!picker->pickImageAtIndex(index - 1)) return "the library has no picture " + number;
  foundation::RunLoop::main().runUntilIdle();
  return std::string();
}

std::string answer(const std::string& words) {
  std::istringstream in(words);
  std::string platform, kind, result;
  if (!(in >> platform >> kind >> result) || (result != "ok" && result != "cancel")) {
    return "answer wants PLATFORM login|pay|share ok|cancel";
  }
  const bool ok = result == "ok";
  const SocialPlatformClients& apps = SocialManager::sharedInstance()->clients();
  if (platform == "wechat" && kind == "login") {
    const bool asked = !apps.weChat->authRequests().empty();
    std::string code;
    std::string error;
    // The code is fetched only for a confirmed log-in that the app did ask for. A cancel goes on
    // with an empty code, and when the app asked for nothing, answered() gives the refusal.
    if (asked && ok && (code = weChatAuthorisationCode(apps.weChat->registeredAppId(), error)).empty()) return error;
    const int errCode = ok ? services::WeChatPlatform::kErrCodeSuccess : services::WeChatPlatform::kErrCodeUserCancel;
    return answered(asked, "WeChat", [&] { return apps.weChat->answerAuth(errCode, code); });
  }
  if (platform == "wechat" && kind == "pay") {
    const int code = ok ? services::WeChatPlatform::kErrCodeSuccess : services::WeChatPlatform::kErrCodeUserCancel;
    return answered(!apps.weChat->payRequests().empty(), "WeChat", [&] { return apps.weChat->answerPay(code); });
  }
  if (platform == "wechat" && kind == "share") {
    const int code = ok ? services::WeChatPlatform::kErrCodeSuccess : services::WeChatPlatform::kErrCodeUserCancel;
    return answered(!apps.weChat->sentMessages().empty(), "WeChat", [&] { return apps.weChat->answerMessage(code); });
  }
  if (platform == "qq" && kind == "share") {
    return answered(!apps.qq->sentNews().empty(), "QQ",
                    [&] { return apps.qq->answerShare(ok ? kQQShareDone : kQQShareCancelled); });
  }
  if (platform == "weibo" && kind == "share") {
    const int code = ok ? services::WeiboPlatform::kStatusSuccess : services::WeiboPlatform::kStatusUserCancel;
    return answered(!apps.weibo->sentMessages().empty(), "Weibo", [&] { return apps.weibo->answerSend(code); });
  }
  // Reached by a pair that no branch above takes, such as "qq login".
  return "no " + platform + " " + kind + " to answer (wechat login|pay|share, qq share, weibo share)";
}

}  // namespace outside
