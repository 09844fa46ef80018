#pragma once
// FeedbackViewController: the user writes a question or suggestion and a
// contact and sends both ("Index"/"feedback") with the platform code, the
// app version, a coarse phone model and the system version. The submit
// button is enabled while both trimmed texts are non-empty and no request
// runs; the trimmed texts are sent. A success closes this screen 0.7 s
// later (and only it, wherever it then is in the stack); a failure keeps
// both texts.
//
// Thread safety: main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Src/ui/BaseViewController.h"
#include "Src/ui/XHMessageTextView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"

class FeedbackViewController : public BaseViewController {
 public:
  static constexpr const char* kInterfaceFile = "FeedbackViewController";
  static constexpr const char* kPlaceHolder = "请输入您的问题或者反馈";
  static constexpr const char* kPlatform = "2";
  static constexpr std::int32_t kAppVersion = 101;
  static constexpr double kSmallContentHeight = 150;
  static constexpr double kContentHeight = 200;
  static constexpr double kCloseDelay = 0.7;

  static void registerInterfaceFile();
  // The phone model by the main screen's size in pixels.
  static std::string phoneVersion();

  ~FeedbackViewController() override;
  void viewDidLoad() override;
  // Gives the feedback text the focus.
  void viewDidAppear(bool animated) override;
  // Sends the feedback; `done` gets the reply's success flag once.
  void feedBackSiganl(std::function<void(bool success)> done);
  // The submit button's command: sends, with the button disabled meanwhile.
  void submit();
  void touchesBegan();
  void goBack();
  // Enabled exactly while both trimmed texts are non-empty and nothing is
  // being sent.
  void updateSubmitEnabled();

  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UILabel> titleLabel;
  uikit::UIViewPtr contentView;
  double contentViewHeight = kContentHeight;
  std::shared_ptr<XHMessageTextView> inputTextView;
  uikit::UIViewPtr contactBgView;  // the contact field's box
  std::shared_ptr<uikit::UITextField> contactTextField;
  std::shared_ptr<uikit::UIButton> submitBtn;

 private:
  void buildViews();
  bool submitting_ = false;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> textObserver_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> fieldObserver_;
};
