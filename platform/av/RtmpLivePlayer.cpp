// The RTMP player: a network thread reads packets into the first-level
// buffer, a decode thread turns them into pictures for the view and samples
// for the null audio output. The newest picture waits in one slot for the
// main thread, so a busy main thread skips pictures instead of falling behind.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/av/DelegateChannel.h"
#include "platform/av/FlvTags.h"
#include "platform/av/LivePlayer.h"
#include "platform/av/MediaDecoders.h"
#include "platform/av/MediaTunables.h"
#include "platform/av/RtmpLink.h"
#include "platform/foundation/ThreadName.h"

namespace av {

void PlayerOptions::setOptionValue(const std::string& key, double value) {
  // A key that matches none of the three leaves the options as they are.
  if (key == kPlayerOptionKeyTimeoutIntervalForMediaPackets) timeoutIntervalForMediaPackets = value;
  if (key == kPlayerOptionKeyMaxL1BufferDuration) maxL1BufferDuration = value;
  if (key == kPlayerOptionKeyMaxL2BufferDuration) maxL2BufferDuration = value;
}

namespace {

using SteadyClock = std::chrono::steady_clock;

int errorCodeFor(RtmpLink::Result result) {
  switch (result) {
    case RtmpLink::Result::StreamNotFound:
      return LivePlayer::kErrorStreamNotOnline;
    case RtmpLink::Result::TimedOut:
      return LivePlayer::kErrorTimedOut;
    case RtmpLink::Result::CannotConnect:
    case RtmpLink::Result::Refused:
      return LivePlayer::kErrorCannotConnect;
    // Lost and Aborted both end up here. An abort made by a stop is not reported, since the run
    // has been marked ended by then.
    default:
      return LivePlayer::kErrorConnectionLost;
  }
}

// The audio output: plays in real time into nothing, holding at most its
// limit of samples waiting (the oldest beyond it are dropped).
class NullAudioOutput {
 public:
  // The limit is turned from milliseconds into samples: 200 ms at a rate of 48000 gives 9600.
  NullAudioOutput(int rate, double limitMs)
      : rate_(rate), limitSamples_(static_cast<std::int64_t>(limitMs * rate / 1000)) {}

  void push(int samples) {
    std::lock_guard lock(mutex_);
    playUntilNow();
    // With a limit of 9600 and 9000 queued, pushing 1024 leaves 9600, so 424 are dropped and do
    // not count as played. A single push larger than the limit is still kept whole.
    queued_ = std::min(queued_ + samples, std::max<std::int64_t>(limitSamples_, samples));
  }

  std::int64_t played() {
    std::lock_guard lock(mutex_);
    playUntilNow();
    return played_;
  }

 private:
  void playUntilNow() {
    auto now = SteadyClock::now();
    if (queued_ > 0) {
      // Elapsed time decides how many samples are due: 10 ms at 48000 makes 480, or fewer if the
      // queue holds less.
      auto due = static_cast<std::int64_t>(std::chrono::duration<double>(now - last_).count() * rate_);
      std::int64_t take = std::min(queued_, due);
      played_ += take;
      queued_ -= take;
    }
    // Moves on even when nothing is queued; otherwise the idle time before a push would count as
    // playing time for the samples it adds.
    last_ = now;
  }

  const int rate_;
  const std::int64_t limitSamples_;
  std::mutex mutex_;
  std::int64_t queued_ = 0;
  std::int64_t played_ = 0;
  SteadyClock::time_point last_ = SteadyClock::now();
};

// One play-to-stop run.
struct Run {
  explicit Run(std::uint64_t runId) : id(runId) {}
  const std::uint64_t id;
  RtmpLink link;
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;  // stopped, or the link ended
  std::deque<RtmpLink::Packet> packets;
  bool awaitingKeyFrame = false;

  void end() {
    {
      std::lock_guard lock(mutex);
      // Set under the mutex so that pop() cannot miss it between testing its condition and going
      // to sleep.
      ended = true;
    }
    changed.notify_all();
  }
  bool isEnded() {
    std::lock_guard lock(mutex);
    return ended;
  }

  // Adds a packet to the first-level buffer; past `limitMs` of waiting media
  // the waiting video is dropped and video resumes at the next key frame.
  void push(RtmpLink::Packet packet, double limitMs) {
    std::lock_guard lock(mutex);
    bool isVideo = packet.type == RtmpLink::kVideo;
    if (isVideo && awaitingKeyFrame) {
      auto tag = flv::readVideo(packet.body);
      // A sequence header ends the wait as well as a key frame does. Frames that follow it without
      // a key frame are then skipped by decodeLoop(), which starts looking for one again after
      // each header.
      if (!tag || !(tag->isKeyFrame || tag->isSequenceHeader)) return;
      awaitingKeyFrame = false;
    }
    // Timestamps wrap and may start below zero: compare their difference.
    if (!packets.empty() && static_cast<std::int32_t>(packet.timestamp - packets.front().timestamp) > limitMs) {
      // Codec configurations stay: the decoder cannot start without them.
      std::erase_if(packets, [](const RtmpLink::Packet& waiting) {
        auto tag = flv::readVideo(waiting.body);
        return waiting.type == RtmpLink::kVideo && !(tag && tag->isSequenceHeader);
      });
      if (isVideo) {
        auto tag = flv::readVideo(packet.body);
        if (!tag || !(tag->isKeyFrame || tag->isSequenceHeader)) {
          // This frame builds on video that was just dropped, so it goes as well.
          awaitingKeyFrame = true;
          changed.notify_all();
          return;
        }
      } else {
        // The audio packet itself is kept, but the next video frame may depend on dropped ones and
        // has to wait for a key frame.
        awaitingKeyFrame = true;
      }
    }
    packets.push_back(std::move(packet));
    changed.notify_all();
  }

  // The next packet, or false once the run ended.
  bool pop(RtmpLink::Packet& packet) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return ended || !packets.empty(); });
    // Ending wins over packets still waiting: they are left undecoded, so a stop does not have to
    // work through the backlog.
    if (ended) return false;
    packet = std::move(packets.front());
    packets.pop_front();
    return true;
  }
};

class RtmpLivePlayer;

// What the player's threads and its main-thread work share; it outlives the
// player while such work is still queued.
struct Core {
  Core(std::string streamURL, PlayerOptions playerOptions) : url(std::move(streamURL)), options(playerOptions) {}

  const std::string url;
  const PlayerOptions options;
  LivePlayer* owner = nullptr;  // valid while the channel is open
  DelegateChannel<LivePlayerDelegate> channel;

  // Guards the fields below it. The player takes controlMutex_ before this one where it needs
  // both, and its threads do not take controlMutex_.
  mutable std::mutex mutex;
  PlayerStatus status = PlayerStatus::Unknown;
  std::uint64_t currentRun = 0;
  std::shared_ptr<uikit::UIImage> latestPicture;
  std::uint64_t latestPictureRun = 0;
  bool presentPending = false;
  std::shared_ptr<uikit::UIImage> shownPicture;  // what the view shows, also before it exists
  std::weak_ptr<uikit::UIImageView> view;
  std::unique_ptr<NullAudioOutput> audio;

  void setStatus(PlayerStatus next) {
    {
      std::lock_guard lock(mutex);
      status = next;
    }
    channel.post([this, next](LivePlayerDelegate& delegate) { delegate.statusDidChange(*owner, next); });
  }

  // The run failed: the player stops with the error unless a stop came first.
  void fail(Run& run, int code) {
    {
      std::lock_guard lock(mutex);
      // stopRunLocked() sets currentRun to 0 and run ids start at 1, so a stopped run cannot match
      // and its late failure is dropped.
      if (run.id != currentRun) return;
      // Written directly instead of through setStatus(), so the delegate hears stoppedWithError
      // and not a status change as well.
      status = PlayerStatus::Error;
    }
    // Only ends the run. This is called on the run's own threads, which cannot join themselves;
    // the next play() or stop, or the destructor, joins them.
    run.end();
    channel.post([this, code](LivePlayerDelegate& delegate) { delegate.stoppedWithError(*owner, code); });
  }

  // Puts a picture in the slot and, unless one is on its way, asks the main
  // thread to show it.
  void present(const std::shared_ptr<Core>& self, std::uint64_t runId, std::shared_ptr<uikit::UIImage> picture) {
    std::lock_guard lock(mutex);
    latestPicture = std::move(picture);
    latestPictureRun = runId;
    // The queued hop will find the picture just stored: if three arrive before the main thread
    // gets to it, only the third is shown.
    if (std::exchange(presentPending, true)) return;
    foundation::DispatchQueue::main()->async([self] { self->showLatestPicture(); });
  }

  void showLatestPicture() {
    std::shared_ptr<uikit::UIImage> picture;
    std::shared_ptr<uikit::UIImageView> target;
    bool firstPicture = false;
    {
      std::lock_guard lock(mutex);
      // Cleared before the early returns below; left set, it would keep present() from ever
      // queuing another hop.
      presentPending = false;
      // Discards a picture from a run that was stopped or replaced while the hop was queued.
      if (latestPictureRun != currentRun) return;
      if (!latestPicture) return;
      picture = std::move(latestPicture);
      shownPicture = picture;
      target = view.lock();
      // Caching is set before the first packet is read, so the first picture of a run finds it and
      // moves the player to Playing.
      firstPicture = status == PlayerStatus::Caching;
    }
    if (target) target->setImage(picture);
    // Has to come after the block above: setStatus() locks the same mutex, which is not recursive.
    if (firstPicture) setStatus(PlayerStatus::Playing);
  }
};

class RtmpLivePlayer final : public LivePlayer {
 public:
  RtmpLivePlayer(const std::string& url, const PlayerOptions& options)
      : core_(std::make_shared<Core>(url, options)) {
    core_->owner = this;
  }

  ~RtmpLivePlayer() override {
    // Closed first because the owner pointer leads to this object. stopRun() then joins the
    // threads, as destroying a joinable std::thread would terminate the process.
    core_->channel.close();
    stopRun(false);
  }

  void setDelegate(std::weak_ptr<LivePlayerDelegate> delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue) override {
    core_->channel.set(std::move(delegate), std::move(queue));
  }

  void setBackgroundPlayEnabled(bool enabled) override { backgroundPlay_.store(enabled); }

  std::shared_ptr<uikit::UIImageView> playerView() override {
    std::lock_guard lock(core_->mutex);
    auto view = core_->view.lock();
    if (!view) {
      view = std::make_shared<uikit::UIImageView>();
      view->setFrame({{0, 0}, {kCameraWidth / 2.0, kCameraHeight / 2.0}});
      view->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
      // Read under the lock showLatestPicture() uses, so a picture shown around now reaches the
      // new view either from here or through its setImage().
      view->setImage(core_->shownPicture);
      // The player holds the view strongly and the core only weakly, so queued work that keeps the
      // core alive does not keep the view.
      view_ = view;
      core_->view = view;
    }
    return view;
  }

  void play() override {
    std::lock_guard control(controlMutex_);
    PlayerStatus now = status();
    // Does nothing while a run is active. The status is tested too because fail() sets Error
    // shortly before it marks the run ended.
    if (run_ && !run_->isEnded() && now != PlayerStatus::Error) return;
    // A failed run still has threads to join, and assigning to a joinable std::thread would
    // terminate the process.
    stopRunLocked(false);
    auto run = std::make_shared<Run>(++runCounter_);
    {
      std::lock_guard lock(core_->mutex);
      core_->currentRun = run->id;
      // A fresh output for each run, so audioSamplesPlayed() starts again from zero.
      core_->audio = std::make_unique<NullAudioOutput>(kSinkSampleRate, core_->options.maxL2BufferDuration);
    }
    run_ = run;
    // Set before the threads start, so it cannot overwrite the Caching that the network thread
    // sets.
    core_->setStatus(PlayerStatus::Preparing);
    network_ = std::thread([core = core_, run] {
      foundation::nameCurrentThread("play-network");
      networkLoop(*core, *run);
    });
    decoder_ = std::thread([core = core_, run] {
      foundation::nameCurrentThread("play-decode");
      decodeLoop(core, *run);
    });
  }

  void stop() override { stopRun(true); }

  PlayerStatus status() const override {
    std::lock_guard lock(core_->mutex);
    return core_->status;
  }

  bool isPlaying() const override { return status() == PlayerStatus::Playing; }

  const std::string& url() const override { return core_->url; }

  std::int64_t audioSamplesPlayed() const override {
    std::lock_guard lock(core_->mutex);
    // The output stays after a stop, so the count can still be read until the next play() replaces
    // it.
    return core_->audio ? core_->audio->played() : 0;
  }

 private:
  void stopRun(bool report) {
    std::lock_guard control(controlMutex_);
    stopRunLocked(report);
  }

  // Caller holds controlMutex_.
  void stopRunLocked(bool report) {
    if (!run_) return;
    bool wasActive;
    {
      std::lock_guard lock(core_->mutex);
      // A run that already failed has told the delegate so, and gets no Stopped on top.
      wasActive = core_->status != PlayerStatus::Error && core_->status != PlayerStatus::Stopped;
      // From here on, failures and pictures of this run are ignored. The lock is released before
      // the joins, since both threads take it.
      core_->currentRun = 0;
    }
    // end() wakes the decode thread waiting in pop(), and abort() wakes the network thread blocked
    // on the socket; the joins below rely on both. Ending first lets networkLoop() see a stop
    // rather than an error.
    run_->end();
    run_->link.abort();
    if (network_.joinable()) network_.join();
    if (decoder_.joinable()) decoder_.join();
    run_.reset();
    if (report && wasActive) core_->setStatus(PlayerStatus::Stopped);
  }

  static void networkLoop(Core& core, Run& run) {
    // One limit serves both the opening of the link and the longest gap between media packets.
    double timeout = core.options.timeoutIntervalForMediaPackets;
    RtmpLink::Result opened = run.link.open(core.url, RtmpLink::Mode::Play, timeout);
    if (run.isEnded()) return;
    if (opened != RtmpLink::Result::Ok) {
      core.fail(run, errorCodeFor(opened));
      return;
    }
    {
      std::lock_guard lock(core.mutex);
      if (run.id != core.currentRun) return;
    }
    core.setStatus(PlayerStatus::Caching);
    auto lastMedia = SteadyClock::now();
    while (!run.isEnded()) {
      RtmpLink::Packet packet;
      RtmpLink::Result result = run.link.read(packet, kPlayerReadSliceSeconds);
      if (run.isEnded()) return;
      if (result == RtmpLink::Result::TimedOut) {
        // Each read waits only a short slice, so the gap is measured from the last media packet.
        // Control messages do not reset it, as read() answers Ok only for audio and video. With a
        // timeout of 10, a slice ending after 9.9 seconds of silence reads on; one ending after
        // 10.1 fails the run.
        if (std::chrono::duration<double>(SteadyClock::now() - lastMedia).count() > timeout) {
          core.fail(run, LivePlayer::kErrorTimedOut);
          return;
        }
        continue;
      }
      if (result != RtmpLink::Result::Ok) {
        core.fail(run, errorCodeFor(result));
        return;
      }
      lastMedia = SteadyClock::now();
      run.push(std::move(packet), core.options.maxL1BufferDuration);
    }
  }

  static void decodeLoop(const std::shared_ptr<Core>& core, Run& run) {
    VideoDecoder video;
    AudioDecoder audio(kSinkSampleRate, kSinkChannels);
    bool seenKeyFrame = false;
    RtmpLink::Packet packet;
    while (run.pop(packet)) {
      if (packet.type == RtmpLink::kVideo) {
        auto tag = flv::readVideo(packet.body);
        if (!tag) continue;
        if (tag->isSequenceHeader) {
          // fail() ends the run, so the loop stops at the next pop().
          if (!video.open(tag->payload)) core->fail(run, LivePlayer::kErrorUnsupportedMedia);
          // Frames after a new configuration are skipped until a key frame, since they cannot
          // build on pictures from before it.
          seenKeyFrame = false;
          continue;
        }
        seenKeyFrame = seenKeyFrame || tag->isKeyFrame;
        if (!seenKeyFrame) continue;
        video.decode(tag->payload, packet.timestamp, [&](std::shared_ptr<uikit::UIImage> picture) {
          core->present(core, run.id, std::move(picture));
        });
      } else {
        auto tag = flv::readAudio(packet.body);
        if (!tag) continue;
        if (tag->isSequenceHeader) {
          audio.open(tag->payload);
          continue;
        }
        audio.decode(tag->payload, [&](const std::int16_t*, int samples) {
          // The lock covers the pointer, which audioSamplesPlayed() also reads. play() replaces
          // the output only after joining the old decode thread, so samples reach their own run's
          // output.
          std::lock_guard lock(core->mutex);
          if (core->audio) core->audio->push(samples);
        });
      }
    }
  }

  std::shared_ptr<Core> core_;
  std::mutex controlMutex_;
  // The run, its counter and both threads are touched only with controlMutex_ held.
  std::shared_ptr<Run> run_;
  std::uint64_t runCounter_ = 0;
  std::thread network_;
  std::thread decoder_;
  std::shared_ptr<uikit::UIImageView> view_;
  std::atomic<bool> backgroundPlay_{false};
};

}  // namespace

std::shared_ptr<LivePlayer> makeRtmpLivePlayer(const std::string& url, const PlayerOptions& options) {
  return std::make_shared<RtmpLivePlayer>(url, options);
}

}  // namespace av
