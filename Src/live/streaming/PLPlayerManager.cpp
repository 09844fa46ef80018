/*
 * Plays one live stream for a viewer: set-up configures the audio session and the player, and the
 * player's callbacks are passed on as state notifications that carry the player as sender. Starts
 * go through the lifeline on a later main-thread turn, and destory() ends both the player and any
 * delayed start. On a move to cellular a playing stream raises a question, and only the cancel
 * button stops it.
 */
#include "Src/live/streaming/PLPlayerManager.h"

#include "Src/core/AFNetGetData.h"
#include "platform/av/AVAudioSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIApplication.h"

std::shared_ptr<PLPlayerManager> PLPlayerManager::initWithURL(const std::string& url,
                                                              const uikit::UIViewPtr& parentView, Settings settings) {
  // Set-up registers shared_from_this() as an observer, so a shared_ptr must own the manager
  // before it runs.
  auto manager = std::make_shared<PLPlayerManager>(std::move(settings));
  manager->setUpWithURL(url, parentView);
  return manager;
}

void PLPlayerManager::setUpWithURL(const std::string& url, const uikit::UIViewPtr& parentView) {
  foundation::NotificationCenter::defaultCenter().addObserver(
      shared_from_this(), AFNetGetData::kNetworkTypeChangeNotification,
      lifeline_.bind(this,
                     [this](const foundation::Notification& notification) { reachabilityChanged(notification); }));
  // Keeps the screen from locking while someone watches without touching it. The setting is
  // application-wide, and destory() turns it back.
  uikit::UIApplication::sharedApplication().setIdleTimerDisabled(true);
  // This category lets sound play with the silent switch on and, together with background play
  // below, after the application leaves the foreground.
  av::AVAudioSession::sharedInstance().setCategory(av::AVAudioSessionCategory::Playback);
  av::PlayerOptions options = av::PlayerOptions::defaultOptions();
  options.setOptionValue(av::kPlayerOptionKeyTimeoutIntervalForMediaPackets, settings_.timeoutIntervalForMediaPackets);
  options.setOptionValue(av::kPlayerOptionKeyMaxL1BufferDuration, settings_.maxL1BufferDuration);
  options.setOptionValue(av::kPlayerOptionKeyMaxL2BufferDuration, settings_.maxL2BufferDuration);
  player_ = settings_.makePlayer(url, options);
  // Without a player the manager stays usable but idle: the other methods test player_ before they
  // use it.
  if (!player_) return;
  player_->setDelegate(weak_from_this(), foundation::DispatchQueue::main());
  player_->setBackgroundPlayEnabled(true);
  if (parentView) parentView->addSubview(player_->playerView());
  play();
}

void PLPlayerManager::play() {
  // Held weakly: a player dropped before the next turn, or with its manager,
  // does not start again.
  std::weak_ptr<av::LivePlayer> player = player_;
  lifeline_.after(this, 0, [player] {
    if (auto strong = player.lock()) strong->play();
  });
}

void PLPlayerManager::stop() {
  if (player_) player_->stop();
}

void PLPlayerManager::playAfterDelay(double seconds) {
  // destory() sets this flag for good, so neither a waiting call nor one made afterwards starts
  // playback.
  lifeline_.after(this, seconds, [this, cancelled = delayedCallsCancelled_] {
    if (!*cancelled) play();
  });
}

void PLPlayerManager::destory() {
  if (player_) {
    player_->stop();
    // The delegate is detached before the player is released, so a player still held elsewhere no
    // longer reports here.
    player_->setDelegate({}, nullptr);
    player_.reset();
  }
  *delayedCallsCancelled_ = true;
  foundation::NotificationCenter::defaultCenter().removeObserver(this, AFNetGetData::kNetworkTypeChangeNotification);
  uikit::UIApplication::sharedApplication().setIdleTimerDisabled(false);
}

void PLPlayerManager::reachabilityChanged(const foundation::Notification& notification) {
  if (notification.object.intValue() != kNetworkTypeCellular) return;
  foundation::DispatchQueue::main()->async(lifeline_.bind(this, [this] {
    if (!player_ || !player_->isPlaying()) return;
    settings_.presentAlert(player_->playerView(), kCellularAlertTitle, kCellularStopTitle, kCellularContinueTitle,
                           lifeline_.bind(this, [this](int index) {
                             // The player may have been dropped while the question was open, so it
                             // is tested again before it is used.
                             if (index != 0 || !player_) return;
                             player_->stop();
                             postState(*player_, kStateStoppedOnCellular, nullptr);
                           }));
  }));
}

void PLPlayerManager::statusDidChange(av::LivePlayer& player, av::PlayerStatus status) {
  postState(player, stateNumber(status), nullptr);
}

void PLPlayerManager::stoppedWithError(av::LivePlayer& player, int errorCode) {
  // The number is the player's status at the time of the call; the error code travels beside it
  // under its own key.
  postState(player, stateNumber(player.status()), &errorCode);
}

void PLPlayerManager::postState(const av::LivePlayer& player, int state, const int* errorCode) {
  foundation::Value userInfo = foundation::Value::makeDictionary();
  userInfo.setObject(state, PLPlayerManagerPlayerStateKey);
  // A null pointer leaves the key out altogether, so observers can tell a plain state change from
  // an error whose code is 0.
  if (errorCode != nullptr) userInfo.setObject(*errorCode, PLPlayerManagerPlayerStateErrorCode);
  foundation::NotificationCenter::defaultCenter().postNotificationName(kPlayerStateNotification, foundation::Value(),
                                                                       userInfo, &player);
}
