/*
 * Runs a viewer's visit to a live room. viewDidLoad shows just the cover and asks the server for
 * entry; if the live is on, the reply becomes insideLiveObj and overlay, chat and player are set
 * up in that order, otherwise the room goes back after a delay. Player states drive the tip and
 * the retry timer, while pans and the keyboard change layout fields that applyLayout turns into
 * frames. Closing, the cellular stop and the end card all pass through
 * handleWhenGoBackAndIsNeedGoBack, which marks the room as left, tells the server and tears
 * everything down.
 */
#include "Src/live/screens/PlayLiveVC.h"

#include <algorithm>

#include "Src/account/social/ShareView.h"
#include "Src/core/AppDelegate.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/MHandle.h"
#include "Src/core/UserManager.h"
#include "Src/core/goToVC.h"
#include "Src/live/screens/ShareResultToast.h"
#include "Src/live/session/VelqMacroFile.h"
#include "Src/ui/ImageFun.h"
#include "Src/ui/TimeFun.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/ViewRenderer.h"

namespace {

using foundation::Value;
using uikit::CGRectMake;

constexpr const char* kLiveModule = "Live";
constexpr const char* kLiveUidKey = "live_uid";
constexpr const char* kBlurQueueLabel = "PlayLiveVC.glassBlur";
constexpr double kMillisecondsPerSecond = 1000;
// One pixel per point is enough, since the snapshot is only made to be blurred.
constexpr double kSnapshotScale = 1;

// The interface file's layout: the bottom bar of the overlay holder and the
// close button, the tip in the middle, the watermark at the top right.
constexpr double kBarMargin = 10;
constexpr double kBarButtonHeight = 36;
constexpr double kBarBottom = 12;
constexpr double kTalkWidth = 150;
constexpr double kRoundButtonSide = 36;
constexpr double kRoundButtonAlpha = 0.25;
constexpr double kTipsHeight = 30;
constexpr double kWatermarkWidth = 140;
constexpr double kWatermarkTop = 30;
constexpr double kWatermarkHeight = 36;
constexpr double kSmallFontSize = 12;
constexpr double kTipsFontSize = 15;
// The talk button's look.
constexpr double kTalkGrey = 200.0 / 255.0;
constexpr double kTalkAlpha = 0.4;
constexpr double kTalkBorderWidth = 0.65;
constexpr double kTalkCornerRadius = 6;

std::shared_ptr<uikit::UIButton> barButton(const uikit::CGRect& frame, const char* title) {
  auto button = uikit::UIButton::buttonWithType(uikit::UIButtonType::Custom);
  button->setFrame(frame);
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  return button;
}

std::shared_ptr<uikit::UIButton> roundButton(const uikit::CGRect& frame, const char* title) {
  auto button = barButton(frame, title);
  button->setBackgroundColor(uikit::UIColor::colorWithWhite(1, kRoundButtonAlpha));
  // Callers pass square frames, so half the width makes a circle: a side of 36 gives a radius of
  // 18.
  button->layer()->setCornerRadius(frame.size.width / 2);
  return button;
}

std::shared_ptr<uikit::UILabel> whiteLabel(const uikit::CGRect& frame, double fontSize) {
  auto label = std::make_shared<uikit::UILabel>(frame);
  label->setFont(uikit::UIFont::systemFontOfSize(fontSize));
  label->setTextColor(uikit::UIColor::whiteColor());
  return label;
}

AuthorizeURL::SuccessBlock ignoreReply() {
  return [](const AFNetGetData::Task&, const Value&, bool, const AFNetGetData::ErrorPtr&) {};
}

// A request whose reply the room ignores: no wait view, no toasts, no call
// without network.
void tellServer(const std::string& action, const Value& params) {
  // The app owns these requests rather than the screen, so quitLive, sent on the way out, does not
  // depend on the room staying open.
  AuthorizeURL::sharedInstance().startWithM(kLiveModule, action, params, false, false, false, false, ignoreReply(),
                                            RequestOwner::app());
}

Value liveUidParams(const std::string& liverUid) {
  Value params = Value::makeDictionary();
  params.setObject(liverUid, kLiveUidKey);
  return params;
}

// A value that is left out of a request when it has none.
void setIfPresent(Value& params, const std::string& value, const char* key) {
  if (!value.empty()) params.setObject(value, key);
}

}  // namespace

PlayLiveVC::PlayLiveVC(PlayLiveSettings settings) : settings_(std::move(settings)) {}

PlayLiveVC::~PlayLiveVC() {
  // Covers a room released without destory(), which leaves both members null. The observer goes
  // first, so states posted while the player is destroyed no longer reach this object.
  if (playerStateObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(playerStateObserver_);
  if (plPlayerManager) plPlayerManager->destory();
}

// --- the interface file ---

void PlayLiveVC::loadView() {
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  const double width = screen.size.width;
  const double height = screen.size.height;
  auto root = std::make_shared<uikit::UIView>(screen);
  auto blur = std::make_shared<uikit::UIView>(screen);
  blur->setBackgroundColor(uikit::UIColor::blackColor());
  // The player area is the video's black surface: once shown it covers the
  // cover picture and the status tip below it, also after the player is gone.
  auto player = std::make_shared<uikit::UIView>(screen);
  player->setBackgroundColor(uikit::UIColor::blackColor());
  auto tips = whiteLabel(CGRectMake(0, (height - kTipsHeight) / 2, width, kTipsHeight), kTipsFontSize);
  tips->setTextAlignment(uikit::NSTextAlignment::Center);
  auto watermark = whiteLabel(
      CGRectMake(width - kWatermarkWidth - kBarMargin, kWatermarkTop, kWatermarkWidth, kWatermarkHeight), kSmallFontSize);
  // Zero lifts the line limit; the watermark's text has two lines.
  watermark->setNumberOfLines(0);
  watermark->setTextAlignment(uikit::NSTextAlignment::Right);
  watermark->setTextColor(uikit::UIColor::colorWithRed(1, 1, 1, 0.6));

  auto holder = std::make_shared<uikit::UIView>(screen);
  holder->setBackgroundColor(uikit::UIColor::clearColor());
  auto overlay = LiveContainerView::create(screen, settings_.client);
  overlay->roomRequests = screenRequests();
  holder->addSubview(overlay);
  const double barTop = height - kBarBottom - kBarButtonHeight;
  auto talk = barButton(CGRectMake(kBarMargin, barTop, kTalkWidth, kBarButtonHeight), "说点什么...");
  // The round buttons are counted from the right edge in steps of 46, side plus margin. With a
  // width of 400, close starts at 354, share at 308 and gift at 262.
  const double closeLeft = width - kBarMargin - kRoundButtonSide;
  auto gift = roundButton(CGRectMake(closeLeft - 2 * (kRoundButtonSide + kBarMargin), barTop, kRoundButtonSide,
                                     kRoundButtonSide), "礼");
  auto share = roundButton(CGRectMake(closeLeft - (kRoundButtonSide + kBarMargin), barTop, kRoundButtonSide,
                                      kRoundButtonSide), "享");
  holder->addSubview(talk);
  holder->addSubview(gift);
  holder->addSubview(share);
  // Added to the root and not to the holder like the other bar buttons, so the viewer can still
  // leave while the holder is hidden before entry or swiped aside.
  auto close = roundButton(CGRectMake(closeLeft, barTop, kRoundButtonSide, kRoundButtonSide), "✕");

  // The status tip lies under the player area, so it shows over the blurred
  // cover until the video plays.
  for (const uikit::UIViewPtr& part :
       std::vector<uikit::UIViewPtr>{blur, tips, player, watermark, holder, close}) {
    root->addSubview(part);
  }
  // The members read through lock() do not own their views; the root's subview list keeps them
  // alive, and a lock() after removal may give null.
  playerContainerView = player;
  blurView = blur;
  bgView = holder;
  liveContainerView = overlay;
  talkBtn = talk;
  giftBtn = gift;
  shareBtn = share;
  closeBtn = close;
  tipsLabel = tips;
  waterMarkingLabel = watermark;
  bgViewWidth = width;
  liveContainerViewHeight = height;

  const auto connect = [this](const std::shared_ptr<uikit::UIButton>& button, void (PlayLiveVC::*action)()) {
    // The block captures a raw this, so it goes through whileAlive, like the other callbacks that
    // may come after the room is gone.
    button->addTarget(button.get(), whileAlive([this, action](uikit::UIControl&) { (this->*action)(); }),
                      uikit::UIControlEventTouchUpInside);
  };
  connect(talk, &PlayLiveVC::starTalk);
  connect(close, &PlayLiveVC::closeTapped);
  connect(gift, &PlayLiveVC::giftBtnClick);
  connect(share, &PlayLiveVC::shareBtnClick);
  setView(root);
}

// Callers change the layout fields first and then call this, inside an animation block when the
// move should glide. The keyboard shifts the overlay without resizing it: with view and overlay
// both 800 high and a bottom space of 300, its top lies at 800 - 300 - 800 = -300.
void PlayLiveVC::applyLayout() {
  const double height = view()->bounds().size.height;
  if (auto holder = bgView.lock()) holder->setFrame(CGRectMake(bgViewLeftSpace, 0, bgViewWidth, height));
  if (auto overlay = liveContainerView.lock()) {
    overlay->setFrame(CGRectMake(0, height - liveContainerViewBottomSpace - liveContainerViewHeight, bgViewWidth,
                                 liveContainerViewHeight));
  }
}

// --- opening ---

void PlayLiveVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  view()->setBackgroundColor(uikit::UIColor::blackColor());
  // Hides the overlay holder and the player area before entry is asked for, so nothing of the room
  // shows until the server has let the viewer in.
  initUI();
  initData();
}

void PlayLiveVC::initUI() {
  if (auto holder = bgView.lock()) holder->setHidden(true);
  // This hidden flag doubles as the record that the video has never played: the first Playing
  // state clears it, and setUpRetryTimer and retryPlay read it to choose how to retry.
  if (auto player = playerContainerView.lock()) player->setHidden(true);
  if (!outerLiveObj || outerLiveObj->coverImageSrc.empty()) return;
  YYWebGetImage::downloadImageWithURL(
      outerLiveObj->coverImageSrc,
      whileAlive([this](const uikit::UIImagePtr& image, bool, services::WebImageFromType, const std::string&) {
        if (!image) return;
        // The sharp picture is set first because glassBlurHandle takes its snapshot from this
        // view; it also stands in until the blurred one is ready.
        if (auto blur = blurView.lock()) blur->layer()->setContents(image);
        glassBlurHandle();
      }));
}

// The snapshot is drawn on the main thread (drawing belongs to it); the blur
// runs on a serial queue made for it and the result comes back to the main
// queue.
void PlayLiveVC::glassBlurHandle() {
  const auto blur = blurView.lock();
  if (!blur) return;
  const uikit::UIImagePtr snapshot = uikit::renderToImage(*blur, kSnapshotScale);
  blurQueue_ = foundation::DispatchQueue::createSerial(kBlurQueueLabel);
  const auto show = whileAlive([this](const uikit::UIImagePtr& blurred) {
    if (auto target = blurView.lock()) target->layer()->setContents(blurred);
  });
  // The block holds only the snapshot and the wrapped callback, so the queue's thread touches no
  // view and no member of the room.
  blurQueue_->async([show, snapshot] {
    const uikit::UIImagePtr blurred = ImageFun::blurryImage(snapshot, kBlurLevel);
    foundation::DispatchQueue::main()->async([show, blurred] { show(blurred); });
  });
}

void PlayLiveVC::initData() {
  // Taken before the request goes out, so UserManager can tell the reply's follow state from a
  // follow the viewer changes while the reply is still on its way.
  const UserManager::FollowAge asked = UserManager::sharedInstance()->followAsked();
  AuthorizeURL::sharedInstance().startWithM(
      kLiveModule, "addViewer", liveUidParams(liverUid), true, false, true, true,
      whileAlive([this, asked](const AFNetGetData::Task&, const Value& reply, bool success,
                               const AFNetGetData::ErrorPtr&) {
        // A room left before the reply came sets nothing up.
        if (hasLeft_) return;
        // There are three outcomes. A successful reply with is_live opens the room; a successful
        // one without it means the live is over, which is shown and announced; a failed request
        // does neither. The last two both go back after the delay.
        if (success && reply["is_live"].boolValue()) {
          insideLiveObj = LiveObj::convertToLiveObjWithDict(reply, false);
          // The entry says whether the viewer follows the host, as of when it was asked.
          if (const auto host = insideLiveObj->liverUser) {
            UserManager::sharedInstance()->followChanged(*host, host->is_focus, asked);
          }
          setUp();
          return;
        }
        if (success) {
          travel::roomtoast::showOverRootNavigation(kLiveClosedToast);
          postLiveEnded();
        }
        // If the viewer closes the room during the delay, destory() stops this timer, so the
        // screen is not popped twice.
        performAfterDelay(kGoBackDelaySeconds, [](PlayLiveVC& room) { room.goBack(); });
      }),
      screenRequests());
}

// Needs insideLiveObj, which setUpUI and setUpPlayer read without a check. The player comes last,
// so its states find the overlay and chat in place.
void PlayLiveVC::setUp() {
  setUpUI();
  setUpChat();
  setUpPlayer();
}

void PlayLiveVC::setUpUI() {
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  if (auto holder = bgView.lock()) holder->setHidden(false);
  bgViewWidth = screen.size.width;
  liveContainerViewHeight = screen.size.height - liveContainerViewBottomSpace;
  applyLayout();
  if (auto talk = talkBtn.lock()) {
    talk->setBackgroundColor(uikit::UIColor::colorWithRed(kTalkGrey, kTalkGrey, kTalkGrey, kTalkAlpha));
    talk->layer()->setBorderColor(uikit::UIColor::colorWithRed(kTalkGrey, kTalkGrey, kTalkGrey, 1));
    talk->layer()->setBorderWidth(kTalkBorderWidth);
    talk->layer()->setCornerRadius(kTalkCornerRadius);
  }
  // The block is attached to a pan recognizer only, so the cast inside it holds.
  view()->addGestureRecognizer(std::make_shared<uikit::UIPanGestureRecognizer>(whileAlive(
      [this](uikit::UIGestureRecognizer& pan) { moveBgView(static_cast<uikit::UIPanGestureRecognizer&>(pan)); })));
  // The heart: it hears only taps on the bare video, as every panel, list,
  // control and tappable part of the room takes its own taps.
  view()->addGestureRecognizer(
      std::make_shared<uikit::UITapGestureRecognizer>(whileAlive([this](uikit::UIGestureRecognizer&) { praiseTap(); })));
  // Made once here and opened by giftBtnClick; moveBgView takes a superview as the sign that the
  // panel is open.
  liveSendGiftView = LiveSendGiftView::create(liverUid, liveContainerView.lock());
  if (auto watermark = waterMarkingLabel.lock()) {
    const std::string hostUid = insideLiveObj->liverUser ? insideLiveObj->liverUser->uid : std::string();
    // nowTime is in milliseconds: 1,700,000,000,000 becomes 1,700,000,000 seconds.
    const auto seconds =
        static_cast<foundation::TimeInterval>(insideLiveObj->nowTime / static_cast<std::int64_t>(kMillisecondsPerSecond));
    watermark->setText("护照号:" + uikit::isolatedField(hostUid) + "\n" + TimeFun::dateToStringMethor2(seconds));
    // The watermark and the overlay take turns: it stays hidden while the overlay shows, and
    // moveBgView reveals it once the overlay has been swiped away.
    watermark->setHidden(true);
  }
}

void PlayLiveVC::setUpChat() {
  const uikit::CGRect screen = uikit::UIScreen::mainScreen().bounds();
  chatToolBar = ChatToolbar::create(kChatToolbarType);
  view()->addSubview(chatToolBar);
  // shared_from_this() needs the room to be owned by a shared_ptr already, which is why this
  // cannot move into the constructor. It gives a base pointer, hence the cast.
  chatToolBar->delegate = std::static_pointer_cast<PlayLiveVC>(shared_from_this());
  uikit::CGRect frame = chatToolBar->frame();
  // Parks the bar just below the visible area until typing starts; didChangeFrameWithTop puts it
  // back here when the keyboard goes.
  frame.origin.y = screen.size.height;
  chatToolBar->setFrame(frame);
  const auto overlay = liveContainerView.lock();
  if (!overlay) return;
  overlay->setUpChatWithRelatedInfo(insideLiveObj);
  // A tap on a row's text is the chat's (it sends no heart) and closes the
  // keyboard, as a tap on the video does; elsewhere in the chat the tap is
  // the video's.
  const auto chat = overlay->liveChatRoomView.lock();
  if (const auto rows = chat ? chat->tableView.lock() : nullptr) {
    auto rowText = std::make_shared<uikit::UITapGestureRecognizer>(
        whileAlive([this](uikit::UIGestureRecognizer&) { keyBoardHidden(); }));
    rowText->setDelegate(chat);
    rows->addGestureRecognizer(rowText);
  }
}

void PlayLiveVC::setUpPlayer() {
  // retryPlay calls this method again with a new player. Without the check every rebuild would add
  // an observer and each state would be handled several times. Registering before the player is
  // created also catches its earliest states.
  if (!playerStateObserver_) {
    playerStateObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
        PLPlayerManager::kPlayerStateNotification, nullptr, nullptr,
        whileAlive([this](const foundation::Notification& note) { pLPlayerManagerPlayerStateChange(note); }));
  }
  const auto container = playerContainerView.lock();
  plPlayerManager = PLPlayerManager::initWithURL(insideLiveObj->watchURL, container, settings_.player);
  // The picture fills the player area, cut at its edges.
  if (const auto& player = plPlayerManager->player(); player && container) {
    const auto picture = player->playerView();
    picture->setFrame(container->bounds());
    picture->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
  }
}

// --- player states and retries ---

void PlayLiveVC::pLPlayerManagerPlayerStateChange(const foundation::Notification& notification) {
  const int state = notification.userInfo[PLPlayerManagerPlayerStateKey].intValue();
  const auto tips = tipsLabel.lock();
  const auto showTip = [&tips](const char* text) {
    if (tips) tips->setText(text);
  };
  switch (state) {
    case PLPlayerManager::stateNumber(av::PlayerStatus::Preparing):
      showTip(kPreparingText);
      break;
    case PLPlayerManager::stateNumber(av::PlayerStatus::Caching):
      showTip(kLoadingText);
      // Nothing cancels the timer when buffering ends by itself; retryPlay looks at the status
      // when it fires and does nothing if the video runs.
      setUpRetryTimer();
      break;
    case PLPlayerManager::stateNumber(av::PlayerStatus::Playing):
      showTip(kPlayingText);
      // Reveals the area on the first Playing state. From then on it covers the tip and the
      // blurred cover, which lie below it in the root.
      if (auto player = playerContainerView.lock(); player && player->isHidden()) player->setHidden(false);
      break;
    case PLPlayerManager::stateNumber(av::PlayerStatus::Error):
      showTip(notification.userInfo[PLPlayerManagerPlayerStateErrorCode].intValue() == kErrorStreamNotOnline
                  ? kNotOnlineText
                  : kConnectionText);
      setUpRetryTimer();
      break;
    case PLPlayerManager::kStateStoppedOnCellular:
      showTip(kStoppedText);
      // Leaves the room completely, so the player and its observer are gone when this call
      // returns.
      handleWhenGoBackAndIsNeedGoBack(true, true);
      break;
    default:
      break;
  }
}

void PlayLiveVC::setUpRetryTimer() {
  const auto player = playerContainerView.lock();
  // A player area that no longer exists counts as never played, the same rule retryPlay follows.
  const bool neverPlayed = !player || player->isHidden();
  retryTimer.startOnce(neverPlayed ? kFirstPlayRetrySeconds : kReplayRetrySeconds,
                       whileAlive([this](foundation::Timer&) { retryPlay(); }));
}

void PlayLiveVC::retryPlay() {
  if (!plPlayerManager || !plPlayerManager->player()) return;
  const av::PlayerStatus status = plPlayerManager->player()->status();
  // The player may have recovered between the arming of the timer and now. Returning here also
  // keeps such a recovery out of errorRetryTimes.
  if (status != av::PlayerStatus::Caching && status != av::PlayerStatus::Error) return;
  const auto player = playerContainerView.lock();
  if (!player || player->isHidden()) {
    // A stream that has never shown a picture gets a completely new player; destroying the old one
    // first keeps two from sharing the container.
    plPlayerManager->destory();
    plPlayerManager = nullptr;
    setUpPlayer();
  } else {
    // Once the video has played, the same player is restarted after a short pause, so its picture
    // view stays in place.
    plPlayerManager->stop();
    plPlayerManager->playAfterDelay(kReplayDelaySeconds);
  }
  errorRetryTimes += 1;
  // The count is raised before the strict comparison, so counting from 0 a limit of 3 would start
  // the diagnosis at the fourth retry. The flag keeps it to one diagnosis per room, however many
  // retries follow.
  if (errorRetryTimes > kRetriesBeforeDiagnosis && !hasSendNetWorkQuality) {
    hasSendNetWorkQuality = true;
    checkNetworkQuality();
  }
}

void PlayLiveVC::checkNetworkQuality() {
  networkQualityManager = std::make_shared<NetworkQualityManager>(settings_.networkQuality);
  // Tests the play host from the settings rather than one taken from the live. An empty log or
  // watch URL is left out of the report, while the country is a fixed value.
  networkQualityManager->startNetDiagnosisWithDomain(settings_.playHost, whileAlive([this](const std::string& log) {
                                                       Value params = Value::makeDictionary();
                                                       setIfPresent(params, log, "description");
                                                       params.setObject(kDiagnosisCountry, "country");
                                                       if (insideLiveObj)
                                                         setIfPresent(params, insideLiveObj->watchURL, "rtmp_url");
                                                       tellServer("qiniuReport", params);
                                                     }));
}

void PlayLiveVC::tellServerPlayError() { tellServer("liveError", liveUidParams(liverUid)); }

// --- leaving ---

void PlayLiveVC::handleWhenGoBackAndIsNeedGoBack(bool isNeedGoBack, bool isNeedAnimation) {
  // Set first, so an addViewer reply that is still on its way finds the room left and sets nothing
  // up.
  hasLeft_ = true;
  tellServer("quitLive", liveUidParams(liverUid));
  // Has to come before destory(), which drops the chat bar; afterwards there would be nothing left
  // to close the keyboard with.
  keyBoardHidden();
  destory();
  // Callers pass false when the end card follows, because the card is laid over this screen's own
  // view.
  if (isNeedGoBack) goBackWithIsPopAndIsNeedRemoveRequest(true, isNeedAnimation, false);
}

void PlayLiveVC::goBack() { handleWhenGoBackAndIsNeedGoBack(true, true); }

void PlayLiveVC::closeTapped() {
  goToVC::sharedInstance()->takeRouteTicket();
  goBack();
}

// May run more than once, for instance on leaving and again in viewDidDisappear: whatever is torn
// down is also cleared, so a second pass finds nothing to do. The timers stop first, so no retry
// can rebuild the player afterwards.
void PlayLiveVC::destory() {
  retryTimer.stop();
  delayedCall_.stop();
  if (plPlayerManager) plPlayerManager->destory();
  plPlayerManager = nullptr;
  if (auto overlay = liveContainerView.lock()) {
    overlay->destory();
    overlay->removeFromSuperview();
  }
  liveContainerView.reset();
  if (chatToolBar) {
    chatToolBar->destory();
    chatToolBar->removeFromSuperview();
  }
  chatToolBar = nullptr;
  if (liveSendGiftView) {
    liveSendGiftView->destory();
    liveSendGiftView->removeFromSuperview();
  }
  liveSendGiftView = nullptr;
  if (playerStateObserver_) foundation::NotificationCenter::defaultCenter().removeObserver(playerStateObserver_);
  playerStateObserver_ = nullptr;
}

// There is one timer for all delayed work, and destory() stops it, so work still waiting when the
// room is left is dropped.
void PlayLiveVC::performAfterDelay(double seconds, std::function<void(PlayLiveVC&)> work) {
  delayedCall_.startOnce(seconds, whileAlive([this, work = std::move(work)](foundation::Timer&) { work(*this); }));
}

void PlayLiveVC::routerEventWithName(const std::string& eventName, const uikit::RouterUserInfo& userInfo) {
  // Reacts to the live-over event alone; its values become the counts on the card, and other
  // events end here without effect.
  if (eventName != Router_LeavePlayLiveRoom) return;
  postLiveEnded();
  showCompleteViewWithInfo(userInfo.values);
}

void PlayLiveVC::postLiveEnded() const {
  foundation::NotificationCenter::defaultCenter().postNotificationName(LiveObj::kEndedNotification, Value(liverUid));
}

void PlayLiveVC::showCompleteViewWithInfo(const Value& info) {
  // Leaves the room without popping the screen: the server is told and the player, chat and
  // overlay go, while the view remains as the ground for the card. The pop comes later, from the
  // card's back block.
  handleWhenGoBackAndIsNeedGoBack(false, false);
  liveCompleteView = std::make_shared<LiveCompleteView>(uikit::UIScreen::mainScreen().bounds());
  liveCompleteView->roomRequests = screenRequests();
  liveCompleteView->showWithRelatedInfo(
      info, insideLiveObj, whileAlive([this] { goBackWithIsPopAndIsNeedRemoveRequest(true, true, false); }));
  liveCompleteView->showOverRoom(*view());
}

void PlayLiveVC::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  AppDelegate::holdRootSwipeBack(*this, true);
}

void PlayLiveVC::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  AppDelegate::holdRootSwipeBack(*this, false);
  const auto nav = navigationController();
  // The view also disappears when another screen is pushed over it. The room is torn down only if
  // it is no longer on the navigation stack, or has no navigation controller, so a covered room
  // keeps running.
  const bool onStack =
      nav && std::ranges::find(nav->viewControllers(), shared_from_this()) != nav->viewControllers().end();
  if (!onStack) destory();
}

// --- praise, chat input and swipe-aside ---

void PlayLiveVC::praiseTap() {
  // With the keyboard up a tap only closes it and sends no heart. After leaving, hasLeft_ keeps
  // taps from sending praise for a room the viewer has quit.
  if (!keyboradIsInUping && !hasLeft_) {
    if (auto overlay = liveContainerView.lock()) overlay->sendPraiseHeartMessage();
    tellServer("praise", liveUidParams(liverUid));
  }
  keyBoardHidden();
}

void PlayLiveVC::starTalk() {
  if (!chatToolBar) return;
  chatToolBar->statInput();
  // Marks the keyboard as up right away, so the next tap on the video closes it instead of sending
  // a heart.
  keyBoardHasShow();
}

void PlayLiveVC::keyBoardHasShow() {
  keyboradIsInUping = true;
  if (auto overlay = liveContainerView.lock()) overlay->theKeyboardIsHidden(false);
}

void PlayLiveVC::keyBoardHasHidden() {
  keyboradIsInUping = false;
  if (auto overlay = liveContainerView.lock()) overlay->theKeyboardIsHidden(true);
}

void PlayLiveVC::keyBoardHidden() {
  // Only asks the bar to give up the keyboard. keyboradIsInUping stays set until
  // didChangeFrameWithTop sees the bar back at the bottom.
  if (chatToolBar) chatToolBar->endEditing(true);
}

void PlayLiveVC::didChangeFrameWithTop(double top) {
  if (!chatToolBar) return;
  const double screenHeight = uikit::UIScreen::mainScreen().bounds().size.height;
  const double barHeight = chatToolBar->frame().size.height;
  // The bar resting on the screen's bottom edge means the keyboard is gone. With a screen of 800
  // and a bar of 50 that is a top of 750, and the bar is then moved out of sight to 800.
  if (top == screenHeight - barHeight) {
    uikit::CGRect frame = chatToolBar->frame();
    frame.origin.y = screenHeight;
    chatToolBar->setFrame(frame);
    keyBoardHasHidden();
  }
  // What remains below the bar is the keyboard's height. In a view 800 high with a bar of 50, a
  // top of 450 gives 300 and a top of 750 gives 0, which brings the overlay back down.
  liveContainerViewBottomSpace = view()->bounds().size.height - top - barHeight;
  uikit::UIView::animateWithDuration(kKeyboardLayoutSeconds, whileAlive([this] { applyLayout(); }));
  if (auto overlay = liveContainerView.lock()) {
    // Keeps the newest rows in view after the overlay has moved.
    if (auto chat = overlay->liveChatRoomView.lock()) chat->scrollToBottomWithAnimation(true);
  }
}

void PlayLiveVC::didSendText(const std::string& text) {
  if (text.empty()) return;
  // Stays false when the overlay or its chat is already gone, so the text is kept in that case
  // too.
  bool sent = false;
  if (auto overlay = liveContainerView.lock()) {
    if (auto chat = overlay->liveChatRoomView.lock()) sent = chat->sendTextMessageWithText(text);
  }
  // A refused text stays in the bar so the viewer can change it or try again;
  // a sent one lives on in its row, which offers its own resend.
  if (sent && chatToolBar) chatToolBar->giveTextViewWithText("", false);
}

void PlayLiveVC::moveBgView(uikit::UIPanGestureRecognizer& recognizer) {
  // While the gift panel is open a pan must not pull the overlay away beneath it.
  if (liveSendGiftView && liveSendGiftView->superview()) return;
  const uikit::UIGestureRecognizerState state = recognizer.state();
  if (state != uikit::UIGestureRecognizerState::Began && state != uikit::UIGestureRecognizerState::Changed &&
      state != uikit::UIGestureRecognizerState::Ended) {
    return;
  }
  const double screenWidth = uikit::UIScreen::mainScreen().bounds().size.width;
  const uikit::CGPoint translation = recognizer.translationInView(view().get());
  if (state == uikit::UIGestureRecognizerState::Began) {
    keyBoardHidden();
    if (auto watermark = waterMarkingLabel.lock()) watermark->setHidden(true);
    // An exact comparison works because a finished swipe stores exactly 0 or the screen width. The
    // starting side is remembered, as the threshold at the end is measured from it.
    bgViewIsHidden = bgViewLeftSpace == screenWidth;
    lastTransX = 0;
    lastTransY = 0;
  }
  const float previousX = lastTransX;
  lastTransX = static_cast<float>(translation.x);
  lastTransY = static_cast<float>(translation.y);
  if (state == uikit::UIGestureRecognizerState::Changed) {
    // The translation counts from the start of the pan, so only the difference from the last
    // report is added: reports of 30 and then 50 move the overlay by 20 the second time. The clamp
    // keeps it between fully shown and fully off to the right.
    bgViewLeftSpace = std::clamp(bgViewLeftSpace + lastTransX - previousX, 0.0, screenWidth);
    applyLayout();
  } else if (state == uikit::UIGestureRecognizerState::Ended) {
    // A swipe must cover the threshold to change sides. With a width of 400 and a threshold of 80,
    // a shown overlay returns below 80 and goes away from 80 on; a hidden one comes back at 320 or
    // less.
    const bool backToShown = bgViewIsHidden ? bgViewLeftSpace <= screenWidth - kSwipeThreshold
                                            : bgViewLeftSpace < kSwipeThreshold;
    const double target = backToShown ? 0 : screenWidth;
    bgViewLeftSpace = target;
    // The field already holds the final value, so the animation only has to apply it. The
    // completion uses its own copy of the result, since another pan may have changed the field by
    // then.
    uikit::UIView::animateWithDuration(kSwipeLayoutSeconds, whileAlive([this] { applyLayout(); }),
                                       whileAlive([this, shown = target == 0](bool) {
                                         if (auto watermark = waterMarkingLabel.lock()) watermark->setHidden(shown);
                                         if (auto overlay = liveContainerView.lock())
                                           overlay->handleWhenDisplayOrNot(shown);
                                       }));
  }
}

// --- gift and share ---

void PlayLiveVC::giftBtnClick() {
  // Null before entry has been granted and after destory(), when a tap does nothing.
  if (liveSendGiftView) liveSendGiftView->show();
}

void PlayLiveVC::shareBtnClick() {
  ShareView::create()->setUpWithParentVC(nullptr, MHandle::sharedInstance()->getShareObj(), travel::shareresult::show,
                                         nullptr);
}
