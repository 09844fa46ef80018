#pragma once
// PlayLiveVC: the screen on which a viewer watches one live broadcast. It
// registers the viewer with the application server ("Live" / "addViewer"),
// plays the room's stream through the player wrapper under the room
// overlay with its chat, and offers the chat input bar, praise taps, the
// gift panel and the share sheet. It retries playback by itself (3 s after
// trouble while the stream has never played, 5 s once it has), starts one
// network diagnosis at the eighth retry and sends its report, and shows
// the end-of-live card when the room's administrators end the broadcast.
// A live found over, by its entry or by the administrators, is posted
// (LiveObj::kEndedNotification) so the live lists drop its card.
// From coming to having left it holds the root stack's back swipe off
// (RootSwipeBack), whatever screen lies beneath it.
//
// Leaving (the close button, the cellular stop, the dispatcher opening
// another room, the end of the live) tells the server "quitLive" and ends
// everything the room runs: player, retry timer, chat-room membership,
// overlay timers, gift panel, input bar and delayed calls. A reply to
// "addViewer" that arrives after the viewer left sets nothing up.
//
// Thread safety: main thread only; the cover picture is blurred on a
// serial background queue of its own.

#include <cstdint>
#include <memory>
#include <string>

#include "Src/core/DestinationScreens.h"
#include "Src/live/streaming/NetworkQualityManager.h"
#include "Src/live/streaming/PLPlayerManager.h"
#include "Src/live/room/ChatToolbar.h"
#include "Src/live/room/LiveContainerView.h"
#include "Src/live/room/LiveSendGiftView.h"
#include "Src/live/screens/LiveCompleteView.h"
#include "Src/live/screens/PlayLiveSettings.h"
#include "Src/ui/BaseViewController.h"
#include "Src/ui/Ticker.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Timer.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIPanGestureRecognizer.h"

class PlayLiveVC : public BaseViewController,
                   public ViewerRoomScreen,
                   public ChatToolbarDelegate {
 public:
  // Retry delays: while the stream has never played, and once it has.
  static constexpr double kFirstPlayRetrySeconds = 3;
  static constexpr double kReplayRetrySeconds = 5;
  // A retry of a stream that played before plays again this much later.
  static constexpr double kReplayDelaySeconds = 1.0;
  // The retry after which the one diagnosis starts (the eighth).
  static constexpr std::int64_t kRetriesBeforeDiagnosis = 7;
  // Leaving after a refused or failed "addViewer".
  static constexpr double kGoBackDelaySeconds = 0.7;
  static constexpr double kBlurLevel = 0.7;
  static constexpr double kKeyboardLayoutSeconds = 0.3;
  static constexpr double kSwipeLayoutSeconds = 0.2;
  // A swipe must move the overlay this far to change its place.
  static constexpr double kSwipeThreshold = 30;
  static constexpr int kChatToolbarType = 3;
  static constexpr int kErrorStreamNotOnline = av::LivePlayer::kErrorStreamNotOnline;
  static constexpr const char* kDiagnosisCountry = "这个是播放的木有国家";
  static constexpr const char* kLiveClosedToast = "该直播已经关闭";
  // Player state texts.
  static constexpr const char* kPreparingText = "播放器准备中";
  static constexpr const char* kLoadingText = "加载中...";
  static constexpr const char* kPlayingText = "播放中...";
  static constexpr const char* kNotOnlineText = "主播还未上线,请耐心等待";
  static constexpr const char* kConnectionText = "连接好像有点问题";
  static constexpr const char* kStoppedText = "你已经停止了视频播放";

  explicit PlayLiveVC(PlayLiveSettings settings = PlayLiveSettings::fromEnvironment());
  ~PlayLiveVC() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // --- leaving ---
  void handleWhenGoBackAndIsNeedGoBack(bool isNeedGoBack, bool isNeedAnimation) override;
  void goBack();
  // The close button: the person's route home, so a route still waiting
  // (a push just opened) goes nowhere.
  void closeTapped();
  void destory();
  void showCompleteViewWithInfo(const foundation::Value& info);
  void routerEventWithName(const std::string& eventName, const uikit::RouterUserInfo& userInfo) override;

  // --- player ---
  void pLPlayerManagerPlayerStateChange(const foundation::Notification& notification);
  void setUpRetryTimer();
  void retryPlay();
  void checkNetworkQuality();
  void tellServerPlayError();

  // --- actions ---
  void starTalk();
  void giftBtnClick();
  void shareBtnClick();
  void moveBgView(uikit::UIPanGestureRecognizer& recognizer);
  void praiseTap();
  void keyBoardHidden();

  // Chat input bar.
  void didChangeFrameWithTop(double top) override;
  void didSendText(const std::string& text) override;

  // Interface file outlets.
  std::weak_ptr<uikit::UIView> playerContainerView;
  std::weak_ptr<uikit::UIView> blurView;
  std::weak_ptr<uikit::UIView> bgView;
  std::weak_ptr<LiveContainerView> liveContainerView;
  std::weak_ptr<uikit::UIButton> talkBtn;
  std::weak_ptr<uikit::UIButton> closeBtn;
  std::weak_ptr<uikit::UIButton> giftBtn;
  std::weak_ptr<uikit::UIButton> shareBtn;
  std::weak_ptr<uikit::UILabel> tipsLabel;
  std::weak_ptr<uikit::UILabel> waterMarkingLabel;
  // Layout constants of the interface file: bgView's left offset and
  // width, the overlay's bottom offset and height (applyLayout).
  double bgViewLeftSpace = 0;
  double bgViewWidth = 0;
  double liveContainerViewBottomSpace = 0;
  double liveContainerViewHeight = 0;

  std::shared_ptr<LiveObj> insideLiveObj;
  std::shared_ptr<PLPlayerManager> plPlayerManager;
  travel::Ticker retryTimer;
  std::int64_t errorRetryTimes = 0;
  bool hasSendNetWorkQuality = false;
  std::shared_ptr<NetworkQualityManager> networkQualityManager;
  std::shared_ptr<ChatToolbar> chatToolBar;
  std::shared_ptr<LiveSendGiftView> liveSendGiftView;
  std::shared_ptr<LiveCompleteView> liveCompleteView;
  bool keyboradIsInUping = false;
  bool bgViewIsHidden = false;
  float lastTransX = 0;
  float lastTransY = 0;

 private:
  void initUI();
  void initData();
  void setUp();
  void setUpUI();
  void setUpChat();
  void setUpPlayer();
  void glassBlurHandle();
  void keyBoardHasShow();
  void keyBoardHasHidden();
  // Moves the views to the layout constants.
  void applyLayout();
  // The live is over (LiveObj::kEndedNotification): the lists drop it.
  void postLiveEnded() const;
  // Runs `work` `seconds` from now unless the screen is gone or destory
  // came first (in place of a delayed call not yet run).
  void performAfterDelay(double seconds, std::function<void(PlayLiveVC&)> work);

  const PlayLiveSettings settings_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> playerStateObserver_;
  // The screen's delayed call, stopped by destory.
  travel::Ticker delayedCall_;
  // Set once the viewer left the room: nothing of the room starts again.
  bool hasLeft_ = false;
  std::shared_ptr<foundation::DispatchQueue> blurQueue_;
};
