#pragma once
// AuthorizeURL: the app's only way to its application server. A call names a
// module, an action and its parameters, plus four switches:
//   W  isNeedWaitingView               the wait view (no mask) while it runs:
//                                      the request holds a sign of its own
//                                      (WaitSign), so its end leaves the
//                                      wait view of any other request up
//   P  isNeedPopMessageWhenSuccess     toast the reply's "msg" when accepted
//   E  isNeedShowErrorMessage          toast "msg" when refused, and the
//                                      no-network text on a transport failure
//                                      (a cancel is none: it says nothing)
//   N  isNeedCallBlockWhenNoNetwork    call the completion also after a
//                                      transport failure (no network, an HTTP
//                                      status outside 200-299, a cancellation)
// The client adds the common parameters, signs the request, posts it as a
// multipart form through AFNetGetData (which never follows a redirect, so the
// signed form goes nowhere else) and checks the reply on the transport's
// worker thread (ServerReply): a reply with flag 1 is accepted only when the
// server vouches for it; flag -10 shows the new-version alert. A reply past
// the transport's size limit, a redirect and a request that receives nothing
// for the transport's no-data limit are transport failures. The completion gets (task, parsed reply, accepted,
// transport error) once for every request that reached the server.
//
// Thread safety: a request may be started from any thread (the wait view
// then appears once the main queue runs); toasts, the alert, the wait view
// and the completion always run on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Src/core/AFNetGetData.h"
#include "Src/core/ServerAPISettings.h"
#include "Src/ui/ScreenRequests.h"
#include "platform/foundation/Value.h"

class AuthorizeURL {
 public:
  static constexpr const char* kNoNetworkMessage = "_(・ω・｣ ∠)连...连不上网了";
  static constexpr const char* kNewVersionTitle = "有新版本";
  static constexpr const char* kNewVersionButton = "愉♂悦升级";
  static constexpr const char* kIllegalReplyMessage = "非法操作";
  static constexpr int kFlagSuccess = 1;
  static constexpr int kFlagNewVersion = -10;
  // The client's platform code, sent as "ios".
  static constexpr int kPlatformCode = 2;
  // Where toasts appear in the window (the toast view's top position).
  static constexpr int kToastLocation = 2;

  // (task, reply, success, error); see AFNetGetData::CompleteBlock.
  using SuccessBlock = AFNetGetData::CompleteBlock;

  // What the client reads from the rest of the app.
  struct Environment {
    ServerAPISettings settings;
    // The advertising identifier; nullopt when ad tracking is off.
    std::optional<std::string> idfa;
    // The logged-in user's uid, empty when nobody is logged in. Called on the
    // thread that starts a request.
    std::function<std::string()> currentUid;
    // Opens the app's page in the store (the new-version alert's button).
    std::function<void()> goToAppStore;
  };

  // The app's client over the shared transport, created on first use with
  // the settings from the environment and the login session's uid; another
  // client may be installed with SharedInstance<AuthorizeURL>::set.
  static AuthorizeURL& sharedInstance();

  AuthorizeURL(AFNetGetData& transport, Environment environment);
  AuthorizeURL(const AuthorizeURL&) = delete;
  AuthorizeURL& operator=(const AuthorizeURL&) = delete;

  // `otherDic` is a dictionary of texts and numbers, or null; the caller's
  // values win over the common parameters; a null value is left out.
  // `owner` says whose the request is (RequestOwner): a screen's request is
  // registered with the screen's ScreenRequests until it ends, so that the
  // screen's going cancels it and no other screen's; one that outlives its
  // screen runs on, its wait view going with the screen; the app's own shows
  // no wait view. A request ended by a cancel is no failure: it shows no
  // message (the completion still comes with the fourth switch).
  void startWithM(const std::string& module, const std::string& action, const foundation::Value& otherDic,
                  bool isNeedWaitingView, bool isNeedPopMessageWhenSuccess, bool isNeedShowErrorMessage,
                  bool isNeedCallBlockWhenNoNetwork, SuccessBlock successBlock, const RequestOwner& owner) const;

  const std::string& baseURL() const { return environment_.settings.baseURL; }
  const ServerAPISettings& settings() const { return environment_.settings; }
  const std::optional<std::string>& idfa() const { return environment_.idfa; }

 private:
  foundation::Value commonParameters() const;
  // The request's "sign": MD5 of every value in ascending key order, then the
  // request-signing phrase.
  std::string signParameters(const foundation::Value& signingSet) const;

  AFNetGetData& transport_;
  const Environment environment_;
};
