#pragma once
// The records and the contract shared by the platform registry and its
// three adapters: one platform's registration (PlatformModel), the login
// and share indexes, and the operations every adapter offers. The profile a
// platform log-in yields is the login session's PlatformUserMoidel.
//
// Thread safety: main thread only.

#include <functional>
#include <string>

#include "Src/core/SocialLogin.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImage.h"

// One platform's registration; every field is text, never absent.
struct PlatformModel {
  std::string platForm;
  std::string appId;
  std::string appKey;
  std::string appSecret;
  std::string redirectUri;
};

// Share indexes.
enum ShareIndex : int {
  kShareWeChatFriend = 0,
  kShareWeChatMoments = 1,
  kShareWeibo = 2,
  kShareQQ = 3,
  kShareQZone = 4,
};

// The contract of the three adapters.
class SocialPlatformAdapter {
 public:
  // (success flag, profile on success, message text).
  using LoginBlock = SocialLogin::Block;
  using ShareBlock = std::function<void(bool success)>;

  virtual ~SocialPlatformAdapter() = default;
  // Stores the block (replacing an earlier one) and starts the log-in; the
  // block is called once the log-in ends, or never when it cannot start.
  virtual void loginSuccessBlock(LoginBlock block) = 0;
  // Stores the completion (replacing an earlier one) and starts the share;
  // the completion is called when the platform's app reports back.
  virtual void shareImage(const uikit::UIImagePtr& image, const std::string& title, const std::string& description,
                          const std::string& imageUrl, const std::string& url, ShareBlock completion) = 0;
  // Whether the platform's client handled the callback URL.
  virtual bool openURL(const std::string& url, const std::string& sourceApplication,
                       const foundation::Value& annotation) = 0;
};

// The adapters' toasts: location 2 on the root navigation controller's view.
void showPlatformToast(const std::string& message);
// The picture reduced to at most `maxWidth` points wide, aspect kept; a
// narrower picture is returned unchanged.
uikit::UIImagePtr imageByScalingToMaxWidth(const uikit::UIImagePtr& image, double maxWidth);
