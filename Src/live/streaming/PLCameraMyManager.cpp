/*
 * Builds a publishing session on a serial queue, then steers it from the main thread: status
 * reports move the bit rate along the ladder, a disconnection schedules a restart, and
 * application, audio and network events become state notifications. The controls copy the session
 * pointer on the main thread and queue the actual call, so starts, stops and switches run in the
 * order they were asked for. Set-up has to come first, since it makes the queue that start, stop
 * and the other controls use unchecked.
 */
#include "Src/live/streaming/PLCameraMyManager.h"

#include "Src/core/AFNetGetData.h"
#include "platform/av/AVAudioSession.h"
#include "platform/foundation/Clock.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Only the front camera's preview is mirrored, as a person expects of a mirror; the stream is left
// unmirrored, so viewers see writing the right way round.
av::VideoCaptureConfiguration cameraSetUp(int framesPerSecond) {
  av::VideoCaptureConfiguration capture;
  capture.videoFrameRate = framesPerSecond;
  capture.sessionPreset = "AVCaptureSessionPresetiFrame960x540";
  capture.previewMirrorFrontFacing = true;
  capture.previewMirrorRearFacing = false;
  capture.streamMirrorFrontFacing = false;
  capture.streamMirrorRearFacing = false;
  capture.position = av::CaptureDevicePosition::Back;
  capture.videoOrientation = av::VideoOrientation::Portrait;
  return capture;
}

}  // namespace

std::shared_ptr<PLCameraMyManager> PLCameraMyManager::initWithStreamDic(const foundation::Value& streamDic,
                                                                        const uikit::UIViewPtr& parentView,
                                                                        Settings settings) {
  // Set-up is a second step because shared_from_this() and weak_from_this() work only once a
  // shared_ptr owns the object, which is not yet so in the constructor.
  auto manager = std::make_shared<PLCameraMyManager>(std::move(settings));
  manager->setUpWithStreamDic(streamDic, parentView);
  return manager;
}

PLCameraMyManager::PLCameraMyManager(Settings settings) : settings_(std::move(settings)) {}

PLCameraMyManager::~PLCameraMyManager() {
  // These observers were added as blocks, so each is removed by the token it was given.
  for (const auto& token : lifecycleObservers_) foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

void PLCameraMyManager::setUpWithStreamDic(const foundation::Value& streamDic, const uikit::UIViewPtr& parentView) {
  sessionQueue_ = foundation::DispatchQueue::createSerial(kSessionQueueLabel);
  std::weak_ptr<PLCameraMyManager> weakSelf = weak_from_this();
  foundation::NotificationCenter::defaultCenter().addObserver(
      shared_from_this(), AFNetGetData::kNetworkTypeChangeNotification,
      lifeline_.bind(this,
                     [this](const foundation::Notification& notification) { reachabilityChanged(notification); }));
  observeLifecycle();

  av::LiveStream stream = av::LiveStream::streamWithJSON(streamDic);
  videoCaptureConfigureation_ = cameraSetUp(settings_.cameraFramesPerSecond);
  // The steps differ only in bit rate and are pushed lowest first, so a higher index means a
  // higher rate. At the default 30 frames a second, a key frame interval of 90 frames is 3
  // seconds.
  for (int bitrate : kLadderBitrates) {
    av::VideoStreamingConfiguration step;
    step.width = 540;
    step.height = 960;
    step.expectedSourceVideoFrameRate = settings_.cameraFramesPerSecond;
    step.videoMaxKeyframeInterval = 90;
    step.averageVideoBitRate = bitrate;
    step.videoProfileLevel = "AVVideoProfileLevelH264Baseline31";
    videoQualityArray_.push_back(std::make_shared<const av::VideoStreamingConfiguration>(step));
  }

  SessionFactory makeSession = settings_.makeSession;
  // A factory given in the settings replaces this one, and the tunables are then not applied. The
  // default captures them by value, since it runs later on the session queue.
  if (!makeSession) {
    av::StreamingTunables tunables;
    tunables.statusIntervalSeconds = settings_.statusIntervalSeconds;
    tunables.linkMemorySeconds = settings_.linkMemorySeconds;
    tunables.stampFrameNumbers = settings_.stampFrameNumbers;
    tunables.slotsMissed = settings_.cameraSlotsMissed;
    makeSession = [tunables](const av::VideoCaptureConfiguration& capture, const av::AudioCaptureConfiguration& audioCapture,
                             av::VideoStreamingConfigurationPtr video, const av::AudioStreamingConfiguration& audio,
                             const av::LiveStream& liveStream, av::VideoOrientation orientation) {
      return av::makeRtmpStreamingSession(capture, audioCapture, std::move(video), audio, liveStream, orientation,
                                          tunables);
    };
  }
  // The session is made on its own queue, which holds the manager weakly
  // while it works; what follows goes back to the main thread.
  const auto start = lifeline_.bind(this, [this, parentView] {
    // If destory() ran after the session was made but before this turn, session() is empty and
    // neither the preview nor the start follows.
    auto current = session();
    if (!current) return;
    if (parentView) parentView->addSubview(current->previewView());
    startSessionAndIsSecondTry(false);
  });
  sessionQueue_->async([weakSelf, makeSession, stream, start] {
    auto self = weakSelf.lock();
    if (!self) return;
    // session_ is not set yet, so this notice goes out with a null sender.
    self->postState(kStateInitialising);
    // Step 4 is 400000 bit/s, which leaves four steps to fall and seven to rise. The ladder's own
    // pointer is handed over, because currentStep() later looks for that same object.
    auto session = makeSession(self->videoCaptureConfigureation_, av::AudioCaptureConfiguration::defaultConfiguration(),
                               self->videoQualityArray_[kStartStep],
                               av::AudioStreamingConfiguration::defaultConfiguration(), stream,
                               av::VideoOrientation::Portrait);
    if (!session) return;
    session->setBeautifyModeOn(true);
    session->setBeautify(0.9);
    session->setWhiten(0.4);
    session->setRedden(0.5);
    // Set before the session is published and started, so the first state changes already have a
    // receiver, on the main queue.
    session->setDelegate(weakSelf, foundation::DispatchQueue::main());
    {
      // The lock covers only the pointer's assignment, which the main thread may be reading
      // through session() at the same moment.
      std::lock_guard lock(self->sessionMutex_);
      self->session_ = session;
    }
    foundation::DispatchQueue::main()->async(start);
  });
}

void PLCameraMyManager::observeLifecycle() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  lifecycleObservers_.push_back(center.addObserverForName(uikit::UIApplicationDidBecomeActiveNotification, nullptr,
                                                          nullptr,
                                                          lifeline_.bind(this, [this](const foundation::Notification&) {
                                                            // The application also becomes active after a mere
                                                            // interruption that never sent it to the background;
                                                            // the flag lets only a real return through, once per
                                                            // departure.
                                                            if (!session() || !isHasDidEnterBackground_) return;
                                                            isHasDidEnterBackground_ = false;
                                                            postState(kStateForeground);
                                                          })));
  lifecycleObservers_.push_back(center.addObserverForName(uikit::UIApplicationDidEnterBackgroundNotification, nullptr,
                                                          nullptr,
                                                          lifeline_.bind(this, [this](const foundation::Notification&) {
                                                            if (!session()) return;
                                                            isHasDidEnterBackground_ = true;
                                                            postState(kStateBackground);
                                                          })));
  lifecycleObservers_.push_back(center.addObserverForName(
      AVAudioSessionInterruptionNotification, nullptr, nullptr,
      lifeline_.bind(this, [this](const foundation::Notification& notification) {
        // The stream goes on through an interruption; its end makes the
        // audio session active again.
        if (notification.userInfo[AVAudioSessionInterruptionTypeKey].intValue() == kInterruptionBegan) {
          postState(kStateAudioInterrupted);
        } else {
          av::AVAudioSession::sharedInstance().setActive(true);
        }
      })));
}

std::shared_ptr<av::StreamingSession> PLCameraMyManager::session() const {
  // Returns a copy, so the caller's session stays alive even if destory() clears session_
  // meanwhile.
  std::lock_guard lock(sessionMutex_);
  return session_;
}

void PLCameraMyManager::startSessionAndIsSecondTry(bool) {
  // Clearing both times makes the first report after this start begin the hold anew, so time spent
  // disconnected never counts towards a raise.
  keyTime_.reset();
  troubleTime_.reset();
  wantsRunning_ = true;
  auto current = session();
  sessionQueue_->async([current] {
    if (current) current->startWithCompleted(nullptr);
  });
}

void PLCameraMyManager::stop() {
  // A restart still waiting would set wantsRunning_ again, so it is cancelled first; the flag is
  // cleared before the stop is queued, so the disconnection that the stop may cause schedules no
  // new one.
  cancelRestart();
  wantsRunning_ = false;
  keyTime_.reset();
  troubleTime_.reset();
  auto current = session();
  sessionQueue_->async([current] {
    if (current) current->stop();
  });
}

void PLCameraMyManager::toggleCamera() {
  auto current = session();
  sessionQueue_->async([current] {
    if (current) current->toggleCamera();
  });
}

void PLCameraMyManager::flashLight(bool on) {
  auto current = session();
  sessionQueue_->async([current, on] {
    if (current) current->setTorchOn(on);
  });
}

void PLCameraMyManager::mute(bool muted) {
  auto current = session();
  sessionQueue_->async([current, muted] {
    if (current) current->setMuted(muted);
  });
}

void PLCameraMyManager::destory() {
  foundation::NotificationCenter::defaultCenter().removeObserver(this, AFNetGetData::kNetworkTypeChangeNotification);
  cancelRestart();
  wantsRunning_ = false;
  if (sessionQueue_) {
    // Waits for everything queued before, including a session still being made, so that session is
    // found and ended too. It must not be called from the session queue, where a sync on itself
    // would deadlock. The mutex is not held here because the block takes it through session().
    sessionQueue_->sync([this] {
      auto current = session();
      if (!current) return;
      current->stop();
      current->destroy();
      current->setDelegate({}, nullptr);
    });
  }
  {
    std::lock_guard lock(sessionMutex_);
    session_.reset();
  }
  uikit::UIApplication::sharedApplication().setIdleTimerDisabled(false);
}

// Pending restarts hold the old flag, which turns true, while later ones get a fresh false flag.
// With the default 2-second delay, a stop one second after a disconnection leaves the restart to
// fire a second later and do nothing.
void PLCameraMyManager::cancelRestart() {
  *restartCancelled_ = true;
  restartCancelled_ = std::make_shared<bool>(false);
}

std::optional<std::size_t> PLCameraMyManager::currentStep() const {
  auto current = session();
  if (!current) return std::nullopt;
  auto configuration = current->videoStreamingConfiguration();
  for (std::size_t i = 0; i < videoQualityArray_.size(); ++i) {
    // Compares pointers, not contents: a configuration with equal values that is not the ladder's
    // own object gives nullopt, and the quality then stays where it is.
    if (videoQualityArray_[i] == configuration) return i;
  }
  return std::nullopt;
}

void PLCameraMyManager::reconfigure(std::size_t step) {
  // The index is not checked here; higherQuality() and lowerQuality() keep it within the ladder
  // before calling.
  if (auto current = session()) current->reloadVideoConfiguration(videoQualityArray_[step], videoCaptureConfigureation_);
}

void PLCameraMyManager::higherQuality() {
  auto step = currentStep();
  // At the top step, 11, the next index 12 equals the ladder's size, so nothing is reloaded.
  if (!step || *step + 1 >= videoQualityArray_.size()) return;
  reconfigure(*step + 1);
}

void PLCameraMyManager::lowerQuality() {
  auto step = currentStep();
  if (!step) return;
  // From step 4 the fall to 3 is silent; the next one, from 3 to 2, posts the notice. The flag is
  // not reset by a new start, so the notice comes once for the manager's life. At step 0 the
  // notice may still go out, but there is nothing lower to load.
  if (*step <= kPoorNetworkStep) {
    if (!hasSendNetWorkQuality_) {
      hasSendNetWorkQuality_ = true;
      postState(kStatePoorNetwork);
    }
    if (*step == 0) return;
  }
  reconfigure(*step - 1);
}

void PLCameraMyManager::streamStatusDidUpdate(av::StreamingSession& session, const av::StreamStatus& status) {
  // Reports are delivered through the main queue, so one may arrive after destory(); session() is
  // then empty and the report is dropped.
  if (this->session().get() != &session) return;
  double now = foundation::Clock::monotonic();
  if (!keyTime_) keyTime_ = now;
  if (!troubleTime_) troubleTime_ = now;
  auto configuration = session.videoStreamingConfiguration();
  // Without a configuration the expected rate is 0, so no frame rate counts as too low, and a
  // raise ends in higherQuality() finding no step.
  double expected = configuration ? configuration->expectedSourceVideoFrameRate : 0;
  bool clean = status.videoFPS >= expected * kRaiseFrameRateShare;
  // At 30 expected frames, below about 6 lowers the quality and 28.5 or more counts as clean;
  // anything between keeps the step but restarts the hold.
  if (status.videoFPS < expected * kLowerFrameRateShare) {
    // Outside the foreground the system may hold the camera back, so a low frame rate there says
    // nothing about the link.
    if (uikit::UIApplication::sharedApplication().applicationState() == uikit::UIApplicationState::Active) {
      keyTime_ = now;
      lowerQuality();
    }
  } else if (clean && *keyTime_ - now < -settings_.raiseHoldSeconds &&
             *troubleTime_ - now < -settings_.raiseHoldSeconds && linkCarriesNextStep(status)) {
    // The hold must be exceeded, not just met: with reports every 3 seconds and a 10-second hold,
    // a decision at second 0 allows a raise at second 12, as 9 is too early. The time is noted
    // even if the ladder is already at its top.
    keyTime_ = now;
    higherQuality();
  }
  // A raise needs the whole hold carried cleanly: any report short of the
  // raise threshold starts the hold again.
  if (!clean) troubleTime_ = now;
}

bool PLCameraMyManager::linkCarriesNextStep(const av::StreamStatus& status) const {
  auto step = currentStep();
  // True here means only that no known limit forbids a raise; higherQuality() makes its own check
  // for a missing step or the top one.
  if (!status.videoBitrateLimit || !step || *step + 1 >= videoQualityArray_.size()) return true;
  // At step 4 a limit of 420000 bit/s refuses the next step's 450000, while a limit of exactly
  // 450000 allows it.
  return videoQualityArray_[*step + 1]->averageVideoBitRate <= *status.videoBitrateLimit;
}

void PLCameraMyManager::streamStateDidChange(av::StreamingSession&, av::StreamState state) {
  postState(static_cast<int>(state));
}

void PLCameraMyManager::didDisconnectWithError(av::StreamingSession& session, int) {
  postState(static_cast<int>(session.streamState()));
  // The state is posted in either case; only the restart depends on the host still wanting the
  // broadcast.
  if (!wantsRunning_) return;
  // The flag is captured as it stands now, so a cancelRestart() during the delay reaches this
  // restart even though the member is then replaced.
  lifeline_.after(this, settings_.restartDelaySeconds, [this, cancelled = restartCancelled_] {
    if (!*cancelled) startSessionAndIsSecondTry(true);
  });
}

void PLCameraMyManager::reachabilityChanged(const foundation::Notification& notification) {
  if (notification.object.intValue() != kNetworkTypeCellular) return;
  foundation::DispatchQueue::main()->async(lifeline_.bind(this, [this] {
    auto current = session();
    // Checked on the later main-queue turn, so the question is asked only if the session is still
    // running by then.
    if (!current || !current->isRunning()) return;
    settings_.presentAlert(current->previewView(), kCellularAlertTitle, kCellularStopTitle, kCellularContinueTitle,
                           lifeline_.bind(this, [this](int index) {
                             // The continue button needs no action, since the broadcast was never
                             // paused for the question.
                             if (index != 0) return;
                             stop();
                             postState(kStateStoppedOnCellular);
                           }));
  }));
}

void PLCameraMyManager::postState(int state) const {
  foundation::Value userInfo = foundation::Value::makeDictionary();
  userInfo.setObject(state, PLCameraManagerSessionStateKey);
  // The local copy keeps the session alive while its raw pointer serves as the notification's
  // sender.
  auto current = session();
  foundation::NotificationCenter::defaultCenter().postNotificationName(kSessionStateNotification, foundation::Value(),
                                                                       userInfo, current.get());
}
