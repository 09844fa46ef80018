#pragma once
// SocialLogin: the social-platform log-in the login session asks for. The
// registry of the platform adapters implements it and installs its one
// instance at start-up with SharedInstance<SocialLogin>::set; until then a
// social log-in fails without a message.
//
// Thread safety: main thread only; the block is called on the main thread.

#include <functional>
#include <string>

// A user profile returned by a social-platform log-in.
struct PlatformUserMoidel {
  std::string userId;    // the platform's user id
  std::string nickname;
  std::string avatar;    // picture URL
  std::string unionId;   // WeChat's cross-application id; empty elsewhere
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
};
