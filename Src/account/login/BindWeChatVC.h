#pragma once
// BindWeChatVC: lets a logged-in user bind a WeChat account to the app
// account. The user logs in with WeChat; the server records the WeChat union
// id with the account, checking it against the WeChat access token it came
// with; the account's is_bind_weixin flag is then set in the account table
// and the logged-in user, and the bind button stays disabled for as long as
// the flag is set. A base screen: it stays upright as the phone turns.
//
// Thread safety: main thread only.

#include <memory>

#include "Src/ui/BaseViewController.h"
#include "platform/uikit/UIButton.h"

class BindWeChatVC : public BaseViewController {
 public:
  static constexpr const char* kInterfaceFile = "BindWeChatVC";
  static constexpr double kBindCornerRadius = 10;
  static constexpr const char* kBindFailedMessage = "绑定失败";
  static constexpr const char* kBoundMessage = "绑定成功，请看第二步";
  static constexpr std::int32_t kToastLocation = 2;

  // Registers the screen under its interface file's name.
  static void registerInterfaceFile();

  void loadView() override;
  void viewDidLoad() override;

  void bindWeChat();
  // The bound state: the button disabled on a light grey background.
  void handleWhenHasBind();
  void goBack();

  std::shared_ptr<uikit::UIButton> bindBtn;
  uikit::UIViewPtr navTopContentView;

 private:
  void sendUnionId(const std::string& unionId, const std::string& openId, const std::string& accessToken);
};
