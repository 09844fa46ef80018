/*
 * Runs the host's side of a broadcast. loadView builds the preview, room overlay and buttons;
 * viewDidLoad then sets up the chat, listens for publisher states and last creates the publisher.
 * States flow into handleState, which changes the tip, may start a network diagnosis or end the
 * live, and passes positive ones to the chat. The stop button and the cellular stop both end in
 * handleWhenGoBack, where hasEnded_ lets only the first call through, and the closeLive reply
 * chooses between the end card and leaving at once.
 */
#include "Src/live/screens/LiveVideoVC.h"

#include "Src/account/social/ShareView.h"
#include "Src/core/AppDelegate.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/MHandle.h"
#include "Src/core/UserManager.h"
#include "Src/core/data/Crash.h"
#include "Src/live/screens/CloseLiveRequest.h"
#include "Src/live/screens/LiveCompleteView.h"
#include "Src/live/screens/ShareResultToast.h"
#include "Src/ui/BlockAlertView.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"

using foundation::Value;

// The overlay exists only once loadView has run, and the publisher and observer only once
// viewDidLoad has, so each is checked before it is torn down.
LiveVideoVC::~LiveVideoVC() {
  if (liveContainerView) liveContainerView->destory();
  liveContainerView.reset();
  if (plCameraManager) plCameraManager->destory();
  if (stateObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(stateObserver_);
}

std::shared_ptr<uikit::UIButton> LiveVideoVC::makeButton(const std::string& title,
                                                         std::function<void(LiveVideoVC&, uikit::UIButton&)> action) {
  auto button = std::make_shared<uikit::UIButton>();
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  button->titleLabel()->setFont(uikit::UIFont::systemFontOfSize(kTipsFontSize));
  button->setBackgroundColor(uikit::UIColor::colorWithWhite(0, 0.4));
  // Half of the 40-point side gives a radius of 20, which makes a circle of the square frame set
  // in layoutButtons.
  button->layer()->setCornerRadius(kButtonSide / 2);
  button->addTarget(this, whileAlive([this, action](uikit::UIControl& sender) {
                      // The handler is attached to this UIButton alone, so the cast down from
                      // UIControl holds.
                      action(*this, static_cast<uikit::UIButton&>(sender));
                    }),
                    uikit::UIControlEventTouchUpInside);
  return button;
}

void LiveVideoVC::loadView() {
  const uikit::CGRect bounds = uikit::UIScreen::mainScreen().bounds();
  auto root = std::make_shared<uikit::UIView>(bounds);
  setView(root);

  // Later subviews lie above earlier ones: preview, overlay, tip, then buttons. Adding the overlay
  // after the buttons would cover them and take their touches.
  liveShowView = std::make_shared<uikit::UIView>(bounds);
  liveShowView->setBackgroundColor(uikit::UIColor::blackColor());
  root->addSubview(liveShowView);
  liveContainerView = LiveContainerView::create(bounds, settings_.client);
  liveContainerView->roomRequests = screenRequests();
  root->addSubview(liveContainerView);

  tipsLabel = std::make_shared<uikit::UILabel>();
  // A first position only; placeTipsBelowBadges moves the tip once the badges are laid out, and
  // without a badge it stays here.
  tipsLabel->setFrame({{0, kTipsGap}, {bounds.size.width, kTipsHeight}});
  tipsLabel->setTextColor(uikit::UIColor::whiteColor());
  tipsLabel->setFont(uikit::UIFont::systemFontOfSize(kTipsFontSize));
  tipsLabel->setTextAlignment(uikit::NSTextAlignment::Center);
  root->addSubview(tipsLabel);

  shareBtn = makeButton("分享", [](LiveVideoVC& self, uikit::UIButton&) { self.share(); });
  cameraChangeBtn = makeButton("镜头", [](LiveVideoVC& self, uikit::UIButton&) { self.cameraChange(); });
  lightBtn = makeButton("闪光", [](LiveVideoVC& self, uikit::UIButton& sender) { self.light(sender); });
  lightBtn->setTitleColor(uikit::UIColor::colorWithRed(232.0 / 255, 166.0 / 255, 40.0 / 255, 1),
                          uikit::UIControlStateSelected);
  stopBtn = makeButton("结束", [](LiveVideoVC& self, uikit::UIButton&) { self.stop(); });
  for (const auto& button : {shareBtn, cameraChangeBtn, lightBtn, stopBtn}) root->addSubview(button);
  layoutButtons();
}

void LiveVideoVC::placeTipsBelowBadges() {
  // The tip runs the screen's width, so it goes below the overlay's badges
  // (viewers and mileage), which its set-up has just laid out.
  const auto badge = liveContainerView->incomeBgView.lock();
  if (!badge) return;
  uikit::CGRect frame = tipsLabel->frame();
  // The badge's bottom edge is converted to root coordinates because the tip is a child of the
  // root and the badge is not. A bottom at 90 there puts the tip at 98.
  frame.origin.y = badge->convertPointToView({0, badge->bounds().size.height}, view().get()).y + kTipsGap;
  tipsLabel->setFrame(frame);
}

void LiveVideoVC::placeChatAboveButtons() {
  // Needs the frames from layoutButtons. On a view 800 high the buttons start at 800 - 56 - 40 =
  // 704, so with the overlay filling the view the chat ends at 696.
  const double buttonsTop = liveContainerView->convertPointFromView({0, stopBtn->frame().origin.y}, view().get()).y;
  liveContainerView->keepChatAbove(buttonsTop - kButtonGap);
}

void LiveVideoVC::layoutButtons() {
  const uikit::CGRect bounds = view()->bounds();
  // Places the buttons from right to left. With a width of 400, stop starts at 352, flash at 304,
  // camera at 256 and share at 208, each step being side plus gap, 48.
  double x = bounds.size.width - kButtonGap - kButtonSide;
  const double y = bounds.size.height - kButtonsBottomMargin - kButtonSide;
  for (const auto& button : {stopBtn, lightBtn, cameraChangeBtn, shareBtn}) {
    button->setFrame({{x, y}, {kButtonSide, kButtonSide}});
    x -= kButtonSide + kButtonGap;
  }
}

void LiveVideoVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(uikit::UIColor::blackColor());
  if (const auto user = UserManager::sharedInstance()->loginUser()) user->isMyselfInLiving = true;
  liveContainerView->setUpChatWithRelatedInfo(liveObj);
  placeTipsBelowBadges();
  placeChatAboveButtons();

  // The publisher may tell from its own thread: the change reaches the
  // screen on the main thread.
  const auto change = whileAlive(
      [this](const foundation::Notification& notification) { pLCameraManagerSessionStateChange(notification); });
  // Registered before the publisher is created, so a state posted while it starts up is not
  // missed. A post on the main thread is handled before the poster goes on; one from another
  // thread is copied into a main-queue block.
  stateObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      PLCameraMyManager::kSessionStateNotification, nullptr, nullptr,
      [change](const foundation::Notification& notification) {
        if (foundation::RunLoop::isMainThread()) return change(notification);
        foundation::DispatchQueue::main()->async([change, notification] { change(notification); });
      });
  plCameraManager =
      PLCameraMyManager::initWithStreamDic(liveObj ? liveObj->liveStream : Value(), liveShowView, settings_.publisher);
}

void LiveVideoVC::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  AppDelegate::holdRootSwipeBack(*this, true);
}

void LiveVideoVC::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  AppDelegate::holdRootSwipeBack(*this, false);
}

const char* LiveVideoVC::tipForState(int state) {
  switch (state) {
    case PLCameraMyManager::kStateInitialising: return "正在初始化相机和麦克风";
    case 0: return "未知的连接状态";
    case 1: return "连接中...";
    case 2: return "已连接,开始直播...";
    case 3: return "断开中...";
    case 6: return "连接出错,2秒后开始重连";
    case PLCameraMyManager::kStateStoppedOnCellular: return "停止了直播";
    case PLCameraMyManager::kStateBackground: return "主播进入后台，只有声音";
    case PLCameraMyManager::kStateForeground: return "主播进入前台，画面又回来了";
    default: return nullptr;
  }
}

// State 0 still changes the tip but stays out of the chat, as do negative states; 1 and up are
// passed on.
bool LiveVideoVC::isPassedToRoom(int state) { return state > 0; }

void LiveVideoVC::pLCameraManagerSessionStateChange(const foundation::Notification& notification) {
  handleState(notification.userInfo[PLCameraManagerSessionStateKey].intValue());
}

void LiveVideoVC::handleState(int state) {
  if (const char* tip = tipForState(state)) tipsLabel->setText(tip);
  if (state == PLCameraMyManager::kStatePoorNetwork) checkNetworkQuality();
  // Ending comes before the forwarding below, so when this state is passed on as well, the chat
  // gets it after the live-over message.
  if (state == PLCameraMyManager::kStateStoppedOnCellular) handleWhenGoBack();
  if (!isPassedToRoom(state)) return;
  if (const auto chat = liveContainerView ? liveContainerView->liveChatRoomView.lock() : nullptr) {
    chat->accordingLiveStreamStateToSendSystemMessageWithType(state);
  }
}

void LiveVideoVC::handleWhenGoBack() {
  if (hasEnded_) return;
  // Set before anything else happens, so a state posted while the publisher stops cannot start a
  // second ending.
  hasEnded_ = true;
  const auto user = UserManager::sharedInstance()->loginUser();
  if (user) user->isMyselfInLiving = false;

  // Success brings the card filled from the reply; failure leaves the screen at once instead of
  // keeping the host waiting. Without a logged-in user the request carries an empty uid.
  CloseLiveRequest::send(user ? user->uid : std::string(), whileAlive([this](const Value& reply, bool success) {
                           if (success) return showCompleteViewWithInfo(reply);
                           leave();
                         }),
                         screenRequests());
  if (const auto chat = liveContainerView ? liveContainerView->liveChatRoomView.lock() : nullptr) {
    // Given straight to the chat rather than through handleState, since it is this screen's own
    // number and not a publisher state.
    chat->accordingLiveStreamStateToSendSystemMessageWithType(kStateLiveOver);
  }
  // Only stopped here; the object stays until the destructor destroys it, because the screen
  // remains in place under the end card.
  if (plCameraManager) plCameraManager->stop();
}

void LiveVideoVC::leave() { goBackWithIsPopAndIsNeedRemoveRequest(true, true, false); }

void LiveVideoVC::showCompleteViewWithInfo(const Value& info) {
  liveCompleteView = std::make_shared<LiveCompleteView>(uikit::UIScreen::mainScreen().bounds());
  liveCompleteView->roomRequests = screenRequests();
  // The card is filled before it is put on screen, and its back button runs leave(), which pops
  // this screen.
  liveCompleteView->showWithRelatedInfo(info, liveObj, whileAlive([this] { leave(); }));
  liveCompleteView->showOverRoom(*view());
}

void LiveVideoVC::stop() {
  BlockAlertView::show(view(), kStopAlertTitle, "", kStopAlertCancel, {kStopAlertConfirm}, whileAlive([this](long index) {
                         // Index 1 is the confirm button; with any other index the broadcast
                         // simply goes on.
                         if (index == kStopAlertConfirmIndex) handleWhenGoBack();
                       }));
}

void LiveVideoVC::light(uikit::UIButton& sender) {
  // The button's selected state is the record of the flash: it is flipped first and then read, so
  // a tap on an unselected button switches the light on.
  sender.setSelected(!sender.isSelected());
  if (plCameraManager) plCameraManager->flashLight(sender.isSelected());
}

void LiveVideoVC::cameraChange() {
  if (!plCameraManager) return;
  plCameraManager->flashLight(false);
  plCameraManager->toggleCamera();
}

void LiveVideoVC::share() {
  ShareView::create()->setUpWithParentVC(nullptr, MHandle::sharedInstance()->getShareObj(), travel::shareresult::show,
                                         nullptr);
}

std::string LiveVideoVC::publishHost() const {
  if (!liveObj) return "";
  const std::string address = liveObj->liveStream["hosts"]["publish"]["rtmp"].stringValue();
  // Keeps what stands before the first colon, so "host:1935" gives "host". Without a colon find
  // returns npos and substr keeps the whole text.
  return address.substr(0, address.find(':'));
}

void LiveVideoVC::checkNetworkQuality() {
  // Each poor-network state makes a new manager, which takes the place of the one held from an
  // earlier diagnosis.
  networkQualityManager = std::make_shared<NetworkQualityManager>(settings_.networkQuality);
  networkQualityManager->startNetDiagnosisWithDomain(
      publishHost(), whileAlive([this](const std::string& log) {
        if (!liveObj) return;
        Value params = Value::makeDictionary();
        const auto setIfAny = [&params](const std::string& value, const char* key) {
          // An empty value is left out of the report altogether rather than sent as an empty
          // field.
          if (!value.empty()) params.setObject(value, key);
        };
        setIfAny(log, "description");
        setIfAny(liveObj->countryobj ? liveObj->countryobj->code : std::string(), "country");
        setIfAny(liveObj->liveStream["id"].stringValue(), "rtmp_url");
        // Owned by the app and not by this screen's requests, so the report is not tied to how
        // long the screen stays open.
        AuthorizeURL::sharedInstance().startWithM(kReportModule, kReportAction, params, false, false, false, false,
                                                  nullptr, RequestOwner::app());
      }));
}
