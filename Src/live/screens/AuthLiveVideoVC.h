#pragma once
// AuthLiveVideoVC: the form that makes a user a host: name, mobile number,
// an SMS code sent to that number and an optional invite code. Its two
// buttons follow the fields instead of showing validation messages: each is
// enabled only while its fields are acceptable and no request (or, for the
// code, no 61 s wait) of its own is running. What the server answers is
// shown by the server API client. An accepted form stores "auth" = 1 for
// the user and opens the broadcast preview in its place.
//
// The mobile number is trimmed of white space and line breaks at both ends
// once; the rule checks that text and the requests send it.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Src/ui/CodeCountdown.h"
#include "Src/ui/Ticker.h"
#include "Src/ui/BaseViewController.h"
#include "platform/foundation/Timer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"

class AuthLiveVideoVC : public BaseViewController {
 public:
  static constexpr std::int32_t kCountdownTicks = 61;
  static constexpr double kCountdownInterval = 1.0;
  static constexpr std::size_t kMobileLength = 11;
  static constexpr std::size_t kMinCodeLength = 4;
  static constexpr std::size_t kMinNameLength = 2;
  static constexpr const char* kSendCodeTitle = travel::codecountdown::kSendCodeTitle;
  static constexpr const char* kAgreementPath = "/common/live_agreement.html";
  static constexpr const char* kAgreementTitle = "漫拓主播协议";
  static constexpr double kLineHeight = 0.5;
  static constexpr double kSendCodeCornerRadius = 5;
  static constexpr double kFieldCornerRadius = 6;
  // Layout.
  static constexpr double kSideMargin = 15;
  static constexpr double kFieldHeight = 48;
  static constexpr double kFieldGap = 12;
  static constexpr double kSendCodeWidth = 100;

  AuthLiveVideoVC() = default;

  void loadView() override;
  void viewDidLoad() override;

  // Actions of the interface file.
  void goBack();
  void goToAgreement();
  // A touch on the background: editing ends in all four fields.
  void touchesBegan();
  void handleWhenGoBack(bool animated);

  // The commands the two buttons run.
  void sendCodeSingal();
  void submitSingal();

  // The field rules.
  bool isNameValid() const;
  bool isMobileValid() const;
  bool isCodeValid() const;
  // The mobile number as checked and sent.
  std::string mobile() const;

  // Outlets.
  std::shared_ptr<uikit::UITextField> nameTextField;
  std::shared_ptr<uikit::UITextField> phoneTextField;
  std::shared_ptr<uikit::UITextField> codeTextField;
  std::shared_ptr<uikit::UITextField> inviteCodeTextField;
  std::shared_ptr<uikit::UIButton> sendCodeBtn;
  std::shared_ptr<uikit::UIButton> submitBtn;
  std::shared_ptr<uikit::UIButton> backBtn;
  std::shared_ptr<uikit::UIButton> agreementBtn;
  uikit::UIViewPtr navTopContentView;
  double lineHeight1 = 1, lineHeight2 = 1, lineHeight3 = 1, lineHeight4 = 1;
  uikit::UIViewPtr bgView1, bgView2, bgView3, bgView4;
  std::int32_t leftTime = 0;

 private:
  void updateCommands();
  void countdownTick(foundation::Timer& timer);

  bool sendCodeRunning_ = false;
  bool submitRunning_ = false;
  travel::Ticker countdown_;
};
