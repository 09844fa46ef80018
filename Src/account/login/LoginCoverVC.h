#pragma once
// LoginCoverVC: the screen on which a visitor logs in with a mobile number
// and an SMS code, or through WeChat. The server decides whether the number
// is new. The send-code button asks the server for a code and then counts
// down 61 one-second ticks before another code may be asked for; the login
// button logs in through the login session, which pops back to the screen
// below this one. Only WeChat is offered among the platforms, and only
// when the WeChat app is installed.
//
// Each button runs a command: enabled only while its condition holds (a
// valid number; a valid number and a code) and disabled while it runs (the
// code request and the whole countdown; the log-in request).
//
// A base screen: it stays upright as the phone turns.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Src/core/DestinationScreens.h"
#include "Src/ui/BaseViewController.h"
#include "Src/ui/CodeCountdown.h"
#include "Src/ui/Ticker.h"
#include "platform/foundation/Timer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"

class LoginCoverVC : public BaseViewController, public LoginCoverScreen, public uikit::UITextFieldDelegate {
 public:
  static constexpr std::int32_t kCountdownTicks = 61;
  static constexpr double kCountdownInterval = 1.0;
  static constexpr std::size_t kMobileLength = 11;
  static constexpr const char* kSendCodeTitle = travel::codecountdown::kSendCodeTitle;
  static constexpr const char* kSafetyPagePath = "/common/save1.html";
  static constexpr const char* kSafetyPageTitle = "安全提示";
  static constexpr const char* kAgreementPagePath = "/common/user_agreement1.html";
  static constexpr const char* kAgreementPageTitle = "用户协议";
  static constexpr const char* kBackgroundImageName = "land_bg";
  static constexpr double kLoginCornerRadius = 2;
  static constexpr double kLoginBorderWidth = 1;
  static constexpr double kDimmedAlpha = 0.5;
  static constexpr double kSpacingAnimation = 0.25;
  // Spacing of the interface file, kept on screens the table does not name.
  static constexpr double kDefaultFirstViewHeight = 86;
  static constexpr double kDefaultSpace1 = 77;
  static constexpr double kDefaultSpace2 = 25;
  static constexpr double kDefaultSpace3 = 45;

  // Registers the screen under its interface file's name.
  static void registerInterfaceFile();

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // Actions of the interface file.
  void thirdLogin(uikit::UIControl& sender);
  void goBack();
  void yinsi();
  void yonghu();
  // A touch that ends on the screen outside the fields.
  void touchesEnded();

  void textFieldDidBeginEditing(uikit::UITextField& field) override;

  bool isPhoneValid() const;
  bool isCodeValid() const;

  std::shared_ptr<uikit::UIImageView> bgImageView;
  std::shared_ptr<uikit::UITextField> phoneTextField;
  std::shared_ptr<uikit::UITextField> codeTextField;
  std::shared_ptr<uikit::UIButton> sendCodeBtn;
  std::shared_ptr<uikit::UIButton> loginBtn;
  uikit::UIViewPtr thirdLoginBtnsBgView;
  std::shared_ptr<uikit::UIButton> wxBtn;
  std::shared_ptr<uikit::UIButton> qqBtn;
  std::shared_ptr<uikit::UIButton> wbBtn;
  double space1 = kDefaultSpace1;
  double space2 = kDefaultSpace2;
  double space3 = kDefaultSpace3;
  double firstViewHeight = kDefaultFirstViewHeight;
  double wbCenterX = 0;
  std::int32_t leftTime = 0;

 private:
  void buildElements();
  void setSpacingForScreen();
  void layoutElements();
  void animateLayout();
  void updateCommands();
  void sendCode();
  void countdownTick(foundation::Timer& timer);
  void login();
  void openPage(const char* path, const char* title);

  std::shared_ptr<uikit::UILabel> titleLabel_;
  std::shared_ptr<uikit::UILabel> otherWaysLabel_;
  std::shared_ptr<uikit::UIButton> agreementBtn_;
  std::shared_ptr<uikit::UIButton> safetyBtn_;
  bool sendCodeRunning_ = false;
  bool loginRunning_ = false;
  travel::Ticker countdown_;
};
