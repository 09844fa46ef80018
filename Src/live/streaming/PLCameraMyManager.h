#pragma once
// PLCameraMyManager: the host's side of a broadcast. It wraps one publishing
// session: the fixed camera set-up, a ladder of twelve video bit rates and
// the rule that walks it from the measured frame rate, a restart after every
// disconnection, the cellular-network question, and one notification that
// carries every change of the broadcast's condition to the host's screen.
//
// State notification kSessionStateNotification: sender the session; user
// info PLCameraManagerSessionStateKey = -3 (setting up), -4 (poor network,
// once), the session's stream state (0 unknown, 1 connecting, 2 connected,
// 3 disconnecting, 5 disconnected, 6 error), 4 (audio interruption began),
// 10 (stopped by the host over cellular), 11 (background), 12 (back).
//
// Quality rule, at every status report (its frame rate is that of the
// frames that reached the network): below (1 - 0.8) of the expected frame
// rate, while the application is active, one step down; at or above 0.95 of
// it, more than raiseHoldSeconds after the last decision (or after the first
// report since a start) and after the last report below 0.95 of it, one step
// up: a raise waits until the link carried the current rate cleanly for the
// whole hold, and never goes past the video bit rate the report says the
// link lately showed it carries (a raise into a link known too narrow would
// only overrun it again).
//
// Thread safety: main thread only, except that the session is started,
// stopped and destroyed on the serial queue kSessionQueueLabel. Session
// callbacks arrive on the main queue. After stop a disconnection never
// schedules a restart; after destory no notification comes from it.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Src/live/streaming/MediaAlert.h"
#include "platform/av/StreamingSession.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIView.h"

inline constexpr const char* PLCameraManagerSessionStateKey = "PLCameraManagerSessionStateKey";

// The audio session's interruption notice and its type key (1 began, 0 ended).
inline constexpr const char* AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
inline constexpr const char* AVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";

using PLSessionFactory = std::function<std::shared_ptr<av::StreamingSession>(
    const av::VideoCaptureConfiguration&, const av::AudioCaptureConfiguration&, av::VideoStreamingConfigurationPtr,
    const av::AudioStreamingConfiguration&, const av::LiveStream&, av::VideoOrientation)>;

struct PLCameraMyManagerSettings {
  // Seconds after a disconnection before the session starts again.
  double restartDelaySeconds = 2.0;
  // Seconds a raise waits after the last decision and after the last report
  // short of the raise threshold.
  double raiseHoldSeconds = 10.0;
  // The session's status interval (seconds); the rule keeps it.
  double statusIntervalSeconds = 3.0;
  // How long the session remembers what a full link carried (seconds).
  double linkMemorySeconds = av::kLinkMemorySeconds;
  // Pictures a second the camera takes and every step expects. Tests lower
  // it so that a busy machine's camera keeps its rate.
  int cameraFramesPerSecond = 30;
  // The camera stamps its pictures with their frame number, for tests that
  // read when a picture shown was taken; a person never sees it.
  bool stampFrameNumbers = false;
  // Told of the capture slots a busy machine kept the camera from, for tests
  // (StreamingTunables::slotsMissed).
  av::MissedSlotsObserver cameraSlotsMissed;
  PLSessionFactory makeSession;  // empty: the RTMP session with the settings above
  MediaAlertPresenter presentAlert = MediaAlertView::present;
};

class PLCameraMyManager : public av::StreamingSessionDelegate, public std::enable_shared_from_this<PLCameraMyManager> {
 public:
  static constexpr const char* kSessionStateNotification = "com.rovalo.pili.cameramanager.sessionstate";
  static constexpr const char* kSessionQueueLabel = "rovalo.pili.queue.streaming";
  static constexpr int kStateInitialising = -3;
  static constexpr int kStatePoorNetwork = -4;
  static constexpr int kStateAudioInterrupted = 4;
  static constexpr int kStateStoppedOnCellular = 10;
  static constexpr int kStateBackground = 11;
  static constexpr int kStateForeground = 12;
  static constexpr int kNetworkTypeCellular = 1;
  static constexpr int kInterruptionBegan = 1;
  static constexpr const char* kCellularAlertTitle = "您当前正在使用移动网络，继续直播将消耗流量";
  static constexpr const char* kCellularStopTitle = "停止直播";
  static constexpr const char* kCellularContinueTitle = "继续直播";

  // The ladder's bit rates (bit/s), lowest first, and the starting step.
  static constexpr int kLadderBitrates[12] = {50000,  150000, 250000, 350000, 400000, 450000,
                                              500000, 550000, 600000, 650000, 700000, 750000};
  static constexpr std::size_t kStartStep = 4;
  // Steps at or below this index post the poor-network notice when lowered.
  static constexpr std::size_t kPoorNetworkStep = 3;
  static constexpr double kLowerFrameRateShare = 1 - 0.8;
  static constexpr double kRaiseFrameRateShare = 0.95;

  using SessionFactory = PLSessionFactory;
  using Settings = PLCameraMyManagerSettings;

  // Made and set up at once (setUpWithStreamDic).
  static std::shared_ptr<PLCameraMyManager> initWithStreamDic(const foundation::Value& streamDic,
                                                              const uikit::UIViewPtr& parentView,
                                                              Settings settings = {});

  explicit PLCameraMyManager(Settings settings);
  ~PLCameraMyManager() override;
  PLCameraMyManager(const PLCameraMyManager&) = delete;
  PLCameraMyManager& operator=(const PLCameraMyManager&) = delete;

  void startSessionAndIsSecondTry(bool isSecondTry);
  void stop();
  void toggleCamera();
  void flashLight(bool on);
  void mute(bool muted);
  void destory();
  void higherQuality();
  void lowerQuality();
  void reachabilityChanged(const foundation::Notification& notification);

  std::shared_ptr<av::StreamingSession> session() const;
  const std::vector<av::VideoStreamingConfigurationPtr>& videoQualityArray() const { return videoQualityArray_; }
  const av::VideoCaptureConfiguration& videoCaptureConfigureation() const { return videoCaptureConfigureation_; }
  std::optional<double> keyTime() const { return keyTime_; }
  bool hasSendNetWorkQuality() const { return hasSendNetWorkQuality_; }
  bool isHasDidEnterBackground() const { return isHasDidEnterBackground_; }

  // Session delegate.
  void streamStateDidChange(av::StreamingSession& session, av::StreamState state) override;
  void didDisconnectWithError(av::StreamingSession& session, int errorCode) override;
  void streamStatusDidUpdate(av::StreamingSession& session, const av::StreamStatus& status) override;

 private:
  void setUpWithStreamDic(const foundation::Value& streamDic, const uikit::UIViewPtr& parentView);
  void observeLifecycle();
  void postState(int state) const;
  // Index of the session's configuration in the ladder; nullopt if absent.
  std::optional<std::size_t> currentStep() const;
  void reconfigure(std::size_t step);
  // False when the report tells of a limit the next step up would pass.
  bool linkCarriesNextStep(const av::StreamStatus& status) const;
  void cancelRestart();

  const Settings settings_;
  std::shared_ptr<foundation::DispatchQueue> sessionQueue_;
  av::VideoCaptureConfiguration videoCaptureConfigureation_;
  std::vector<av::VideoStreamingConfigurationPtr> videoQualityArray_;
  mutable std::mutex sessionMutex_;
  std::shared_ptr<av::StreamingSession> session_;
  // Monotonic readings, as every interval here.
  std::optional<double> keyTime_;
  // The last report short of the raise threshold (or the first since a start).
  std::optional<double> troubleTime_;
  bool isHasDidEnterBackground_ = false;
  bool hasSendNetWorkQuality_ = false;
  // The host wants the broadcast running: set by a start, cleared by stop
  // and destory; a disconnection reported while clear restarts nothing.
  bool wantsRunning_ = false;
  std::shared_ptr<bool> restartCancelled_ = std::make_shared<bool>(false);
  std::vector<std::shared_ptr<foundation::NotificationCenter::ObserverToken>> lifecycleObservers_;
  foundation::Lifeline lifeline_;  // the start, restarts and notices it hands out
};
