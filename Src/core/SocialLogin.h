#pragma once
// SocialLogin: the social-platform log-in the login session asks for. The
// registry of the platform adapters implements it and installs its one
// instance at start-up with SharedInstance<SocialLogin>::set; until then a
// social log-in fails without a message, and callback URLs of the platforms'
// apps are not handled.
//
// Thread safety: main thread only; the block is called on the main thread.

#include <functional>
#include <string>

#include "platform/foundation/Value.h"

// A user profile returned by a social-platform log-in.
struct PlatformUserMoidel {
  std::string userId;    // the platform's user id
  std::string nickname;
  std::string avatar;    // picture URL
  std::string unionId;   // WeChat's cross-application id; empty elsewhere
  std::string platform;  // "WX", "QQ" or "sina"
  std::string gender;
  // The platform's access token the profile was read with, so that our
  // server can confirm with the platform whose account this is.
  std::string accessToken;
  foundation::Value orginalData;  // the platform's whole profile reply
};

class SocialLogin {
 public:
  // Platform indexes.
  static constexpr int kQQ = 1;
  static constexpr int kWeibo = 2;
  static constexpr int kWeChat = 3;

  // (success, profile on success, error text to show on failure).
  using Block = std::function<void(bool success, const PlatformUserMoidel& profile, const std::string& error)>;

  virtual ~SocialLogin() = default;
  // Runs the platform's own log-in and passes its result through unchanged;
  // an unknown index does nothing and never calls the block.
  virtual void loginWithIndex(int index, Block block) = 0;
  // A URL a platform's app opened the app with: handled only by the
  // platform whose app `sourceApplication` names; any other source answers
  // false.
  virtual bool openURL(const std::string& url, const std::string& sourceApplication,
                       const foundation::Value& annotation) {
    (void)url;
    (void)sourceApplication;
    (void)annotation;
    return false;
  }
};
