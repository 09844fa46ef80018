/*
 * Stands in for the player and the publishing session behind their platform interfaces, so a test
 * plays both the caller and the media layer. Calls from a wrapper end in counters and plain fields
 * the test reads; in the other direction the test calls a report method, which sets the fake's
 * state and then calls the delegate on the same thread, before returning. No timer or network is
 * involved, so no state changes unless a call asks for it. The recorder collects what the wrappers
 * post to the notification center, and the scripted alert holds questions until a test answers
 * them.
 */
#pragma once
// Fakes of the player and the publishing session for the wrappers' rules on
// the virtual clock, a recorder of the wrappers' state notifications and a
// scripted alert.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Src/live/streaming/MediaAlert.h"
#include "platform/av/LivePlayer.h"
#include "platform/av/StreamingSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace mediatest {

class FakePlayer : public av::LivePlayer {
 public:
  // Weak, so the fake does not keep its delegate alive; once that is gone, a report still sets the
  // status but calls nobody.
  std::weak_ptr<av::LivePlayerDelegate> delegate;
  av::PlayerStatus current = av::PlayerStatus::Unknown;
  int plays = 0;
  int stops = 0;
  av::PlayerOptions options;
  std::shared_ptr<uikit::UIImageView> view = std::make_shared<uikit::UIImageView>();
  std::string address;

  void setDelegate(std::weak_ptr<av::LivePlayerDelegate> d, std::shared_ptr<foundation::DispatchQueue>) override {
    delegate = std::move(d);
  }
  void setBackgroundPlayEnabled(bool) override {}
  std::shared_ptr<uikit::UIImageView> playerView() override { return view; }
  // Only counts: the status stays as it was until the test reports Playing.
  void play() override { ++plays; }
  // Sets the status without telling the delegate; a test that needs the callback reports Stopped
  // itself.
  void stop() override { ++stops; current = av::PlayerStatus::Stopped; }
  av::PlayerStatus status() const override { return current; }
  bool isPlaying() const override { return current == av::PlayerStatus::Playing; }
  const std::string& url() const override { return address; }
  std::int64_t audioSamplesPlayed() const override { return 0; }

  // What the real player reports, delivered at once.
  void report(av::PlayerStatus status) {
    current = status;
    if (auto d = delegate.lock()) d->statusDidChange(*this, status);
  }
  // Calls stoppedWithError alone, with no statusDidChange for the Error status.
  void fail(int code) {
    current = av::PlayerStatus::Error;
    if (auto d = delegate.lock()) d->stoppedWithError(*this, code);
  }
};

class FakeSession : public av::StreamingSession {
 public:
  explicit FakeSession(av::VideoStreamingConfigurationPtr start) : video(std::move(start)) {}

  std::weak_ptr<av::StreamingSessionDelegate> delegate;
  av::VideoStreamingConfigurationPtr video;
  // Bit rates in the order of the reloads; the configuration given at construction is not among
  // them.
  std::vector<int> reloadedBitrates;
  // Atomic because the session queue writes these while the test's thread reads them.
  std::atomic<bool> running{false};
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};
  bool destroyed = false;
  av::StreamState state = av::StreamState::Unknown;
  double beautify = 0, whiten = 0, redden = 0;
  bool beautifyOn = false;

  void setDelegate(std::weak_ptr<av::StreamingSessionDelegate> d, std::shared_ptr<foundation::DispatchQueue>) override {
    delegate = std::move(d);
  }
  // Calls arrive on the wrapper's session queue: each one wakes the main
  // run loop, so a test waiting there re-checks at once.
  void startWithCompleted(std::function<void(bool)> completed) override {
    ++starts;
    running = true;
    // Runs before this call returns, with the count and the running flag already set, and always
    // reports success.
    if (completed) completed(true);
    foundation::RunLoop::main().wake();
  }
  void stop() override {
    ++stops;
    running = false;
    foundation::RunLoop::main().wake();
  }
  // Not counted in `stops`, and unlike stop it does not wake the main loop.
  void destroy() override { destroyed = true; running = false; }
  bool isRunning() const override { return running; }
  av::StreamState streamState() const override { return state; }
  av::VideoStreamingConfigurationPtr videoStreamingConfiguration() const override { return video; }
  // The configuration must not be null, as its bit rate is read here.
  void reloadVideoConfiguration(av::VideoStreamingConfigurationPtr configuration,
                                const av::VideoCaptureConfiguration&) override {
    video = configuration;
    reloadedBitrates.push_back(configuration->averageVideoBitRate);
  }
  void toggleCamera() override {}
  void setTorchOn(bool) override {}
  void setMuted(bool) override {}
  void setBeautifyModeOn(bool on) override { beautifyOn = on; }
  void setBeautify(double v) override { beautify = v; }
  void setWhiten(double v) override { whiten = v; }
  void setRedden(double v) override { redden = v; }
  std::shared_ptr<uikit::UIView> previewView() override { return preview; }
  std::shared_ptr<uikit::UIView> preview = std::make_shared<uikit::UIView>();

  // A report of `videoFPS`; `videoBitrateLimit`: what the link lately
  // showed it carries, if it showed a limit.
  void reportStatus(double videoFPS, std::optional<double> videoBitrateLimit = std::nullopt) {
    av::StreamStatus status;
    status.videoFPS = videoFPS;
    status.audioFPS = 43;
    // Fixed: it does not follow a reload to a lower bit rate.
    status.totalBitrate = 400000;
    status.videoBitrateLimit = videoBitrateLimit;
    if (auto d = delegate.lock()) d->streamStatusDidUpdate(*this, status);
  }
  // The state is stored first, so a delegate that asks for streamState sees the new one. `running`
  // is left alone, even for Error.
  void reportState(av::StreamState next) {
    state = next;
    if (auto d = delegate.lock()) d->streamStateDidChange(*this, next);
  }
  // A lost link clears `running` without adding to `stops`, and the delegate hears only the
  // disconnect, not a state change.
  void disconnect() {
    state = av::StreamState::Error;
    running = false;
    if (auto d = delegate.lock()) d->didDisconnectWithError(*this, kErrorConnectionLost);
  }
};

// Every notification of one name: its state number and error code, if any.
class StateRecorder {
 public:
  struct Entry {
    int state;
    std::optional<int> errorCode;
    // Serves to tell senders apart; it does not keep the sender alive.
    const void* sender;
  };

  StateRecorder(const std::string& name, std::string stateKey, std::string errorKey = "")
      : token_(foundation::NotificationCenter::defaultCenter().addObserverForName(
            name, nullptr, nullptr, [this, stateKey, errorKey](const foundation::Notification& n) {
              std::lock_guard lock(mutex_);
              std::optional<int> code;
              // Without an error key no code is looked up; a code of 0 that is present is kept as
              // 0, distinct from none.
              if (!errorKey.empty() && n.userInfo.containsKey(errorKey)) code = n.userInfo[errorKey].intValue();
              entries_.push_back({n.userInfo[stateKey].intValue(), code, n.sender});
            })) {}
  // Unregisters before the members the observer writes to are destroyed. The default center must
  // still be the one the constructor registered with.
  ~StateRecorder() { foundation::NotificationCenter::defaultCenter().removeObserver(token_); }

  std::vector<Entry> entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::vector<int> states() const {
    std::vector<int> out;
    for (const auto& e : entries()) out.push_back(e.state);
    return out;
  }
  int count(int state) const {
    int n = 0;
    // Counts over a copy, one for each match: states 1, 2, 6, 2 give 2 for state 2.
    for (const auto& e : entries()) n += e.state == state;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  // Declared last, so the mutex and the list exist before the observer is registered.
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> token_;
};

// An alert presenter that keeps each question for the test to answer.
struct ScriptedAlert {
  struct Question {
    std::string title, cancel, other;
    std::function<void(int)> tapped;
  };
  // Shared with the presenters handed out, so they can still add questions after this object is
  // gone.
  std::shared_ptr<std::vector<Question>> questions = std::make_shared<std::vector<Question>>();

  MediaAlertPresenter presenter() {
    return [questions = questions](const uikit::UIViewPtr&, const std::string& title, const std::string& cancel, const std::string& other,
                                   std::function<void(int)> tapped) {
      questions->push_back({title, cancel, other, std::move(tapped)});
    };
  }
};

}  // namespace mediatest
