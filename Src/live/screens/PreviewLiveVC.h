#pragma once
// PreviewLiveVC: the step between choosing to go live and being live. The
// host types an optional title, may share the app's default share content,
// and taps start: a 3-2-1 count-down follows, then "createLive" with the
// title and the ISO country code of where the phone is; an accepted live
// opens the host's live screen (through the dispatcher) and the preview
// goes away. Presented modally over the root navigation controller.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Src/ui/BaseViewController.h"
#include "Src/ui/Ticker.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextView.h"

class PreviewLiveVC : public BaseViewController {
 public:
  static constexpr const char* kBackgroundImageName = "live_bg.png";
  static constexpr const char* kModule = "Live";
  static constexpr const char* kCreateAction = "createLive";
  static constexpr const char* kPlaceholder = "给直播写个标题吧";
  // The count-down starts one above the first digit shown.
  static constexpr std::int64_t kCountDownStart = 4;
  static constexpr double kCountDownInterval = 1.0;
  static constexpr double kCoverAlpha = 0.8;
  static constexpr double kStartCornerRadius = 8;
  static constexpr double kStartBorderWidth = 1;
  // Layout.
  static constexpr double kSideMargin = 30;
  static constexpr double kTitleTop = 120;
  static constexpr double kTitleHeight = 80;
  static constexpr double kShareTop = 220;
  static constexpr double kShareGap = 14;
  static constexpr double kLiveBtnAreaHeight = 100;
  static constexpr double kStartHeight = 44;
  static constexpr double kCloseSide = 44;
  static constexpr double kTimerFontSize = 120;

  PreviewLiveVC() = default;
  ~PreviewLiveVC() override;

  void loadView() override;
  void viewDidLoad() override;

  // Actions of the interface file.
  void startLive();
  void close();

  void countDown();
  void handleWhenGoBackWithAnimation(bool animated);
  void hideKeyboard();
  void initShareBtns();
  void shareBtnClick(uikit::UIControl& sender);
  // A keyboard transition: the start button's area follows the keyboard.
  void keyboardChangedWithTransition(const foundation::Value& userInfo);

  // Outlets.
  std::shared_ptr<uikit::UITextView> myTextView;
  std::shared_ptr<uikit::UILabel> tipsLabel;
  std::shared_ptr<uikit::UIButton> startLiveBtn;
  std::shared_ptr<uikit::UIButton> closeBtn;
  uikit::UIViewPtr liveBtnBgView;
  double liveBtnBgViewBottomSpace = 0;
  uikit::UIViewPtr shareBtnsBgView;
  std::shared_ptr<uikit::UIImageView> bgImageView;
  uikit::UIViewPtr timerBgView;
  std::shared_ptr<uikit::UILabel> timerLabel;

  travel::Ticker myTimer;
  std::int64_t time = 0;
  std::optional<std::string> countryCode;

 protected:
  // Ended by a route from outside: no countdown, no broadcast created.
  void presentationWasCancelled() override;

 private:
  // The countdown, the keyboard and the screen's requests stop.
  void stopWork();
  void layoutLiveBtnArea();
  void refreshPlaceholder();
  void showTime();
  void createLive();
  void stopTimer();
  void stopObservingKeyboard();

  std::shared_ptr<foundation::NotificationCenter::ObserverToken> keyboardObserver_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> textObserver_;
};
