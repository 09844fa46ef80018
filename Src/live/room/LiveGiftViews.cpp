/*
 * Shows the gifts sent in a live room: small ones as sliding banners with a running counter, and
 * the animated big one on a stage that flies off the top. A small send first tries to join a
 * running banner with the same messageId; otherwise it waits in a queue until one of two lanes is
 * free. A banner that has left posts a notification, and that pulls the next waiting send into a
 * lane. The stage keeps its own queue and starts the next send when a run ends. Views must come
 * from create, because setUp builds the subviews that later methods use without checking.
 */
#include "Src/live/room/LiveGiftViews.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "Src/core/data/OtherUserObj.h"
#include "Src/live/room/ParticleAnimationView.h"
#include "Src/live/room/RoomToast.h"
#include "Src/live/session/VelqMacroFile.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINib.h"

namespace {

using foundation::Value;

// The phone's decelerating animation curve (its option bits).
constexpr unsigned long kCurveEaseOut = 2ul << 16;
constexpr const char* kScaleAnimationKey = "scaleAnimation";

// Banner geometry: the sender's circular picture, the two text lines and
// the gift picture that slides in to the right.
constexpr double kHeadSide = 38;
constexpr double kHeadInset = 2;
constexpr double kTextLeft = 45;
constexpr double kTextWidth = 95;
// Two lines of 19 starting at 2 cover 2 to 21 and 21 to 40, the same height as the picture, which
// spans 2 to 40. The text runs from 45 to 140 across, so it starts 5 points clear of the picture.
constexpr double kLineHeight = 19;
constexpr double kGiftSide = 42;
constexpr double kTextFontSize = 13;
// Where the counter sits relative to the banner's right edge and top.
constexpr double kCounterLeftFromRight = -30;
// With a height of 40 the counter stands 30 points above the banner and reaches 10 into it. It
// also starts 30 points inside the right edge and extends 70 beyond it, so a banner that clipped
// to its bounds would cut it off.
constexpr double kCounterTop = -30;
constexpr double kCounterWidth = 100;
constexpr double kCounterHeight = 40;
// The counter's colour (255, 83, 83) with its white outline.
constexpr double kCounterRed = 255, kCounterGreen = 83, kCounterBlue = 83;

// Big-gift stage geometry.
constexpr double kCircleSide = 120;
constexpr double kStageLabelHeight = 24;

// The key that ties repeated sends together. Callers treat an empty key as belonging to no group,
// so such sends are never merged.
std::string messageIdOf(const Value& ext) { return ext[extMsgDetailInfo]["messageId"].stringValue(); }

std::shared_ptr<uikit::UILabel> textLabel(const uikit::CGRect& frame) {
  auto label = std::make_shared<uikit::UILabel>(frame);
  label->setFont(uikit::UIFont::systemFontOfSize(kTextFontSize));
  label->setTextColor(uikit::UIColor::whiteColor());
  return label;
}

// Registers the builders of both the banner and the stage on the first call and does nothing on
// later ones. Each setUp calls it before loadNibNamed, so it does not matter which view is made
// first.
void registerNibs() {
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UINib::registerNib<LiveSmallGiftAnimationView>(
        LiveSmallGiftAnimationView::kNibName, [](LiveSmallGiftAnimationView& owner) {
          // The strip takes its size from the banner, so the banner must have its final frame
          // before the nib is loaded.
          const uikit::CGRect bounds = owner.bounds();
          auto strip = std::make_shared<uikit::UIView>(bounds);
          auto stripImage = std::make_shared<uikit::UIImageView>(bounds);
          const auto picture = uikit::UIImage::imageNamed(LiveSmallGiftAnimationView::kStripImage);
          stripImage->setImage(picture);
          stripImage->setBackgroundColor(uikit::UIColor::colorWithRed(0, 0, 0, 0.4));
          // Half the height as radius gives the strip fully round ends.
          stripImage->layer()->setCornerRadius(bounds.size.height / 2);
          strip->addSubview(stripImage);
          auto headFrame = std::make_shared<uikit::UIView>(
              uikit::CGRectMake(kHeadInset, kHeadInset, kHeadSide, kHeadSide));
          headFrame->setBackgroundColor(uikit::UIColor::whiteColor());
          auto head = std::make_shared<PersonHeadView>(uikit::CGRectMake(0, 0, kHeadSide, kHeadSide));
          headFrame->addSubview(head);
          strip->addSubview(headFrame);
          auto name = textLabel(uikit::CGRectMake(kTextLeft, 2, kTextWidth, kLineHeight));
          auto info = textLabel(uikit::CGRectMake(kTextLeft, 2 + kLineHeight, kTextWidth, kLineHeight));
          info->setTextColor(uikit::UIColor::colorWithRed(1, 0.85, 0.3, 1));
          strip->addSubview(name);
          strip->addSubview(info);
          // The owner holds the strip itself, while the head and the labels are weak references
          // kept alive by their superviews. Taking one of them out of the strip would make its
          // lock() come back empty.
          owner.bgView = strip;
          owner.bgImageView = stripImage;
          owner.personHeaderBgView = headFrame;
          owner.personHeaderView = head;
          owner.nameLabel = name;
          owner.giftInfoLabel = info;
          // The gift picture stays outside the strip so that it can slide in on its own, later
          // than the strip.
          owner.giftView = std::make_shared<uikit::UIImageView>(uikit::CGRectMake(0, 0, kGiftSide, kGiftSide));
          return std::vector<uikit::UIViewPtr>{strip};
        });
    uikit::UINib::registerNib<LiveBigGiftView>(LiveBigGiftView::kNibName, [](LiveBigGiftView& owner) {
      auto stage = std::make_shared<uikit::UIView>(
          uikit::CGRectMake(0, 0, LiveBigGiftView::kStageWidth, LiveBigGiftView::kStageHeight));
      // The circle is centred across the stage and starts at 24, just below the name label, as
      // does the rocket picture that is drawn over it.
      auto circle = std::make_shared<uikit::UIView>(uikit::CGRectMake(
          (LiveBigGiftView::kStageWidth - kCircleSide) / 2, kStageLabelHeight, kCircleSide, kCircleSide));
      circle->setBackgroundColor(uikit::UIColor::colorWithRed(0.9, 0.2, 0.2, 0.6));
      auto rocket = std::make_shared<uikit::UIImageView>(
          uikit::CGRectMake(0, kStageLabelHeight, LiveBigGiftView::kStageWidth,
                            LiveBigGiftView::kStageHeight - kStageLabelHeight));
      rocket->setContentMode(uikit::UIViewContentMode::ScaleAspectFit);
      auto name = textLabel(uikit::CGRectMake(0, 0, LiveBigGiftView::kStageWidth, kStageLabelHeight));
      name->setTextAlignment(uikit::NSTextAlignment::Center);
      stage->addSubview(circle);
      stage->addSubview(rocket);
      stage->addSubview(name);
      // This strong reference keeps the stage alive between runs, when it has no superview.
      owner.containerView = stage;
      owner.redCircle = circle;
      owner.nameLabel = name;
      owner.animatImageView = rocket;
      return std::vector<uikit::UIViewPtr>{};
    });
  });
}

// The format must take exactly one int. For "X %d" the longest result is "X -2147483648", 13
// characters and the terminator, which fits; snprintf would cut anything longer than the buffer.
std::string withNumber(const char* format, int number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

}  // namespace

// --- one banner ---

std::shared_ptr<LiveSmallGiftAnimationView> LiveSmallGiftAnimationView::create(const uikit::CGRect& frame) {
  auto banner = std::make_shared<LiveSmallGiftAnimationView>(frame);
  banner->setUp();
  return banner;
}

void LiveSmallGiftAnimationView::setUp() {
  registerNibs();
  uikit::UINib::loadNibNamed(kNibName, *this);
  const uikit::CGRect frame = this->frame();
  // The counter is built here and not in the nib, since its place depends on the banner's width.
  // It is added last and so is drawn over the strip and the gift picture.
  numLabel = std::make_shared<uikit::UILabel>(uikit::CGRectMake(frame.size.width + kCounterLeftFromRight, kCounterTop,
                                                                kCounterWidth, kCounterHeight));
  if (auto circle = personHeaderBgView.lock()) circle->layer()->setCornerRadius(circle->frame().size.width / 2);
  if (bgView) addSubview(bgView);
  if (giftView) addSubview(giftView);
  addSubview(numLabel);
  setHidden(true);
  numLabel->setHidden(true);
  // Leaving moves the banner's frame upwards, so the resting top is remembered here for the next
  // start.
  defaultTop = frame.origin.y;
  animationCount = 0;
}

// Fills in the sender and the gift, then either counts one more on the running banner or starts a
// new run. A combo ignores startNum and always adds exactly one.
void LiveSmallGiftAnimationView::showWithExtDic(const Value& ext, bool isCombo, int startNum) {
  const Value& detail = ext[extMsgDetailInfo];
  // While the banner runs, the lanes compare this id with new sends to find combos.
  uidAndGiftIdUniqueId = detail["messageId"].stringValue();
  const auto sender = OtherUserObj::convertMessageExtUserInfoToUserObj(ext[extMsgUserInfo]);
  if (auto head = personHeaderView.lock()) head->setUpWithUserObjAndTapToGoToPersonPage(sender);
  if (auto name = nameLabel.lock()) name->setText(sender ? sender->username : std::string());
  if (auto info = giftInfoLabel.lock()) info->setText("送了" + uikit::isolatedField(detail["name"].stringValue()));
  // No placeholder and no fade: the banner slides the picture in itself.
  if (giftView) YYWebGetImage::setImageWithImageView(giftView, detail["pic"].stringValue(), nullptr, false);
  if (isCombo) {
    ++currentNum;
    // A hidden counter means the banner is still sliding in. The send is then only counted, and
    // the end of the slide shows the total: a start at 1 with two combos during the slide first
    // shows "X 3".
    if (!numLabel->isHidden()) doScaleAnimation();
    return;
  }
  setToDefaultAndStartNum(startNum);
  doMoveAnimation();
}

// Undoes what the previous run left behind, namely the raised frame, the zero alpha and the hidden
// state, and parks both moving parts off to the left. It has to run before doMoveAnimation, which
// animates from these positions.
void LiveSmallGiftAnimationView::setToDefaultAndStartNum(int num) {
  uikit::CGRect frame = this->frame();
  frame.origin.y = defaultTop;
  setFrame(frame);
  const double width = frame.size.width;
  if (bgView) {
    uikit::CGRect strip = bgView->frame();
    strip.origin.x = -2 * width;
    bgView->setFrame(strip);
  }
  if (giftView) {
    uikit::CGRect gift = giftView->frame();
    // Aligns the bottom of the picture with the bottom of the banner; a picture taller than the
    // banner sticks out above it.
    gift.origin.y = frame.size.height - gift.size.height;
    gift.origin.x = -2 * width;
    giftView->setFrame(gift);
  }
  setAlpha(1);
  numLabel->setHidden(true);
  setHidden(false);
  currentNum = num;
}

// Runs two slides side by side: the strip starts at once, the gift picture after its delay. The
// counter appears only when the picture has arrived, and from then on combos animate it directly.
void LiveSmallGiftAnimationView::doMoveAnimation() {
  const double width = frame().size.width;
  uikit::UIView::animateWithDuration(kGiftSlideSeconds, kGiftSlideDelaySeconds, kCurveEaseOut,
                                     whileAlive([this, width] {
                                       if (!giftView) return;
                                       uikit::CGRect gift = giftView->frame();
                                       gift.origin.x = width - kGiftInset;
                                       giftView->setFrame(gift);
                                     }),
                                     whileAlive([this](bool) {
                                       numLabel->setHidden(false);
                                       doScaleAnimation();
                                     }));
  uikit::UIView::animateWithDuration(kStripSlideSeconds, whileAlive([this] {
                                       if (!bgView) return;
                                       uikit::CGRect strip = bgView->frame();
                                       strip.origin.x = 0;
                                       bgView->setFrame(strip);
                                     }));
}

uikit::NSAttributedString LiveSmallGiftAnimationView::getAttributedStringWithText(const std::string& text) {
  auto style = std::make_shared<uikit::NSParagraphStyle>();
  style->alignment = uikit::NSTextAlignment::Center;
  // The text system draws no outlines: a tight white glow stands in for it.
  auto outline = std::make_shared<uikit::NSShadow>();
  // Without an offset the glow spreads evenly on all sides, as an outline would.
  outline->shadowOffset = {0, 0};
  outline->shadowBlurRadius = 2;
  outline->shadowColor = uikit::UIColor::whiteColor();
  return uikit::NSAttributedString(
      text, {uikit::UIFont::systemFontOfSize(kCounterFontSize),
             uikit::UIColor::colorWithRed(kCounterRed / 255, kCounterGreen / 255, kCounterBlue / 255, 1), style,
             outline});
}

// Each call adds one to animationCount and gives it back a hold after its animation stops, so only
// the last outstanding call sends the banner away. If a combo comes during the first hold, the
// count goes from 1 to 2, the first hold brings it to 1 and nothing happens, and the second brings
// it to 0 and the banner leaves.
void LiveSmallGiftAnimationView::doScaleAnimation() {
  ++animationCount;
  numLabel->layer()->removeAllAnimations();
  numLabel->setAttributedText(getAttributedStringWithText(withNumber("X %d", currentNum)));
  auto scale = uikit::CAAnimation::keyframeAnimationWithKeyPath("transform.scale");
  scale.duration = kCounterSeconds;
  scale.values = {4.0, 0.0, 1.5, 1.0};
  // Key times are fractions of kCounterSeconds: the number starts at four times its size, shrinks
  // to nothing at a quarter, overshoots to 1.5 at 0.7 and ends at 1. Ending at the label's normal
  // size avoids a jump when the animation is over.
  scale.keyTimes = {0, 0.25, 0.7, 1};
  scale.delegate = std::make_shared<AnimationDelegate>(whileAlive([this] {
    after(kHoldSeconds, [this] {
      if (--animationCount == 0) handleAfterAllScaleAnimation();
    });
  }));
  numLabel->layer()->addAnimation(scale, kScaleAnimationKey);
}

void LiveSmallGiftAnimationView::handleAfterAllScaleAnimation() {
  // Cleared before the exit begins, so a send that arrives while the banner fades no longer counts
  // as its combo and goes to the queue instead.
  uidAndGiftIdUniqueId.reset();
  uikit::UIView::animateWithDuration(kExitSeconds, whileAlive([this] {
                                       uikit::CGRect frame = this->frame();
                                       frame.origin.y -= kExitRise;
                                       setFrame(frame);
                                       setAlpha(0);
                                     }),
                                     whileAlive([this](bool) {
                                       setHidden(true);
                                       // Posted only after the banner is hidden, as the signal for
                                       // the lanes to look for the next waiting send.
                                       foundation::NotificationCenter::defaultCenter().postNotificationName(
                                           LiveSmallGiftAnimationViewAnimationFinish, Value(), Value(), this);
                                     }));
}

// --- the two lanes ---

std::shared_ptr<LiveSmallGiftView> LiveSmallGiftView::create(const uikit::CGRect& frame) {
  auto lanes = std::make_shared<LiveSmallGiftView>(frame);
  lanes->setUp();
  return lanes;
}

LiveSmallGiftView::~LiveSmallGiftView() {
  // The notification centre keeps a block observer registered until it is removed, so the token
  // must be given back here.
  foundation::NotificationCenter::defaultCenter().removeObserver(finishObserver_);
}

void LiveSmallGiftView::setUp() {
  setBackgroundColor(uikit::UIColor::clearColor());
  // No sender is named, so the finish of any banner triggers a look at the queue. That does no
  // harm, since the call does nothing without a waiting send or a free lane.
  finishObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      LiveSmallGiftAnimationViewAnimationFinish, nullptr, nullptr,
      whileAlive([this](const foundation::Notification&) { showSmallGiftAnimationView(); }));
  topAnimationView = LiveSmallGiftAnimationView::create(uikit::CGRectMake(0, 0, kLaneWidth, kLaneHeight));
  bottomAnimationView = LiveSmallGiftAnimationView::create(uikit::CGRectMake(0, kLowerLaneTop, kLaneWidth, kLaneHeight));
  addSubview(topAnimationView);
  addSubview(bottomAnimationView);
}

void LiveSmallGiftView::showWithExtDic(const Value& ext) {
  if (ext.isNull()) return;
  const std::string key = messageIdOf(ext);
  for (const auto& lane : {bottomAnimationView, topAnimationView}) {
    // Only a busy lane with the same non-empty id takes the send as a combo; it then never enters
    // the queue.
    if (!lane->isFree() && !key.empty() && lane->uidAndGiftIdUniqueId == key) {
      lane->showWithExtDic(ext, true, 0);
      return;
    }
  }
  animationArray.push_back(ext);
  showSmallGiftAnimationView();
}

// Starts at most one banner per call and prefers the lower lane. With both lanes busy the sends
// stay queued until a finish notification calls this again.
void LiveSmallGiftView::showSmallGiftAnimationView() {
  if (animationArray.empty()) return;
  if (bottomAnimationView->isFree()) {
    trueShowSmallGiftAnimationViewWith(*bottomAnimationView);
  } else if (topAnimationView->isFree()) {
    trueShowSmallGiftAnimationViewWith(*topAnimationView);
  }
}

// The queue must not be empty. The first send is copied, because its element is erased before the
// banner is shown.
void LiveSmallGiftView::trueShowSmallGiftAnimationViewWith(LiveSmallGiftAnimationView& lane) {
  const Value first = animationArray.front();
  const std::string key = messageIdOf(first);
  // The oldest send and every waiting send of the same gift start one banner.
  const auto taken = std::stable_partition(animationArray.begin() + 1, animationArray.end(),
                                           [&](const Value& ext) { return key.empty() || messageIdOf(ext) != key; });
  const int count = 1 + static_cast<int>(animationArray.end() - taken);
  // The tail goes first, because erasing the front element would invalidate the iterator taken.
  animationArray.erase(taken, animationArray.end());
  animationArray.erase(animationArray.begin());
  lane.showWithExtDic(first, false, count);
}

// --- the big-gift stage ---

std::shared_ptr<LiveBigGiftView> LiveBigGiftView::create(const uikit::CGRect& frame) {
  auto stage = std::make_shared<LiveBigGiftView>(frame);
  stage->setUp();
  return stage;
}

void LiveBigGiftView::setUp() {
  registerNibs();
  uikit::UINib::loadNibNamed(kNibName, *this);
  setBackgroundColor(uikit::UIColor::clearColor());
  // Touches pass through the stage to the views beneath it, even while a gift plays.
  setUserInteractionEnabled(false);
  if (auto circle = redCircle.lock()) circle->layer()->setCornerRadius(circle->frame().size.width / 2);
}

std::string LiveBigGiftView::bannerText(const Value& ext) {
  const auto sender = OtherUserObj::convertMessageExtUserInfoToUserObj(ext[extMsgUserInfo]);
  return "'" + uikit::isolatedField(sender ? sender->username : std::string()) + "'送了" +
         uikit::isolatedField(ext[extMsgDetailInfo]["name"].stringValue());
}

void LiveBigGiftView::showWithExtDic(const Value& ext) {
  if (ext.isNull()) return;
  // Only one gift id has an animation here. Any other gift brings up a toast and is not queued.
  if (ext[extMsgDetailInfo]["gift_id"].stringValue() != kAnimatedGiftId) {
    travel::roomtoast::showOverRootNavigation(kUnsupportedToast);
    return;
  }
  animationArray.push_back(ext);
  showBigGiftAnimationView();
}

// Called both for a new send and at the end of a run, so queued gifts play one after another and
// never overlap.
void LiveBigGiftView::showBigGiftAnimationView() {
  if (!animationArray.empty() && containerView && !isPlaying()) handleToShowBigGiftAnimationView();
}

void LiveBigGiftView::handleToShowBigGiftAnimationView() {
  const Value ext = animationArray.front();
  std::erase(animationArray, ext);
  const uikit::CGRect bounds = this->bounds();
  // The previous run left the stage above the top edge, so each run first puts it back at the
  // bottom centre.
  uikit::CGRect stage = containerView->frame();
  stage.origin.x = (bounds.size.width - stage.size.width) / 2;
  stage.origin.y = bounds.size.height - stage.size.height;
  containerView->setFrame(stage);
  addSubview(containerView);
  if (auto name = nameLabel.lock()) name->setText(bannerText(ext));
  if (auto rocket = animatImageView.lock()) {
    const std::string path = foundation::Bundle::pathForResource(kRocketImage, "gif");
    const auto data = path.empty() ? std::nullopt : foundation::FileManager::contentsAtPath(path);
    // If the picture file is missing or unreadable the image is cleared, and the stage still plays
    // with its circle and text.
    rocket->setImage(data ? uikit::UIImage::animatedImageWithGIFData(*data) : nullptr);
  }
  // The hold is the delay of the animation: the stage stands still for kHoldSeconds, then rises
  // until its bottom edge meets the top of the view.
  uikit::UIView::animateWithDuration(kLeaveSeconds, kHoldSeconds, kCurveEaseOut, whileAlive([this] {
                                       uikit::CGRect frame = containerView->frame();
                                       frame.origin.y = -frame.size.height;
                                       containerView->setFrame(frame);
                                     }),
                                     whileAlive([this](bool) {
                                       containerView->removeFromSuperview();
                                       showBigGiftAnimationView();
                                     }));
}
