/*
 * Builds the launch advert's views in code, picks its two pictures by the screen's pixel size and
 * runs the countdown. loadView creates the views, then viewDidLoad calls setUp, which fills them,
 * starts the timer and records the showing, so obj has to be set before the view loads. Countdown,
 * close button and tap all end in removeLaunchViewWithAnimation, which stops the timer before it
 * dismisses.
 */
#include "Src/account/ads/LaunchADView.h"

#include <cmath>
#include <cstdio>

#include "Src/account/ads/ADManager.h"
#include "Src/core/goToVC.h"
#include "Src/ui/SysFun.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

constexpr double kBadgeSide = 36;
constexpr double kBadgeInset = 15;
constexpr double kCountdownFontSize = 15;

// Points times scale give pixels: 375 x 667 at scale 2 is 750 x 1334. Both sides are rounded, so a
// small fraction in the product does not miss the match.
bool screenIs(double width, double height) {
  const uikit::CGRect bounds = uikit::UIScreen::mainScreen().bounds();
  const double scale = uikit::UIScreen::mainScreen().scale();
  return std::lround(bounds.size.width * scale) == std::lround(width) &&
         std::lround(bounds.size.height * scale) == std::lround(height);
}

std::shared_ptr<uikit::UIView> roundedBadge(const uikit::CGRect& frame) {
  auto badge = std::make_shared<uikit::UIView>(frame);
  badge->setBackgroundColor(uikit::UIColor::colorWithWhite(0, 0.5));
  badge->layer()->setCornerRadius(LaunchADView::kCornerRadius);
  return badge;
}

}  // namespace

// The interface file "LaunchADView": the launch picture filling the screen,
// the advert picture over it, the countdown at the top right and the close
// button below it.
void LaunchADView::loadView() {
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  auto root = std::make_shared<uikit::UIView>(screen);
  root->setBackgroundColor(uikit::UIColor::blackColor());
  launchBgView = std::make_shared<uikit::UIImageView>(screen);
  launchTrueImageView = std::make_shared<uikit::UIImageView>(screen);
  // Aspect fill lets a picture reach beyond its frame, so the clipping set next is needed to cut
  // it at the edges.
  launchTrueImageView->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  launchTrueImageView->setClipsToBounds(true);
  launchBgView->addSubview(launchTrueImageView);
  // The badges are added to the root after this view, not into it. They lie on top, and a touch on
  // the close button does not reach the tap recognizer that setUp puts on launchBgView.
  root->addSubview(launchBgView);

  // On a 320 point wide screen left is 320 - 15 - 36 = 269. The countdown badge starts at y 35,
  // the close badge at 15 + 20 + 36 + 8 = 79.
  const double left = screen.size.width - kBadgeInset - kBadgeSide;
  timeLabelBgView = roundedBadge(uikit::CGRectMake(left, kBadgeInset + 20, kBadgeSide, kBadgeSide));
  timeLabel = std::make_shared<uikit::UILabel>(timeLabelBgView->bounds());
  timeLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  timeLabel->setTextColor(uikit::UIColor::whiteColor());
  timeLabel->setFont(uikit::UIFont::systemFontOfSize(kCountdownFontSize));
  timeLabelBgView->addSubview(timeLabel);
  root->addSubview(timeLabelBgView);

  deleteBtnBgView = roundedBadge(uikit::CGRectMake(left, kBadgeInset + 20 + kBadgeSide + 8, kBadgeSide, kBadgeSide));
  deleteBtn = std::make_shared<uikit::UIButton>(deleteBtnBgView->bounds());
  deleteBtn->setTitle("✕", uikit::UIControlStateNormal);
  deleteBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  deleteBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { close(); }), uikit::UIControlEventTouchUpInside);
  deleteBtnBgView->addSubview(deleteBtn);
  root->addSubview(deleteBtnBgView);
  setView(root);
}

void LaunchADView::viewDidLoad() {
  uikit::UIViewController::viewDidLoad();
  setUp();
}

LaunchADView::Pictures LaunchADView::picturesForScreen(const ADObj& ad) {
  Pictures chosen;
  if (screenIs(640, 1136)) {
    chosen = {"launch5.png", ad.pic5S};
  } else if (screenIs(640, 960) || SysFun::isPadRunWithJustIPhoneAPP()) {
    chosen = {"launch4.png", ad.pic4S};
  } else if (screenIs(750, 1334)) {
    chosen = {"launch6.png", ad.pic6};
  } else if (screenIs(1242, 2208)) {
    chosen = {"launch6p.png", ad.pic6P};
  } else {
    // With no launch picture for the size, setUp skips the empty name and the root's black stays
    // behind the advert.
    chosen = {"", ad.pic5S};
  }
  // An address of 9 characters is replaced, one of 10 stays. pic5S is not measured itself, so the
  // result may still be empty.
  if (chosen.advertURL.size() <= kShortestUsableURL) chosen.advertURL = ad.pic5S;
  return chosen;
}

void LaunchADView::setUp() {
  timeLabelBgView->layer()->setCornerRadius(kCornerRadius);
  deleteBtnBgView->layer()->setCornerRadius(kCornerRadius);
  const Pictures pictures = obj ? picturesForScreen(*obj) : Pictures{};
  if (!pictures.launchPicture.empty()) launchBgView->setImage(uikit::UIImage::imageNamed(pictures.launchPicture));
  launchBgView->setUserInteractionEnabled(true);
  YYWebGetImage::setImageWithImageView(launchTrueImageView, pictures.advertURL, nullptr, false);
  launchBgView->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
      whileAlive([this](uikit::UIGestureRecognizer&) { launchTapToDoSomething(); })));
  leftTime = kCountdownStart;
  myTimer.start(kTickSeconds, whileAlive([this](foundation::Timer&) { refreshTheLabel(); }));
  // The showing counts from loading on, so an advert closed at once has also used up its turn.
  if (obj) ADManager::todayThisPlaceHasDislayWithADObj(*obj);
}

// The first tick shows 4 and leaves 3. The fifth shows 0, brings leftTime to -1 and closes the
// screen.
void LaunchADView::refreshTheLabel() {
  timeLabel->setText(std::to_string(leftTime));
  --leftTime;
  if (leftTime == -1) removeLaunchView();
}

void LaunchADView::removeLaunchView() { removeLaunchViewWithAnimation(true); }

void LaunchADView::removeLaunchViewWithAnimation(bool animated) {
  myTimer.stop();
  // Without a presenter there is nothing to dismiss, and the call just stops the timer.
  if (presentingViewController()) dismissViewControllerAnimated(animated);
}

void LaunchADView::close() { removeLaunchView(); }

void LaunchADView::launchTapToDoSomething() {
  // Only the jump and the report need an advert with a type of 0 or more; the tap closes the
  // screen in either case.
  if (obj && obj->goToType >= 0) {
    goToVC::sharedInstance()->goToADSomewhereWithADObj(*obj);
    ADManager::sharedInstance()->addStatiusWhenADClickedWithObj(*obj);
  }
  removeLaunchViewWithAnimation(false);
}
