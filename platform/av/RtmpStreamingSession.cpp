// The publishing session over RTMP: a worker thread connects, sends the codec
// headers and then every queued packet; a capture thread takes a picture per
// capture slot and microphone samples as time passes, encodes them and queues
// them. The send queue is bounded in media time (SendQueue). While the link
// is behind (LinkMeter), or the queue holds more than kQueueThinShare of its
// limit, the camera keeps one picture in kThinnedSlotSpacing slots: the
// frames left out are never encoded, so nothing depends on them, and the
// frame rate that reaches the network stays low until the bit rate steps
// down to one the link was seen to carry. Meanwhile the encoder spends at
// most kThinnedLinkShare of what the link passed on while full, so what
// waits drains instead of ageing into a dropped group. A key frame comes at
// least every kMaxKeyFrameSpacingSeconds of stream time. Status reports
// count the frames taken that have left the socket. The
// preview view shows the pictures the camera stand-in takes while a run
// captures (mirrored as the capture configuration asks for the camera in
// use), and goes blank when the run ends.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

#include "platform/av/DelegateChannel.h"
#include "platform/av/FlvTags.h"
#include "platform/av/LinkMeter.h"
#include "platform/av/MediaEncoders.h"
#include "platform/av/MediaTunables.h"
#include "platform/av/PreviewFeed.h"
#include "platform/av/RgbaPictures.h"
#include "platform/av/RtmpLink.h"
#include "platform/av/SendQueue.h"
#include "platform/av/StreamingSession.h"
#include "platform/av/SyntheticSources.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "platform/foundation/ThreadName.h"

namespace av {
namespace {

using SteadyClock = std::chrono::steady_clock;

// A report that comes as the camera begins to thin counts over at least
// this long (seconds), so it never divides by nothing.
constexpr double kMinimumReportSeconds = 1e-3;

int errorCodeFor(RtmpLink::Result result) {
  switch (result) {
    case RtmpLink::Result::Refused:
    case RtmpLink::Result::StreamNotFound:
      return StreamingSession::kErrorRefused;
    case RtmpLink::Result::CannotConnect:
    case RtmpLink::Result::TimedOut:
      return StreamingSession::kErrorCannotConnect;
    default:
      return StreamingSession::kErrorConnectionLost;
  }
}

// One start-to-stop run: its link, its packet queue and its counters.
struct Run {
  RtmpLink link;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;  // asked by stop()
  bool finished = false;  // the link ended: capture stops too
  SendQueue queue{kSendQueueSeconds};
  std::size_t sendingBytes = 0;  // the packet the sender is writing
  std::uint64_t produced = 0;    // bytes the encoders queued so far
  // Each packet sent, oldest first: where it ends in the link's byte count
  // (it has reached the network once the link passed that many on), its
  // kind and when it was taken.
  struct Sent {
    std::uint64_t end = 0;
    bool isVideo = false;
    SteadyClock::time_point captured;
  };
  std::deque<Sent> sentEnds;

  void requestStop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
  }

  void finish() {
    {
      std::lock_guard lock(mutex);
      finished = true;
    }
    changed.notify_all();
  }

  bool isStopping() {
    std::lock_guard lock(mutex);
    return stopping;
  }

  void push(QueuedPacket packet) {
    {
      std::lock_guard lock(mutex);
      produced += packet.body.size();
      queue.push(std::move(packet));
    }
    changed.notify_all();
  }

  std::uint64_t producedBytes() {
    std::lock_guard lock(mutex);
    return produced;
  }

  bool takeKeyFrameRequest() {
    std::lock_guard lock(mutex);
    return queue.takeKeyFrameRequest();
  }

  // Bytes queued, being sent and in the socket, not yet passed on, and
  // those the receiver holds unread. The part of the packet being sent that
  // the socket already holds counts twice: a slow link shows a little
  // sooner, never later.
  std::size_t waitingBytes() {
    std::lock_guard lock(mutex);
    return queue.bytes() + sendingBytes + link.unsentBytes() + link.heldByReceiverBytes();
  }

  double queuedSeconds() {
    std::lock_guard lock(mutex);
    return queue.seconds();
  }

  void sent(const QueuedPacket& packet) {
    std::lock_guard lock(mutex);
    sendingBytes = 0;
    sentEnds.push_back({link.bytesSent(), packet.type == RtmpLink::kVideo, packet.captured});
  }

  // Counts the video and audio packets taken since `from` that reached the
  // network since the last call; those taken before are past counting.
  std::pair<std::size_t, std::size_t> takeArrived(std::uint64_t passedOn, SteadyClock::time_point from) {
    std::lock_guard lock(mutex);
    std::size_t video = 0;
    std::size_t audio = 0;
    while (!sentEnds.empty() && sentEnds.front().end <= passedOn) {
      if (sentEnds.front().captured >= from) ++(sentEnds.front().isVideo ? video : audio);
      sentEnds.pop_front();
    }
    return {video, audio};
  }
};

// The capture thread's own state between two pictures.
struct CaptureState {
  std::int64_t lastEncodedSlot = 0;
  std::int64_t lastKeySlot = 0;
  bool encodedAny = false;
  bool thinned = false;
  // When the camera last began or ended thinning: a report counts frames
  // from then, and its interval starts again. A report comes at once when
  // the link falls behind.
  SteadyClock::time_point paceChangedAt;
  bool reportDue = false;
  bool behind = false;  // the link, as last judged
  // The video bit rate the encoder is given (bit/s), and the one it ran
  // when the link last fell behind.
  int encoderBitrate = 0;
  int behindBitrate = 0;
};

class RtmpStreamingSession final : public StreamingSession {
 public:
  RtmpStreamingSession(const VideoCaptureConfiguration& capture, VideoStreamingConfigurationPtr video,
                       const AudioStreamingConfiguration& audio, const LiveStream& stream,
                       const StreamingTunables& tunables)
      : capture_(capture), framesPerSecond_(capture.videoFrameRate > 0 ? capture.videoFrameRate : 30), audio_(audio), url_(stream.publishURL()), tunables_(tunables), video_(std::move(video)) {
    bitrate_.store(video_ ? video_->averageVideoBitRate : 0);
  }

  ~RtmpStreamingSession() override { destroy(); }

  void setDelegate(std::weak_ptr<StreamingSessionDelegate> delegate,
                   std::shared_ptr<foundation::DispatchQueue> queue) override {
    channel_.set(std::move(delegate), std::move(queue));
  }

  void startWithCompleted(std::function<void(bool)> completed) override {
    bool started = false;
    {
      std::lock_guard control(controlMutex_);
      if (!destroyed_ && !isRunning()) {
        joinWorker();
        auto run = std::make_shared<Run>();
        {
          std::lock_guard lock(mutex_);
          running_ = true;
          run_ = run;
        }
        setState(StreamState::Connecting);
        worker_ = std::thread([this, run] {
          foundation::nameCurrentThread("publish-send");
          work(*run);
        });
        started = true;
      }
    }
    if (completed) completed(started);
  }

  void stop() override {
    std::lock_guard control(controlMutex_);
    stopLocked();
  }

  void destroy() override {
    std::lock_guard control(controlMutex_);
    stopLocked();
    destroyed_ = true;
    channel_.close();
  }

  bool isRunning() const override {
    std::lock_guard lock(mutex_);
    return running_;
  }

  StreamState streamState() const override {
    std::lock_guard lock(mutex_);
    return state_;
  }

  VideoStreamingConfigurationPtr videoStreamingConfiguration() const override {
    std::lock_guard lock(mutex_);
    return video_;
  }

  void reloadVideoConfiguration(VideoStreamingConfigurationPtr configuration,
                                const VideoCaptureConfiguration& capture) override {
    if (!configuration) return;
    std::lock_guard lock(mutex_);
    video_ = configuration;
    capture_ = capture;
    bitrate_.store(configuration->averageVideoBitRate);
  }

  void toggleCamera() override {
    std::lock_guard lock(mutex_);
    capture_.position = capture_.position == CaptureDevicePosition::Front ? CaptureDevicePosition::Back
                                                                          : CaptureDevicePosition::Front;
  }
  void setTorchOn(bool on) override { torchOn_.store(on); }
  void setMuted(bool muted) override { muted_.store(muted); }
  void setBeautifyModeOn(bool on) override { beautifyOn_.store(on); }
  void setBeautify(double strength) override { beautify_.store(strength); }
  void setWhiten(double strength) override { whiten_.store(strength); }
  void setRedden(double strength) override { redden_.store(strength); }

  std::shared_ptr<uikit::UIView> previewView() override {
    // As large as the screen, as a phone's camera preview is.
    return preview_->view(uikit::UIScreen::mainScreen().bounds());
  }

 private:
  // Caller holds controlMutex_.
  void stopLocked() {
    std::shared_ptr<Run> run;
    {
      std::lock_guard lock(mutex_);
      run = std::exchange(run_, nullptr);
    }
    if (!run) return;
    bool wasRunning = isRunning();
    if (wasRunning) setState(StreamState::Disconnecting);
    run->requestStop();
    run->link.abort();
    joinWorker();
    {
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    if (wasRunning) setState(StreamState::Disconnected);
  }

  void joinWorker() {
    if (worker_.joinable()) worker_.join();
  }

  void setState(StreamState state) {
    {
      std::lock_guard lock(mutex_);
      state_ = state;
    }
    channel_.post([this, state](StreamingSessionDelegate& delegate) { delegate.streamStateDidChange(*this, state); });
  }

  // The run ended on its own: report it unless a stop asked for the end.
  void fail(Run& run, int errorCode) {
    if (run.isStopping()) return;
    {
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    setState(StreamState::Error);
    channel_.post([this, errorCode](StreamingSessionDelegate& delegate) {
      delegate.didDisconnectWithError(*this, errorCode);
    });
  }

  void work(Run& run) {
    H264Encoder video;
    AacEncoder audio;
    VideoStreamingConfigurationPtr config = videoStreamingConfiguration();
    if (!config || !video.open(config->width, config->height, framesPerSecond_,
                               config->videoMaxKeyframeInterval, bitrate_.load()) ||
        !audio.open(audio_.encodedAudioSampleRate, kMicrophoneChannels, audio_.audioBitRate)) {
      fail(run, kErrorEncoder);
      return;
    }
    run.link.setSendBufferBytes(kPublishSendBufferBytes);
    run.link.setSendTimeout(tunables_.sendTimeoutSeconds);
    RtmpLink::Result opened = url_.empty() ? RtmpLink::Result::CannotConnect
                                           : run.link.open(url_, RtmpLink::Mode::Publish, tunables_.openTimeoutSeconds);
    if (opened != RtmpLink::Result::Ok) {
      fail(run, errorCodeFor(opened));
      return;
    }
    if (!sendHeaders(run, video, audio)) {
      fail(run, kErrorConnectionLost);
      return;
    }
    setState(StreamState::Connected);
    std::thread captureThread([&] {
      foundation::nameCurrentThread("publish-capture");
      captureLoop(run, video, audio);
    });
    bool lost = !sendLoop(run);
    run.finish();
    captureThread.join();
    preview_->show(nullptr);
    if (lost) fail(run, kErrorConnectionLost);
  }

  bool sendHeaders(Run& run, const H264Encoder& video, const AacEncoder& audio) {
    flv::Bytes configuration = flv::avcDecoderConfiguration(video.parameterSets());
    flv::Bytes videoHeader = flv::videoSequenceHeader(configuration);
    flv::Bytes audioHeader = flv::audioSequenceHeader(audio.audioSpecificConfig());
    return !configuration.empty() && run.link.send(RtmpLink::kVideo, 0, videoHeader.data(), videoHeader.size()) &&
           run.link.send(RtmpLink::kAudio, 0, audioHeader.data(), audioHeader.size());
  }

  // Sends queued packets until a stop (true) or a lost link (false).
  bool sendLoop(Run& run) {
    while (true) {
      std::optional<QueuedPacket> packet;
      {
        std::unique_lock lock(run.mutex);
        run.changed.wait_for(lock, std::chrono::duration<double>(kIncomingCheckSeconds),
                             [&] { return run.stopping || !run.queue.empty(); });
        if (run.stopping) return true;
        packet = run.queue.pop();
        run.sendingBytes = packet ? packet->body.size() : 0;
      }
      if (packet) {
        if (!run.link.send(packet->type, packet->timestamp, packet->body.data(), packet->body.size())) {
          return run.isStopping();
        }
        run.sent(*packet);
      }
      if (!run.link.serviceIncoming()) return run.isStopping();
    }
  }

  // Reports what reached the network since the last report once an interval
  // has passed at the camera's present pace, and at once when the link falls
  // behind (and the camera thins): the quality rule hears it now rather
  // than up to an interval later. It runs on the capture thread,
  // which keeps time even while a send blocks.
  void reportStatusIfDue(Run& run, const LinkMeter& meter, CaptureState& state,
                         SteadyClock::time_point& intervalStart, std::uint64_t& passedOnBefore) {
    auto now = SteadyClock::now();
    // Frames are counted from when the camera began or ended thinning, if it
    // did during the interval: the pace it keeps now is what the link
    // carries, not the one before.
    auto from = std::max(intervalStart, state.paceChangedAt);
    double counted = std::chrono::duration<double>(now - from).count();
    if (counted < tunables_.statusIntervalSeconds && !state.reportDue) return;
    state.reportDue = false;
    double seconds = std::chrono::duration<double>(now - intervalStart).count();
    std::uint64_t passedOn = run.link.passedOnBytes();
    auto [video, audio] = run.takeArrived(passedOn, from);
    counted = std::max(counted, kMinimumReportSeconds);
    StreamStatus status;
    status.videoFPS = static_cast<double>(video) / counted;
    status.audioFPS = static_cast<double>(audio) / counted;
    status.totalBitrate = static_cast<double>(passedOn - passedOnBefore) * 8 / seconds;
    if (auto full = meter.fullLinkRate(now)) {
      status.videoBitrateLimit = std::max(0.0, *full * 8 / kLinkHeadroom - audio_.audioBitRate);
    }
    channel_.post([this, status](StreamingSessionDelegate& delegate) { delegate.streamStatusDidUpdate(*this, status); });
    intervalStart = now;
    passedOnBefore = passedOn;
  }

  void captureLoop(Run& run, H264Encoder& video, AacEncoder& audio) {
    int fps = framesPerSecond_;
    auto start = SteadyClock::now();
    std::int64_t firstSlot = captureSlot(start, fps) + 1;
    std::int64_t nextSlot = firstSlot;
    std::int64_t samples = 0;
    int sampleRate = audio.sampleRate();
    auto intervalStart = start;
    std::uint64_t passedOnBefore = run.link.passedOnBytes();
    RgbaPictureMaker pictures;
    int judgedBitrate = bitrate_.load();
    LinkMeter::Limits limits;
    limits.memorySeconds = tunables_.linkMemorySeconds;
    LinkMeter meter(limits);
    meter.reset(fullStreamBytesPerSecond(judgedBitrate));
    CaptureState state;
    // The first picture is a key frame of the encoder's own.
    state.lastKeySlot = firstSlot;
    while (true) {
      reportStatusIfDue(run, meter, state, intervalStart, passedOnBefore);
      auto videoDue = captureSlotTime(nextSlot, fps);
      auto audioDue = start + std::chrono::duration_cast<SteadyClock::duration>(
                                  std::chrono::duration<double>(static_cast<double>(samples) / sampleRate));
      bool videoNext = videoDue <= audioDue;
      {
        std::unique_lock lock(run.mutex);
        if (run.changed.wait_until(lock, videoNext ? videoDue : audioDue,
                                   [&] { return run.stopping || run.finished; })) {
          return;
        }
      }
      auto now = SteadyClock::now();
      if (int bitrate = bitrate_.load(); bitrate != judgedBitrate) {
        meter.changeRate(now, fullStreamBytesPerSecond(bitrate));
        judgedBitrate = bitrate;
      }
      meter.sample(now, run.producedBytes(), run.link.passedOnBytes(), run.waitingBytes());
      judgePace(run, meter, state, now, judgedBitrate);
      if (videoNext) {
        skipMissedSlots(nextSlot, firstSlot);
        if (wantsPicture(state, nextSlot) && !captureVideo(run, video, pictures, state, nextSlot, firstSlot)) {
          return;
        }
        ++nextSlot;
      } else {
        if (!captureAudio(run, audio, samples)) return;
        samples += audio.frameSize();
      }
    }
  }

  // A slot missed while encoding is skipped, as a busy camera drops frames,
  // and the instrument is told.
  void skipMissedSlots(std::int64_t& nextSlot, std::int64_t firstSlot) const {
    std::int64_t current = captureSlot(SteadyClock::now(), framesPerSecond_);
    if (current <= nextSlot) return;
    if (tunables_.slotsMissed) tunables_.slotsMissed(nextSlot - firstSlot, current - nextSlot);
    nextSlot = current;
  }

  // Thins the camera while the link is behind or the queue grows long, and
  // gives the encoder what the link carries meanwhile: until the link's rate
  // is known, more than the bit rate it fell behind at, which keeps the link
  // busy so that its rate shows, though the bit rate steps down meanwhile.
  void judgePace(Run& run, const LinkMeter& meter, CaptureState& state, SteadyClock::time_point now,
                 int bitrate) const {
    // A queue that grew long keeps the camera thinned until it has emptied.
    double queued = run.queuedSeconds();
    bool thinned = meter.isBehind() || queued > kSendQueueSeconds * kQueueThinShare ||
                   (state.thinned && queued > 0);
    if (thinned != state.thinned) state.paceChangedAt = now;
    state.reportDue = state.reportDue || (meter.isBehind() && !state.behind);
    state.thinned = thinned;
    state.behind = meter.isBehind();
    if (!meter.isBehind()) {
      state.encoderBitrate = state.behindBitrate = bitrate;
      return;
    }
    auto full = meter.fullLinkRate(now);
    if (!full) {
      state.encoderBitrate = static_cast<int>(std::max(bitrate, state.behindBitrate) * kThinnedMeasureBoost);
      return;
    }
    // Never below the bits the thinned pictures would take at full size.
    double share = *full * 8 * kThinnedLinkShare - audio_.audioBitRate;
    double floor = static_cast<double>(bitrate) / kThinnedSlotSpacing;
    state.encoderBitrate = static_cast<int>(std::min(static_cast<double>(bitrate), std::max(floor, share)));
  }

  // What the stream takes at full frame rate, video and audio, in bytes a
  // second.
  double fullStreamBytesPerSecond(int videoBitrate) const {
    return (static_cast<double>(videoBitrate) + audio_.audioBitRate) / 8;
  }

  // Whether the camera encodes the picture of `slot`: always while not
  // thinned, else one in kThinnedSlotSpacing slots, and always when a key
  // frame is due.
  bool wantsPicture(const CaptureState& state, std::int64_t slot) const {
    if (!state.encodedAny || !state.thinned || isKeyFrameDue(state, slot)) return true;
    return slot - state.lastEncodedSlot >= kThinnedSlotSpacing;
  }

  bool isKeyFrameDue(const CaptureState& state, std::int64_t slot) const {
    return static_cast<double>(slot - state.lastKeySlot) >= kMaxKeyFrameSpacingSeconds * framesPerSecond_;
  }

  bool captureVideo(Run& run, H264Encoder& video, RgbaPictureMaker& pictures, CaptureState& state, std::int64_t slot,
                    std::int64_t firstSlot) {
    AVFrame* frame = video.writableFrame();
    if (frame == nullptr) return false;
    drawCameraPicture(*frame, slot, cameraPosition(),
                      tunables_.stampFrameNumbers ? FrameNumbers::Stamped : FrameNumbers::Hidden);
    if (preview_->wantsPicture()) {
      if (auto picture = previewPicture(pictures, *frame)) preview_->show(std::move(picture));
    }
    video.setBitrate(state.encoderBitrate);
    bool forceKeyFrame = run.takeKeyFrameRequest() || (state.encodedAny && isKeyFrameDue(state, slot));
    // The forced key frame may come out a call or more later: counted from
    // now, so the next pictures do not ask for another.
    if (forceKeyFrame) state.lastKeySlot = slot;
    bool encoded = video.encode(slot - firstSlot, forceKeyFrame, [&](CodedFrame&& coded) {
      // The encoder's own key frames count from the picture they were made of.
      if (coded.isKeyFrame) state.lastKeySlot = std::max(state.lastKeySlot, firstSlot + coded.pts);
      flv::Bytes units = flv::lengthPrefixed(coded.data);
      run.push({RtmpLink::kVideo, static_cast<std::uint32_t>(coded.dtsMs),
                flv::videoFrame(coded.isKeyFrame, static_cast<std::int32_t>(coded.ptsMs - coded.dtsMs), units),
                coded.isKeyFrame, SteadyClock::now()});
    });
    state.lastEncodedSlot = slot;
    state.encodedAny = true;
    return encoded;
  }

  std::shared_ptr<uikit::UIImage> previewPicture(RgbaPictureMaker& pictures, const AVFrame& frame) const {
    auto picture = pictures.picture(frame);
    if (!picture || !isPreviewMirrored()) return picture;
    return uikit::UIImage::imageWithCGImage(*picture, picture->scale(), uikit::UIImageOrientation::UpMirrored);
  }

  CaptureDevicePosition cameraPosition() const {
    std::lock_guard lock(mutex_);
    return capture_.position;
  }

  bool isPreviewMirrored() const {
    std::lock_guard lock(mutex_);
    return capture_.position == CaptureDevicePosition::Front ? capture_.previewMirrorFrontFacing
                                                             : capture_.previewMirrorRearFacing;
  }

  bool captureAudio(Run& run, AacEncoder& audio, std::int64_t samples) {
    AVFrame* frame = audio.writableFrame();
    if (frame == nullptr) return false;
    fillMicrophoneSamples(*frame, samples, audio.sampleRate(), muted_.load());
    return audio.encode(samples, [&](CodedFrame&& coded) {
      run.push({RtmpLink::kAudio, static_cast<std::uint32_t>(coded.ptsMs), flv::audioFrame(coded.data), false,
                SteadyClock::now()});
    });
  }

  VideoCaptureConfiguration capture_;  // guarded by mutex_
  const int framesPerSecond_;
  const AudioStreamingConfiguration audio_;
  const std::string url_;
  const StreamingTunables tunables_;

  std::mutex controlMutex_;  // serialises start, stop and destroy
  mutable std::mutex mutex_;
  VideoStreamingConfigurationPtr video_;
  StreamState state_ = StreamState::Unknown;
  bool running_ = false;
  bool destroyed_ = false;
  std::shared_ptr<Run> run_;
  std::thread worker_;
  std::atomic<int> bitrate_{0};
  std::atomic<bool> muted_{false};
  std::atomic<bool> torchOn_{false};
  std::atomic<bool> beautifyOn_{false};
  std::atomic<double> beautify_{0}, whiten_{0}, redden_{0};
  DelegateChannel<StreamingSessionDelegate> channel_;
  const std::shared_ptr<PreviewFeed> preview_ = std::make_shared<PreviewFeed>();
};

}  // namespace

std::shared_ptr<StreamingSession> makeRtmpStreamingSession(
    const VideoCaptureConfiguration& capture, const AudioCaptureConfiguration&, VideoStreamingConfigurationPtr video,
    const AudioStreamingConfiguration& audio, const LiveStream& stream, VideoOrientation,
    const StreamingTunables& tunables) {
  return std::make_shared<RtmpStreamingSession>(capture, std::move(video), audio, stream, tunables);
}

}  // namespace av
