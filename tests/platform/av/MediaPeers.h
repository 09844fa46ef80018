#pragma once
// What the media tests share: one nginx for the whole program, a publishing
// session and a player with short time-outs, delegates that record what
// arrives on the main thread, and waits that serve the main run loop until
// a condition holds (bounded, never a fixed sleep).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/FrameStamp.h"
#include "platform/av/LivePlayer.h"
#include "platform/av/StreamingSession.h"
#include "platform/foundation/RunLoop.h"
#include "tests/peers/rtmp/RtmpServer.h"
#include "tests/support/Timeouts.h"
#include "tests/support/Wait.h"

namespace avtest {

// Short media times for tests. A new viewer starts at the next key frame,
// so test streams make one every kKeyFrameInterval frames, well inside the
// packet time-out (supporttest::kMediaTimeoutSeconds).
inline constexpr int kKeyFrameInterval = 10;
inline constexpr double kStatusIntervalSeconds = 0.5;

// The one nginx of the test program, stopped when the program exits.
inline peers::RtmpServer& server() {
  static peers::RtmpServer instance;
  static bool started = instance.start();
  if (!started) ADD_FAILURE() << "nginx did not start";
  return instance;
}

// The stream description the application server would send for `title` on
// `hostAndPort`.
inline foundation::Value streamJSON(const std::string& hostAndPort, const std::string& title) {
  foundation::Value publish;
  publish.setObject(hostAndPort, "rtmp");
  foundation::Value hosts;
  hosts.setObject(publish, "publish");
  foundation::Value json;
  json.setObject(hosts, "hosts");
  json.setObject(peers::RtmpServer::kApplication, "hub");
  json.setObject(title, "title");
  json.setObject("z1." + title, "id");
  return json;
}

inline av::VideoStreamingConfigurationPtr videoConfiguration(int bitrate) {
  av::VideoStreamingConfiguration configuration;
  configuration.averageVideoBitRate = bitrate;
  return std::make_shared<const av::VideoStreamingConfiguration>(configuration);
}

inline std::shared_ptr<av::StreamingSession> makeSession(int port, const std::string& title,
                                                         av::VideoStreamingConfigurationPtr video,
                                                         int keyFrameInterval = kKeyFrameInterval) {
  av::StreamingTunables tunables;
  tunables.statusIntervalSeconds = kStatusIntervalSeconds;
  tunables.openTimeoutSeconds = supporttest::kMediaTimeoutSeconds;
  tunables.sendTimeoutSeconds = supporttest::kMediaTimeoutSeconds;
  // The tests read the frame numbers of what the player shows.
  tunables.stampFrameNumbers = true;
  if (keyFrameInterval != video->videoMaxKeyframeInterval) {
    av::VideoStreamingConfiguration copy = *video;
    copy.videoMaxKeyframeInterval = keyFrameInterval;
    video = std::make_shared<const av::VideoStreamingConfiguration>(copy);
  }
  return av::makeRtmpStreamingSession({}, av::AudioCaptureConfiguration::defaultConfiguration(), video,
                                      av::AudioStreamingConfiguration::defaultConfiguration(),
                                      av::LiveStream::streamWithJSON(streamJSON("127.0.0.1:" + std::to_string(port), title)),
                                      av::VideoOrientation::Portrait, tunables);
}

inline std::shared_ptr<av::LivePlayer> makePlayer(const std::string& url) {
  av::PlayerOptions options = av::PlayerOptions::defaultOptions();
  options.setOptionValue(av::kPlayerOptionKeyTimeoutIntervalForMediaPackets, supporttest::kMediaTimeoutSeconds);
  options.setOptionValue(av::kPlayerOptionKeyMaxL1BufferDuration, 2000);
  options.setOptionValue(av::kPlayerOptionKeyMaxL2BufferDuration, 2000);
  return av::makeRtmpLivePlayer(url, options);
}

struct SessionRecorder : av::StreamingSessionDelegate {
  std::vector<int> states;
  std::vector<int> disconnections;
  std::vector<av::StreamStatus> statuses;
  void streamStateDidChange(av::StreamingSession&, av::StreamState state) override {
    states.push_back(static_cast<int>(state));
  }
  void didDisconnectWithError(av::StreamingSession&, int code) override { disconnections.push_back(code); }
  void streamStatusDidUpdate(av::StreamingSession&, const av::StreamStatus& status) override {
    statuses.push_back(status);
  }
  bool hasState(av::StreamState state) const {
    return std::find(states.begin(), states.end(), static_cast<int>(state)) != states.end();
  }
  // Whether a report counted video reaching the network: there is a stream
  // to watch.
  bool sentVideo() const {
    return std::any_of(statuses.begin(), statuses.end(),
                       [](const av::StreamStatus& status) { return status.videoFPS > 0; });
  }
};

struct PlayerRecorder : av::LivePlayerDelegate {
  std::vector<int> statuses;
  std::vector<int> errors;
  void statusDidChange(av::LivePlayer&, av::PlayerStatus status) override {
    statuses.push_back(static_cast<int>(status));
  }
  void stoppedWithError(av::LivePlayer&, int code) override { errors.push_back(code); }
};

// The frame number the player's view shows now.
inline std::optional<std::uint32_t> shownFrame(av::LivePlayer& player) {
  auto image = player.playerView()->image();
  if (!image) return std::nullopt;
  return av::FrameStamp::read(*image);
}

}  // namespace avtest
