#pragma once
// PLPlayerManager: the viewer room's player wrapper. It plays one stream URL
// inside a parent view, turns the player's callbacks into the app-wide state
// notification, keeps the screen awake while it exists and, when the phone
// moves to a cellular network during playback, asks the viewer whether to go
// on. One wrapper plays one URL; the room makes a new one to rebuild.
//
// State notification kPlayerStateNotification: sender the player; user info
// PLPlayerManagerPlayerStateKey = the player's status number (1 preparing,
// 3 loading, 4 playing, 6 stopped, 7 error) or -1 when the viewer stopped on
// a cellular network; PLPlayerManagerPlayerStateErrorCode = the error code
// when the player stopped with an error (-1014: the stream is not online).
//
// Thread safety: main thread only. Player callbacks arrive on the main queue.

#include <functional>
#include <memory>
#include <string>

#include "Src/live/streaming/MediaAlert.h"
#include "platform/av/LivePlayer.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIView.h"

inline constexpr const char* PLPlayerManagerPlayerStateKey = "PLPlayerManagerPlayerStateKey";
inline constexpr const char* PLPlayerManagerPlayerStateErrorCode = "PLPlayerManagerPlayerStateErrorCode";

using PLPlayerFactory = std::function<std::shared_ptr<av::LivePlayer>(const std::string& url, const av::PlayerOptions&)>;

// The player wrapper's player options and where player and alerts come from.
struct PLPlayerManagerSettings {
  double timeoutIntervalForMediaPackets = 10;  // seconds
  double maxL1BufferDuration = 2000;           // milliseconds
  double maxL2BufferDuration = 2000;           // milliseconds
  PLPlayerFactory makePlayer = av::makeRtmpLivePlayer;
  MediaAlertPresenter presentAlert = MediaAlertView::present;
};

class PLPlayerManager : public av::LivePlayerDelegate, public std::enable_shared_from_this<PLPlayerManager> {
 public:
  static constexpr const char* kPlayerStateNotification = "com.rovalo.pili.playermanager.playerstate";
  // The state number the notification carries for a player status.
  static constexpr int stateNumber(av::PlayerStatus status) { return static_cast<int>(status); }
  // The wrapper's own state: the viewer stopped playback on a cellular network.
  static constexpr int kStateStoppedOnCellular = -1;
  static constexpr int kNetworkTypeCellular = 1;
  static constexpr const char* kCellularAlertTitle = "您当前正在使用移动网络，继续播放将消耗流量";
  static constexpr const char* kCellularStopTitle = "停止播放";
  static constexpr const char* kCellularContinueTitle = "继续播放";

  using Settings = PLPlayerManagerSettings;

  // Made, set up and starting to play (setUpWithURL).
  static std::shared_ptr<PLPlayerManager> initWithURL(const std::string& url, const uikit::UIViewPtr& parentView,
                                                      Settings settings = {});

  explicit PLPlayerManager(Settings settings) : settings_(std::move(settings)) {}
  PLPlayerManager(const PLPlayerManager&) = delete;
  PLPlayerManager& operator=(const PLPlayerManager&) = delete;

  // Asks the player to play on the next turn of the main run loop.
  void play();
  void stop();
  // Calls play() `seconds` from now, unless destory comes first.
  void playAfterDelay(double seconds);
  // Stops and drops the player, cancels delayed calls, stops observing the
  // network and lets the screen lock again. No notification follows.
  void destory();

  const std::shared_ptr<av::LivePlayer>& player() const { return player_; }

  void reachabilityChanged(const foundation::Notification& notification);

  // Player delegate.
  void statusDidChange(av::LivePlayer& player, av::PlayerStatus status) override;
  void stoppedWithError(av::LivePlayer& player, int errorCode) override;

 private:
  void setUpWithURL(const std::string& url, const uikit::UIViewPtr& parentView);
  void postState(const av::LivePlayer& player, int state, const int* errorCode);

  const Settings settings_;
  std::shared_ptr<av::LivePlayer> player_;
  // Raised by destory: delayed calls queued before it do nothing.
  std::shared_ptr<bool> delayedCallsCancelled_ = std::make_shared<bool>(false);
  foundation::Lifeline lifeline_;  // the delayed plays and network notices
};
