#pragma once
// The live-video publishing client: a camera and a microphone (stand-ins that
// draw a moving picture, stamped with its frame number when a test asks, and
// play a tone),
// H.264 and AAC encoding, and publishing as FLV over RTMP to the stream the
// application server described. A session reports its stream state, a
// disconnection with an error, and every status interval the frames per
// second that reached the network (left this machine's socket), to a
// delegate on the delegate's queue.
//
// On a link that cannot carry the configured bit rate the session sends
// fewer pictures (frames nothing depends on, never encoded), so the frame
// rate it reports falls, and spends no more than the link passed on while
// full, so what waits drains; it stays so through changes to bit rates the
// link was not seen to carry, and goes back to the full frame rate at one
// it was. Its status reports tell the highest video bit rate the link
// lately showed it carries. Its queue holds at most kSendQueueSeconds of
// each kind, dropping the oldest audio and the oldest whole groups of
// video; the camera thins before that. Key frames come at least every
// kMaxKeyFrameSpacingSeconds of stream time, and at the configured interval.
//
// Its stream states are only those of StreamState: a session never reports
// numbers that its users give meanings of their own.
//
// Thread safety: every member of StreamingSession may be called from any
// thread; delegate calls arrive on the delegate queue (main by default).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/av/MediaTunables.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIView.h"

namespace av {

enum class StreamState : int { Unknown = 0, Connecting = 1, Connected = 2, Disconnecting = 3, Disconnected = 5, Error = 6 };

enum class CaptureDevicePosition : int { Unspecified = 0, Back = 1, Front = 2 };
enum class VideoOrientation : int { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

// The stream the application server described for a new live, kept as it
// came. Its publish address: "rtmp://<hosts.publish.rtmp>/<hub>/<title>",
// with "?key=<publishKey>" when the stream carries a key.
class LiveStream {
 public:
  static LiveStream streamWithJSON(foundation::Value json) { return LiveStream(std::move(json)); }
  const foundation::Value& json() const { return json_; }
  std::string streamID() const { return json_["id"].stringValue(); }
  // Empty when the description lacks the host, hub or title.
  std::string publishURL() const;

 private:
  explicit LiveStream(foundation::Value json) : json_(std::move(json)) {}
  foundation::Value json_;
};

struct VideoCaptureConfiguration {
  int videoFrameRate = 30;
  std::string sessionPreset = "AVCaptureSessionPresetiFrame960x540";
  bool previewMirrorFrontFacing = true;
  bool previewMirrorRearFacing = false;
  bool streamMirrorFrontFacing = false;
  bool streamMirrorRearFacing = false;
  CaptureDevicePosition position = CaptureDevicePosition::Back;
  VideoOrientation videoOrientation = VideoOrientation::Portrait;
};

struct VideoStreamingConfiguration {
  int width = 540;
  int height = 960;
  int expectedSourceVideoFrameRate = 30;
  int videoMaxKeyframeInterval = 90;
  int averageVideoBitRate = 400000;
  std::string videoProfileLevel = "AVVideoProfileLevelH264Baseline31";
};
using VideoStreamingConfigurationPtr = std::shared_ptr<const VideoStreamingConfiguration>;

struct AudioCaptureConfiguration {
  int channelsPerFrame = 2;
  static AudioCaptureConfiguration defaultConfiguration() { return {}; }
};

struct AudioStreamingConfiguration {
  int encodedAudioSampleRate = 44100;
  int audioBitRate = 64000;
  static AudioStreamingConfiguration defaultConfiguration() { return {}; }
};

// A status report: what reached the network during the last interval.
struct StreamStatus {
  // Frames a second taken during the interval (since the camera last began
  // or ended thinning, if it did meanwhile) that reached the network by its
  // end: a frame still waiting to be sent, or in the socket's buffer, has
  // not, so a growing wait reads as a low rate at once. A report also comes
  // as soon as the link falls behind.
  double videoFPS = 0;
  double audioFPS = 0;
  double totalBitrate = 0;  // bit/s passed on during the interval
  // The highest video bit rate (bit/s) that, with the audio, the link lately
  // showed it carries, while it was full; none while it showed no limit.
  std::optional<double> videoBitrateLimit;
};

// Told, on the capture thread, of capture slots the camera took no picture
// of because the machine kept it busy past them: `count` slots from `first`,
// numbered as the stream's pictures are (the first picture is slot 0, and a
// slot lasts 1 / frame rate of stream time).
using MissedSlotsObserver = std::function<void(std::int64_t first, std::int64_t count)>;

// Timing of a session, and its test instruments. The defaults are the
// product's; tests shorten the times and turn the instruments on.
struct StreamingTunables {
  // Seconds between two status reports.
  double statusIntervalSeconds = 3.0;
  // Seconds to wait for the server to accept the stream.
  double openTimeoutSeconds = 5.0;
  // Seconds a send may stay blocked before the link counts as lost.
  double sendTimeoutSeconds = 10.0;
  // Seconds the rate a full link passed on stays known.
  double linkMemorySeconds = kLinkMemorySeconds;
  // The camera stamps each picture with its frame number (FrameStamp), for
  // tests and benchmarks that read when a picture shown was taken. Off, a
  // person sees the scene alone.
  bool stampFrameNumbers = false;
  // For tests that tell the gaps a loaded machine leaves in the stream from
  // those the publisher makes; empty, nobody is told.
  MissedSlotsObserver slotsMissed;
};

class StreamingSession;

class StreamingSessionDelegate {
 public:
  virtual ~StreamingSessionDelegate() = default;
  virtual void streamStateDidChange(StreamingSession&, StreamState) {}
  // The link failed while publishing (or could not be made); the session
  // has stopped. Never called for a stop that the user asked for.
  virtual void didDisconnectWithError(StreamingSession&, int /*errorCode*/) {}
  virtual void streamStatusDidUpdate(StreamingSession&, const StreamStatus&) {}
};

class StreamingSession {
 public:
  // Error code of didDisconnectWithError.
  static constexpr int kErrorCannotConnect = -1004;
  static constexpr int kErrorConnectionLost = -1005;
  static constexpr int kErrorRefused = -1011;
  static constexpr int kErrorEncoder = -1100;

  virtual ~StreamingSession() = default;

  virtual void setDelegate(std::weak_ptr<StreamingSessionDelegate> delegate,
                           std::shared_ptr<foundation::DispatchQueue> queue = nullptr) = 0;
  // Starts publishing; `completed` (may be empty) learns whether the start
  // was accepted (false when already running or destroyed).
  virtual void startWithCompleted(std::function<void(bool)> completed) = 0;
  // Stops publishing; the session can start again.
  virtual void stop() = 0;
  // Stops for good and drops the delegate; no delegate call follows.
  virtual void destroy() = 0;
  virtual bool isRunning() const = 0;
  virtual StreamState streamState() const = 0;

  // The configuration in use, the very object last given.
  virtual VideoStreamingConfigurationPtr videoStreamingConfiguration() const = 0;
  // Changes the bit rate (and the rest) while live, without reconnecting.
  virtual void reloadVideoConfiguration(VideoStreamingConfigurationPtr configuration,
                                        const VideoCaptureConfiguration& capture) = 0;

  virtual void toggleCamera() = 0;
  virtual void setTorchOn(bool on) = 0;
  virtual void setMuted(bool muted) = 0;
  virtual void setBeautifyModeOn(bool on) = 0;
  virtual void setBeautify(double strength) = 0;
  virtual void setWhiten(double strength) = 0;
  virtual void setRedden(double strength) = 0;

  // The camera preview, one view for the session's life: it shows the
  // pictures the session publishes while it captures and is blank before
  // and after. Main thread only.
  virtual std::shared_ptr<uikit::UIView> previewView() = 0;
};

// A session publishing over RTMP with the stand-in camera and microphone.
std::shared_ptr<StreamingSession> makeRtmpStreamingSession(
    const VideoCaptureConfiguration& capture, const AudioCaptureConfiguration& audioCapture,
    VideoStreamingConfigurationPtr video, const AudioStreamingConfiguration& audio, const LiveStream& stream,
    VideoOrientation orientation, const StreamingTunables& tunables = {});

}  // namespace av
