#include "Src/core/AuthorizeURL.h"

#include <atomic>
#include <memory>

#include "Src/core/SharedInstance.h"
#include "Src/core/UpgradeAlertView.h"
#include "Src/core/UserManager.h"
#include "Src/core/data/Crash.h"
#include "Src/core/data/ServerReply.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/SysFun.h"
#include "Src/ui/WaitSign.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/UIApplication.h"

namespace {

// What the reply handling of one request needs, captured when it starts.
struct PendingRequest {
  // The request's own hold on the wait view, when it shows it.
  std::shared_ptr<WaitSign> waitSign;
  bool isNeedPopMessageWhenSuccess = false;
  bool isNeedShowErrorMessage = false;
  bool isNeedCallBlockWhenNoNetwork = false;
  std::string replySignPhrase;
  // The app window when the request started on the main thread; a request
  // started elsewhere reads the window when its reply arrives.
  std::optional<std::weak_ptr<uikit::UIWindow>> window;
  // Set once the screen that asked has gone: a request that outlives it runs
  // on, but what it would say (its toast) went with that screen.
  std::shared_ptr<std::atomic<bool>> screenGone = std::make_shared<std::atomic<bool>>(false);
  std::function<void()> goToAppStore;
  AuthorizeURL::SuccessBlock block;
};

std::shared_ptr<uikit::UIWindow> appWindow() {
  const auto& delegate = uikit::UIApplication::sharedApplication().delegate();
  return delegate ? delegate->window() : nullptr;
}

std::shared_ptr<uikit::UIWindow> windowOf(const PendingRequest& request) {
  return request.window ? request.window->lock() : appWindow();
}

void toast(const PendingRequest& request, const std::string& message) {
  if (*request.screenGone) return;
  PopManager::sharedInstance().showMessage(message, AuthorizeURL::kToastLocation, windowOf(request));
}

void showNewVersionAlert(const PendingRequest& request, const std::string& message) {
  UpgradeAlertView::showInView(windowOf(request), AuthorizeURL::kNewVersionTitle, message,
                               AuthorizeURL::kNewVersionButton, [goToAppStore = request.goToAppStore] {
                                 if (goToAppStore) goToAppStore();
                               });
}

// The wait view of a request that outlives its screen goes with the screen.
void giveBackOnMain(const std::weak_ptr<WaitSign>& weakSign) {
  const auto giveBack = [weakSign] {
    if (auto sign = weakSign.lock()) sign->giveBack();
  };
  if (foundation::RunLoop::isMainThread()) return giveBack();
  foundation::DispatchQueue::main()->async(giveBack);
}

// Runs on the main thread with the reply read on the worker; a failed
// request (no reply, a status outside 200-299, a redirect, a reply past the
// size limit, a cancellation) comes without one.
void handleReply(const PendingRequest& request, const AFNetGetData::Task& task, const ServerReply* reply,
                 const AFNetGetData::ErrorPtr& error) {
  if (request.waitSign) request.waitSign->giveBack();
  if (!reply) {
    const bool cancelled = error && error->code == net::HttpResult::Error::Cancelled;
    if (request.isNeedShowErrorMessage && !cancelled) toast(request, AuthorizeURL::kNoNetworkMessage);
    if (request.isNeedCallBlockWhenNoNetwork && request.block) request.block(task, foundation::Value(), false, error);
    return;
  }
  std::string message = reply->msg;
  if (reply->flag == AuthorizeURL::kFlagNewVersion) {
    showNewVersionAlert(request, message);
    if (request.block) request.block(task, reply->json, false, nullptr);
    return;
  }
  if (reply->flag == AuthorizeURL::kFlagSuccess) {
    if (reply->vouched) {
      if (request.isNeedPopMessageWhenSuccess) toast(request, message);
      if (request.block) request.block(task, reply->json, true, nullptr);
      return;
    }
    message = AuthorizeURL::kIllegalReplyMessage;
  }
  if (request.isNeedShowErrorMessage) toast(request, message);
  if (request.block) request.block(task, reply->json, false, nullptr);
}

}  // namespace

AuthorizeURL& AuthorizeURL::sharedInstance() {
  // The login session supplies the current uid; the alert's button opens
  // the store page.
  return *SharedInstance<AuthorizeURL>::get([] {
    return std::make_shared<AuthorizeURL>(AFNetGetData::sharedInstance(),
                                          Environment{ServerAPISettings::fromEnvironment(),
                                                      SysFun::identifierForAdvertising(),
                                                      UserManager::currentUidForRequests, &SysFun::goToAppStore});
  });
}

AuthorizeURL::AuthorizeURL(AFNetGetData& transport, Environment environment)
    : transport_(transport), environment_(std::move(environment)) {}

foundation::Value AuthorizeURL::commonParameters() const {
  foundation::Value common = foundation::Value::makeDictionary();
  common.setObject(kPlatformCode, "ios");
  const std::string uid = environment_.currentUid ? environment_.currentUid() : std::string();
  if (!uid.empty()) common.setObject(uid, "Luid");
  if (environment_.idfa && !environment_.idfa->empty()) common.setObject(*environment_.idfa, "deviceid");
  common.setObject(transport_.getNetworkType(), "networktype");
  return common;
}

std::string AuthorizeURL::signParameters(const foundation::Value& signingSet) const {
  // Dictionary keys are kept in byte order: case-sensitive, and a key before
  // every longer key it begins.
  std::string text;
  for (const auto& [key, value] : signingSet.dictionaryValue()) {
    text += AFNetGetData::parameterText(value).value_or(std::string());
  }
  return foundation::Digest::md5(text + environment_.settings.requestSignPhrase);
}

void AuthorizeURL::startWithM(const std::string& module, const std::string& action, const foundation::Value& otherDic,
                              bool isNeedWaitingView, bool isNeedPopMessageWhenSuccess, bool isNeedShowErrorMessage,
                              bool isNeedCallBlockWhenNoNetwork, SuccessBlock successBlock,
                              const RequestOwner& owner) const {
  foundation::Value route = foundation::Value::makeDictionary();
  std::string url = baseURL();
  for (const auto& [key, value] : {std::pair{"m", &module}, std::pair{"a", &action}}) {
    if (value->empty()) continue;
    route.setObject(*value, key);
    url += std::string(key) + "=" + *value + "&";
  }
  if (!url.empty() && url.back() == '&') url.pop_back();

  foundation::Value body = commonParameters();
  for (const auto& [key, value] : otherDic.dictionaryValue()) Crash::setObjectSAFE(body, value, key);
  foundation::Value signingSet = body;
  for (const auto& [key, value] : route.dictionaryValue()) signingSet.setObject(value, key);
  body.setObject(signParameters(signingSet), "sign");

  PendingRequest request;
  // Only a request a screen started shows the wait view, and only while
  // that screen is on screen.
  if (isNeedWaitingView && owner.screen()) request.waitSign = owner.screen()->waitSign();
  request.isNeedPopMessageWhenSuccess = isNeedPopMessageWhenSuccess;
  request.isNeedShowErrorMessage = isNeedShowErrorMessage;
  request.isNeedCallBlockWhenNoNetwork = isNeedCallBlockWhenNoNetwork;
  request.replySignPhrase = environment_.settings.replySignPhrase;
  request.goToAppStore = environment_.goToAppStore;
  request.block = std::move(successBlock);
  if (foundation::RunLoop::isMainThread()) {
    request.window = appWindow();
    if (request.waitSign) request.waitSign->ask();
  } else if (request.waitSign) {
    foundation::DispatchQueue::main()->async([sign = request.waitSign] { sign->ask(); });
  }

  // The completion is delivered on the main queue, so when the request is
  // started there it is registered before it can end.
  auto registration = std::make_shared<std::atomic<std::uint64_t>>(0);
  const std::weak_ptr<WaitSign> sign = request.waitSign;
  const auto screenGone = request.screenGone;
  std::weak_ptr<ScreenRequests> weakOwner = owner.screen();
  auto task = transport_.startPost(
      url, body, nullptr,
      [request = std::move(request), registration, weakOwner](const AFNetGetData::Task& started,
                                                              const net::HttpResult& result) -> AFNetGetData::Delivery {
        // Parsed and checked here, on the transport's worker thread.
        auto reply = result.ok() ? std::make_shared<const ServerReply>(ServerReply::read(
                                       result.body, result.header("sign"), request.replySignPhrase))
                                 : nullptr;
        return [request, registration, weakOwner, started, reply, error = AFNetGetData::errorOf(result)] {
          if (auto screen = weakOwner.lock()) screen->remove(*registration);
          handleReply(request, started, reply.get(), error);
        };
      });
  if (!owner.screen()) return;
  // The wait view goes with the screen at once; a request of the screen is
  // cancelled with it, one that outlives it runs on.
  const bool outlives = owner.outlivesScreen();
  *registration = owner.screen()->add([sign, outlives, screenGone, transport = &transport_,
                                       alive = transport_.lifetime(), weakTask = std::weak_ptr<net::HttpTask>(task)] {
    giveBackOnMain(sign);
    *screenGone = true;
    if (outlives) return;
    auto running = weakTask.lock();
    if (running && !alive.expired()) transport->cancelRequest(running);
  });
}
