/*
 * Lets a broadcaster prepare a live: type a title, share it, then start. A tap on the start button
 * runs a countdown under a full-screen cover; when it reaches zero, the title and the country
 * found by the location lookup go to the server, and a successful reply opens the broadcast screen
 * and closes this one. The start button's strip follows the keyboard through one stored bottom
 * offset. Both ways out, closing and a cancelled presentation, go through stopWork, which ends the
 * countdown and the keyboard observation.
 */
#include "Src/live/screens/PreviewLiveVC.h"

#include <algorithm>

#include "Src/account/social/ShareTile.h"
#include "Src/account/social/ShareView.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/MHandle.h"
#include "Src/core/goToVC.h"
#include "Src/live/screens/ShareResultToast.h"
#include "Src/ui/CLocationManager.h"
#include "platform/uikit/NSValue.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

using foundation::Value;

// The text observer lives until here, while the keyboard observer may already have been removed by
// stopWork; stopObservingKeyboard does nothing in that case.
PreviewLiveVC::~PreviewLiveVC() {
  stopObservingKeyboard();
  if (textObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(textObserver_);
}

// Builds the whole view tree in code. Later subviews lie above earlier ones, so the countdown
// cover is added last.
void PreviewLiveVC::loadView() {
  const uikit::CGRect bounds = uikit::UIScreen::mainScreen().bounds();
  auto root = std::make_shared<uikit::UIView>(bounds);
  root->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
      whileAlive([this](uikit::UIGestureRecognizer&) { hideKeyboard(); })));
  // Must come before layoutLiveBtnArea below, which reads its bounds from view().
  setView(root);

  bgImageView = std::make_shared<uikit::UIImageView>(bounds);
  bgImageView->setUserInteractionEnabled(false);
  root->addSubview(bgImageView);

  closeBtn = std::make_shared<uikit::UIButton>();
  closeBtn->setFrame({{bounds.size.width - kCloseSide - 10, 20}, {kCloseSide, kCloseSide}});
  closeBtn->setTitle("关闭", uikit::UIControlStateNormal);
  closeBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  closeBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { close(); }), uikit::UIControlEventTouchUpInside);
  root->addSubview(closeBtn);

  const double width = bounds.size.width - 2 * kSideMargin;
  myTextView = std::make_shared<uikit::UITextView>();
  myTextView->setFrame({{kSideMargin, kTitleTop}, {width, kTitleHeight}});
  myTextView->setBackgroundColor(uikit::UIColor::clearColor());
  myTextView->setTextColor(uikit::UIColor::whiteColor());
  myTextView->setFont(uikit::UIFont::systemFontOfSize(20));
  root->addSubview(myTextView);
  tipsLabel = std::make_shared<uikit::UILabel>();
  // The offsets of 5 and 8 match a text view's default line padding and top inset, so the
  // placeholder sits where the typed text will begin. A label takes no touches by default, so a
  // tap on it still reaches the text view.
  tipsLabel->setFrame({{kSideMargin + 5, kTitleTop + 8}, {width, 24}});
  tipsLabel->setText(kPlaceholder);
  tipsLabel->setTextColor(uikit::UIColor::colorWithWhite(1, 0.6));
  tipsLabel->setFont(uikit::UIFont::systemFontOfSize(20));
  root->addSubview(tipsLabel);

  shareBtnsBgView = std::make_shared<uikit::UIView>();
  shareBtnsBgView->setFrame({{0, kShareTop}, {bounds.size.width, sharetile::kSize.height}});
  for (const auto& button :
       ShareTileButton::platformRow(bounds.size.width, 0, kShareGap, uikit::UIColor::whiteColor())) {
    shareBtnsBgView->addSubview(button);
  }
  root->addSubview(shareBtnsBgView);

  liveBtnBgView = std::make_shared<uikit::UIView>();
  startLiveBtn = std::make_shared<uikit::UIButton>();
  startLiveBtn->setTitle("开始直播", uikit::UIControlStateNormal);
  startLiveBtn->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  startLiveBtn->addTarget(this, whileAlive([this](uikit::UIControl&) { startLive(); }),
                          uikit::UIControlEventTouchUpInside);
  liveBtnBgView->addSubview(startLiveBtn);
  root->addSubview(liveBtnBgView);
  layoutLiveBtnArea();

  timerBgView = std::make_shared<uikit::UIView>(bounds);
  timerLabel = std::make_shared<uikit::UILabel>();
  timerLabel->setFrame(bounds);
  timerLabel->setTextColor(uikit::UIColor::whiteColor());
  timerLabel->setFont(uikit::UIFont::boldSystemFontOfSize(kTimerFontSize));
  timerLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  timerBgView->addSubview(timerLabel);
  root->addSubview(timerBgView);
}

// Places the strip liveBtnBgViewBottomSpace above the bottom edge and centres the button in it. On
// a view 667 high, with an offset of 216 and a strip of 100, the strip's top is at 351. Called
// once while loading and again at each keyboard change.
void PreviewLiveVC::layoutLiveBtnArea() {
  const uikit::CGRect bounds = view()->bounds();
  liveBtnBgView->setFrame({{0, bounds.size.height - liveBtnBgViewBottomSpace - kLiveBtnAreaHeight},
                           {bounds.size.width, kLiveBtnAreaHeight}});
  startLiveBtn->setFrame(
      {{kSideMargin, (kLiveBtnAreaHeight - kStartHeight) / 2}, {bounds.size.width - 2 * kSideMargin, kStartHeight}});
}

void PreviewLiveVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Under the background picture while it loads, and where it has none.
  view()->setBackgroundColor(uikit::UIColor::colorWithRed(0.12, 0.16, 0.22, 1));
  bgImageView->setImage(uikit::UIImage::imageNamed(kBackgroundImageName));
  startLiveBtn->layer()->setCornerRadius(kStartCornerRadius);
  startLiveBtn->layer()->setBorderWidth(kStartBorderWidth);
  startLiveBtn->layer()->setBorderColor(uikit::UIColor::whiteColor());
  handleTheStateBarAnimationDur(0, false);

  timerBgView->setHidden(true);
  timerBgView->setBackgroundColor(uikit::UIColor::colorWithWhite(0, kCoverAlpha));
  // Once shown, the cover takes the touches meant for the buttons beneath it, so the countdown
  // can't be started a second time while it runs or while the server is being asked.
  view()->bringSubviewToFront(timerBgView);

  auto& center = foundation::NotificationCenter::defaultCenter();
  // Filtered to this screen's text view, so edits in other text views don't touch the placeholder.
  textObserver_ =
      center.addObserverForName(uikit::UITextViewTextDidChangeNotification, myTextView.get(), nullptr,
                                whileAlive([this](const foundation::Notification&) { refreshPlaceholder(); }));
  refreshPlaceholder();
  keyboardObserver_ = center.addObserverForName(
      uikit::UIKeyboardWillChangeFrameNotification, nullptr, nullptr,
      whileAlive([this](const foundation::Notification& note) { keyboardChangedWithTransition(note.userInfo); }));

  // Asked for on loading so that the answer can be there before the countdown ends. A failed
  // lookup clears the code, and createLive then leaves the country out.
  CLocationManager::sharedInstance()->getCityAndFinishBlock(
      whileAlive([this](bool success, const std::string&, const std::string& isoCountryCode, const std::string&,
                        const std::string&, const std::string&, double, double) {
        countryCode = success ? std::optional<std::string>(isoCountryCode) : std::nullopt;
      }));
  initShareBtns();
}

void PreviewLiveVC::refreshPlaceholder() { tipsLabel->setHidden(!myTextView->text().empty()); }

void PreviewLiveVC::initShareBtns() {
  for (const auto& subview : shareBtnsBgView->subviews()) {
    if (const auto button = std::dynamic_pointer_cast<uikit::UIControl>(subview)) {
      button->addTarget(this, whileAlive([this](uikit::UIControl& sender) { shareBtnClick(sender); }),
                        uikit::UIControlEventTouchUpInside);
    }
  }
}

// The tile's tag is the index that selects the platform, so the tags of the row must stay in step
// with what ShareView expects.
void PreviewLiveVC::shareBtnClick(uikit::UIControl& sender) {
  ShareView::create()->setUpShareToThirdPartyWithIndex(
      static_cast<int>(sender.tag()), MHandle::sharedInstance()->getShareObj(), travel::shareresult::show);
}

void PreviewLiveVC::keyboardChangedWithTransition(const Value& userInfo) {
  const uikit::CGRect keyboard = uikit::NSValue::CGRectValue(userInfo[uikit::UIKeyboardFrameEndUserInfoKey]);
  const double screenHeight = uikit::UIScreen::mainScreen().bounds().size.height;
  // The height the keyboard covers, never below zero. On a screen 667 high, a keyboard whose top
  // is at 451 gives 216; one moved to 667 or lower gives 0, which puts the strip back at the
  // bottom.
  liveBtnBgViewBottomSpace = screenHeight - std::min(keyboard.origin.y, screenHeight);
  uikit::UIView::animateWithDuration(
      userInfo[uikit::UIKeyboardAnimationDurationUserInfoKey].doubleValue(), 0,
      static_cast<unsigned long>(userInfo[uikit::UIKeyboardAnimationCurveUserInfoKey].integerValue()) << 16,
      whileAlive([this] { layoutLiveBtnArea(); }), nullptr);
}

void PreviewLiveVC::hideKeyboard() { myTextView->resignFirstResponder(); }

// Starts the timer before the first countDown, so that stopTimer can end it even if that call
// already reaches zero. Because countDown runs at once, the first number seen is one below
// kCountDownStart: a start of 4 shows 3 straight away.
void PreviewLiveVC::startLive() {
  time = kCountDownStart;
  myTimer.start(kCountDownInterval, whileAlive([this](foundation::Timer&) { countDown(); }));
  countDown();
  view()->endEditing(true);
  showTime();
  timerBgView->setHidden(false);
}

void PreviewLiveVC::showTime() { timerLabel->setText(std::to_string(time)); }

// One step, run by startLive and then by each timer tick. Zero is shown too, and stays on the
// cover until the server replies. The timer stops before createLive, so one countdown sends one
// request.
void PreviewLiveVC::countDown() {
  --time;
  showTime();
  if (time != 0) return;
  stopTimer();
  createLive();
}

// Title and country are sent only when they have a value; an empty title doesn't stop the live
// from being created.
void PreviewLiveVC::createLive() {
  Value params = Value::makeDictionary();
  if (!myTextView->text().empty()) params.setObject(myTextView->text(), "title");
  if (countryCode && !countryCode->empty()) params.setObject(*countryCode, "country");
  AuthorizeURL::sharedInstance().startWithM(
      kModule, kCreateAction, params, true, false, true, true,
      whileAlive([this](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
        // Hidden whatever the outcome, so that after a failure the buttons can be reached again
        // and the person can start anew.
        timerBgView->setHidden(true);
        if (!success) return;
        // This screen closes only if the broadcast screen was really opened; otherwise it stays as
        // it is.
        if (goToVC::sharedInstance()->goToLiveVideoVCWittLiveInfoDic(LiveObj::convertToLiveObjWithDict(reply, true),
                                                                     false)) {
          handleWhenGoBackWithAnimation(false);
        }
      }),
      screenRequests());
}

void PreviewLiveVC::stopTimer() { myTimer.stop(); }

// Safe to repeat: the token is cleared after removal, so stopWork and the destructor can both call
// it.
void PreviewLiveVC::stopObservingKeyboard() {
  if (keyboardObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(keyboardObserver_);
  keyboardObserver_.reset();
}

void PreviewLiveVC::close() { handleWhenGoBackWithAnimation(true); }

// Work stops before the dismissal begins, so no countdown tick can create a live while the screen
// is going away. The background picture is kept until the dismissal has finished, and the null
// check covers a second completion.
void PreviewLiveVC::handleWhenGoBackWithAnimation(bool animated) {
  stopWork();
  dismissViewControllerAnimated(animated, whileAlive([this] {
                                  if (!bgImageView) return;
                                  bgImageView->removeFromSuperview();
                                  bgImageView.reset();
                                }));
}

// Does the same clean-up as closing but dismisses nothing.
void PreviewLiveVC::presentationWasCancelled() { stopWork(); }

void PreviewLiveVC::stopWork() {
  stopTimer();
  // Editing ends before the keyboard observer goes, so a frame change posted during this call
  // still moves the button strip down.
  view()->endEditing(true);
  stopObservingKeyboard();
  goBackWithIsPop(false, false);
}
