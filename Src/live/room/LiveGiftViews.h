#pragma once
// The room's gift animations. Each accepted gift announcement reaches one
// of two views as its message extension:
//  - LiveSmallGiftView: two banner lanes (LiveSmallGiftAnimationView) that
//    slide in a banner naming the sender and the gift with a growing
//    counter; sends with the same "messageId" (a combo) raise the counter of
//    the banner on show, or wait in the queue and start a banner at their
//    count. The lower lane is used first.
//  - LiveBigGiftView: a stage that plays big gifts one after the other;
//    only gift "8" (the rocket) has an animation, any other shows a toast.
// A banner that has left posts "LiveSmallGiftAnimationViewAnimationFinish"
// with itself as object.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Src/account/people/PersonHeadView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

inline constexpr const char* LiveSmallGiftAnimationViewAnimationFinish = "LiveSmallGiftAnimationViewAnimationFinish";

class LiveSmallGiftAnimationView : public uikit::UIView {
 public:
  static constexpr const char* kNibName = "LiveSmallGiftAnimationView";
  static constexpr const char* kStripImage = "live_bg_gift";
  static constexpr double kGiftSlideDelaySeconds = 0.2;
  static constexpr double kGiftSlideSeconds = 0.4;
  static constexpr double kStripSlideSeconds = 0.5;
  // The gift picture stops this far inside the banner's right edge.
  static constexpr double kGiftInset = 45;
  static constexpr double kCounterSeconds = 0.6;
  static constexpr double kHoldSeconds = 1.5;
  static constexpr double kExitSeconds = 0.25;
  static constexpr double kExitRise = 10;
  static constexpr double kCounterFontSize = 25;

  static std::shared_ptr<LiveSmallGiftAnimationView> create(const uikit::CGRect& frame);
  explicit LiveSmallGiftAnimationView(const uikit::CGRect& frame) : uikit::UIView(frame) {}

  // A banner is free while hidden.
  bool isFree() const { return isHidden(); }
  void showWithExtDic(const foundation::Value& ext, bool isCombo, int startNum);
  void setToDefaultAndStartNum(int num);
  void doMoveAnimation();
  void doScaleAnimation();
  void handleAfterAllScaleAnimation();
  static uikit::NSAttributedString getAttributedStringWithText(const std::string& text);

  uikit::UIViewPtr bgView;
  std::weak_ptr<uikit::UIImageView> bgImageView;
  std::weak_ptr<uikit::UIView> personHeaderBgView;
  std::weak_ptr<PersonHeadView> personHeaderView;
  std::weak_ptr<uikit::UILabel> nameLabel;
  std::weak_ptr<uikit::UILabel> giftInfoLabel;
  std::shared_ptr<uikit::UIImageView> giftView;
  std::shared_ptr<uikit::UILabel> numLabel;
  std::int32_t currentNum = 0;
  double defaultTop = 0;
  std::int32_t animationCount = 0;
  // The combo key of the banner on show; empty when it takes no more combos.
  std::optional<std::string> uidAndGiftIdUniqueId;

 private:
  void setUp();
};

class LiveSmallGiftView : public uikit::UIView {
 public:
  static constexpr double kLaneWidth = 180;
  static constexpr double kLaneHeight = 42;
  static constexpr double kLowerLaneTop = 75;

  static std::shared_ptr<LiveSmallGiftView> create(const uikit::CGRect& frame);
  explicit LiveSmallGiftView(const uikit::CGRect& frame) : uikit::UIView(frame) {}
  ~LiveSmallGiftView() override;

  void showWithExtDic(const foundation::Value& ext);
  void showSmallGiftAnimationView();

  std::shared_ptr<LiveSmallGiftAnimationView> topAnimationView;
  std::shared_ptr<LiveSmallGiftAnimationView> bottomAnimationView;
  std::vector<foundation::Value> animationArray;

 private:
  void setUp();
  void trueShowSmallGiftAnimationViewWith(LiveSmallGiftAnimationView& lane);
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> finishObserver_;
};

class LiveBigGiftView : public uikit::UIView {
 public:
  static constexpr const char* kNibName = "LiveBigGiftView";
  static constexpr const char* kAnimatedGiftId = "8";
  static constexpr const char* kRocketImage = "gift_rocket";
  static constexpr const char* kUnsupportedToast = "不支持此礼物动画，请升级新版本。";
  static constexpr double kHoldSeconds = 2.5;
  static constexpr double kLeaveSeconds = 5.5;
  static constexpr double kStageWidth = 240;
  static constexpr double kStageHeight = 240;

  static std::shared_ptr<LiveBigGiftView> create(const uikit::CGRect& frame);
  explicit LiveBigGiftView(const uikit::CGRect& frame) : uikit::UIView(frame) {}

  // The banner's line for a gift message's extension: "'<sender>'送了<gift>",
  // the sender's name and the gift's each an isolate of its own.
  static std::string bannerText(const foundation::Value& ext);

  void showWithExtDic(const foundation::Value& ext);
  void showBigGiftAnimationView();
  void handleToShowBigGiftAnimationView();
  bool isPlaying() const { return containerView && containerView->superview().get() == this; }

  std::vector<foundation::Value> animationArray;
  uikit::UIViewPtr containerView;
  std::weak_ptr<uikit::UIView> redCircle;
  std::weak_ptr<uikit::UILabel> nameLabel;
  std::weak_ptr<uikit::UIImageView> animatImageView;

 private:
  void setUp();
};
