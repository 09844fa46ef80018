// The publishing session over RTMP: a worker thread connects, sends the codec
// headers and then every queued packet; a capture thread takes a picture per
// capture slot and microphone samples as time passes, encodes them and queues
// them. A slow link shows as a growing queue; past kSendQueueFrames video
// frames the queued video is dropped and the encoder makes a key frame next,
// so what is sent stays decodable and fresh. The preview view shows the
// pictures the camera stand-in takes while a run captures (mirrored as the
// capture configuration asks for the camera in use), and goes blank when
// the run ends.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
}

#include "platform/av/DelegateChannel.h"
#include "platform/av/FlvTags.h"
#include "platform/av/MediaEncoders.h"
#include "platform/av/MediaTunables.h"
#include "platform/av/PreviewFeed.h"
#include "platform/av/RgbaPictures.h"
#include "platform/av/RtmpLink.h"
#include "platform/av/StreamingSession.h"
#include "platform/av/SyntheticSources.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"

namespace av {
namespace {

using SteadyClock = std::chrono::steady_clock;

struct QueuedPacket {
  std::uint8_t type = 0;
  std::uint32_t timestamp = 0;
  flv::Bytes body;
};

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
  std::deque<QueuedPacket> queue;
  std::size_t queuedVideo = 0;
  bool awaitingKeyFrame = false;  // queued video was dropped: skip to a key frame
  bool forceKeyFrame = false;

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

  void push(QueuedPacket packet, bool isVideo, bool isKeyFrame) {
    std::lock_guard lock(mutex);
    if (isVideo) {
      if (queuedVideo >= kSendQueueFrames) {
        std::erase_if(queue, [](const QueuedPacket& queued) { return queued.type == RtmpLink::kVideo; });
        queuedVideo = 0;
        awaitingKeyFrame = true;
        forceKeyFrame = true;
      }
      if (awaitingKeyFrame && !isKeyFrame) return;
      awaitingKeyFrame = false;
      ++queuedVideo;
    }
    queue.push_back(std::move(packet));
    changed.notify_all();
  }

  // What the sender really sent since the last status report.
  std::atomic<std::size_t> sentVideoFrames{0};
  std::atomic<std::size_t> sentAudioFrames{0};
  std::atomic<std::size_t> sentBytes{0};

  bool takeForceKeyFrame() {
    std::lock_guard lock(mutex);
    return std::exchange(forceKeyFrame, false);
  }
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
        worker_ = std::thread([this, run] { work(*run); });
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
    std::thread captureThread([&] { captureLoop(run, video, audio); });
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
      QueuedPacket packet;
      bool havePacket = false;
      {
        std::unique_lock lock(run.mutex);
        run.changed.wait_for(lock, std::chrono::duration<double>(kIncomingCheckSeconds),
                             [&] { return run.stopping || !run.queue.empty(); });
        if (run.stopping) return true;
        if (!run.queue.empty()) {
          packet = std::move(run.queue.front());
          run.queue.pop_front();
          if (packet.type == RtmpLink::kVideo) --run.queuedVideo;
          havePacket = true;
        }
      }
      if (havePacket) {
        if (!run.link.send(packet.type, packet.timestamp, packet.body.data(), packet.body.size())) {
          return run.isStopping();
        }
        (packet.type == RtmpLink::kVideo ? run.sentVideoFrames : run.sentAudioFrames) += 1;
        run.sentBytes += packet.body.size();
      }
      if (!run.link.serviceIncoming()) return run.isStopping();
    }
  }

  // Reports what was really sent since the last report, once per interval.
  // It runs on the capture thread, which keeps time even while a send blocks.
  void reportStatusIfDue(Run& run, SteadyClock::time_point& intervalStart) {
    auto now = SteadyClock::now();
    double seconds = std::chrono::duration<double>(now - intervalStart).count();
    if (seconds < tunables_.statusIntervalSeconds) return;
    StreamStatus status{static_cast<double>(run.sentVideoFrames.exchange(0)) / seconds,
                        static_cast<double>(run.sentAudioFrames.exchange(0)) / seconds,
                        static_cast<double>(run.sentBytes.exchange(0)) * 8 / seconds};
    channel_.post([this, status](StreamingSessionDelegate& delegate) { delegate.streamStatusDidUpdate(*this, status); });
    intervalStart = now;
  }

  void captureLoop(Run& run, H264Encoder& video, AacEncoder& audio) {
    int fps = framesPerSecond_;
    auto start = SteadyClock::now();
    std::int64_t firstSlot = captureSlot(start, fps) + 1;
    std::int64_t nextSlot = firstSlot;
    std::int64_t samples = 0;
    int sampleRate = audio.sampleRate();
    auto intervalStart = start;
    RgbaPictureMaker pictures;
    while (true) {
      reportStatusIfDue(run, intervalStart);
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
      if (videoNext) {
        // A slot missed while encoding is skipped, as a busy camera drops frames.
        nextSlot = std::max(nextSlot, captureSlot(SteadyClock::now(), fps));
        if (!captureVideo(run, video, pictures, nextSlot, nextSlot - firstSlot)) return;
        ++nextSlot;
      } else {
        if (!captureAudio(run, audio, samples)) return;
        samples += audio.frameSize();
      }
    }
  }

  bool captureVideo(Run& run, H264Encoder& video, RgbaPictureMaker& pictures, std::int64_t slot,
                    std::int64_t index) {
    AVFrame* frame = video.writableFrame();
    if (frame == nullptr) return false;
    drawCameraPicture(*frame, slot);
    if (preview_->wantsPicture()) {
      if (auto picture = previewPicture(pictures, *frame)) preview_->show(std::move(picture));
    }
    video.setBitrate(bitrate_.load());
    return video.encode(index, run.takeForceKeyFrame(), [&](CodedFrame&& coded) {
      flv::Bytes units = flv::lengthPrefixed(coded.data);
      QueuedPacket packet{RtmpLink::kVideo, static_cast<std::uint32_t>(coded.dtsMs),
                          flv::videoFrame(coded.isKeyFrame, static_cast<std::int32_t>(coded.ptsMs - coded.dtsMs), units)};
      run.push(std::move(packet), true, coded.isKeyFrame);
    });
  }

  std::shared_ptr<uikit::UIImage> previewPicture(RgbaPictureMaker& pictures, const AVFrame& frame) const {
    auto picture = pictures.picture(frame);
    if (!picture || !isPreviewMirrored()) return picture;
    return uikit::UIImage::imageWithCGImage(*picture, picture->scale(), uikit::UIImageOrientation::UpMirrored);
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
      run.push({RtmpLink::kAudio, static_cast<std::uint32_t>(coded.ptsMs), flv::audioFrame(coded.data)}, false, false);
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
