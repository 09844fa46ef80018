// Media benchmarks against nginx on 127.0.0.1. A publisher with a 1 s
// key-frame interval runs for the whole program.
//
// BM_TimeToFirstFrame: play to the first picture in the player's view (ms).
// Counter latency_ms: glass to glass while playing, from the frame numbers
// the camera stamps into its pictures.
// BM_FfmpegFirstFrame: the ffmpeg command line, default options, reading
// the same stream to its first decoded frame (ms); counter ratio: our mean
// first-frame time over its (goal: at most 0.35).
// BM_CutToFirstLowering: the publisher wrapper with the product's timing,
// from a cut of the link's bandwidth to its first step down (ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "Src/live/media/PLCameraMyManager.h"
#include "platform/av/FrameStamp.h"
#include "platform/av/LivePlayer.h"
#include "platform/av/StreamingSession.h"
#include "platform/av/SyntheticSources.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "tests/peers/rtmp/RtmpServer.h"
#include "tests/peers/rtmp/ThrottleProxy.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kFramesPerSecond = 30;
constexpr int kKeyFrameInterval = 30;  // 1 s
constexpr double kWaitSeconds = 30;
constexpr double kLatencySampleSeconds = 2;
constexpr std::size_t kThrottledBytesPerSecond = 3000;

double millisecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

foundation::Value streamJSON(int port, const std::string& title) {
  foundation::Value publish;
  publish.setObject("127.0.0.1:" + std::to_string(port), "rtmp");
  foundation::Value hosts;
  hosts.setObject(publish, "publish");
  foundation::Value json;
  json.setObject(hosts, "hosts");
  json.setObject(peers::RtmpServer::kApplication, "hub");
  json.setObject(title, "title");
  return json;
}

// nginx and the publisher of the stream "bench", started once.
struct Stage {
  peers::RtmpServer server;
  std::shared_ptr<av::StreamingSession> publisher;
  double meanFirstFrameMs = 0;

  Stage() {
    if (!server.start()) std::abort();
    av::VideoStreamingConfiguration video;
    video.videoMaxKeyframeInterval = kKeyFrameInterval;
    publisher = av::makeRtmpStreamingSession(
        {}, {}, std::make_shared<const av::VideoStreamingConfiguration>(video), {},
        av::LiveStream::streamWithJSON(streamJSON(server.port(), "bench")), av::VideoOrientation::Portrait);
    publisher->startWithCompleted(nullptr);
    foundation::RunLoop::main().runUntil(
        [&] { return publisher->streamState() == av::StreamState::Connected; }, kWaitSeconds);
  }
};

Stage& stage() {
  static Stage instance;
  return instance;
}

std::shared_ptr<av::LivePlayer> makePlayer() {
  av::PlayerOptions options = av::PlayerOptions::defaultOptions();
  options.setOptionValue(av::kPlayerOptionKeyMaxL1BufferDuration, 2000);
  options.setOptionValue(av::kPlayerOptionKeyMaxL2BufferDuration, 2000);
  return av::makeRtmpLivePlayer(stage().server.streamUrl("bench"), options);
}

// Mean glass-to-glass delay of the pictures shown during the sample time.
double sampleLatencyMs(av::LivePlayer& player) {
  double total = 0;
  int count = 0;
  auto view = player.playerView();
  const uikit::UIImage* last = nullptr;
  auto end = SteadyClock::now() + std::chrono::duration<double>(kLatencySampleSeconds);
  foundation::RunLoop::main().runUntil(
      [&] {
        auto image = view->image();
        if (image && image.get() != last) {
          last = image.get();
          if (auto stamp = av::FrameStamp::read(*image)) {
            auto now = SteadyClock::now();
            auto taken = av::captureSlotTime(av::slotOfStamp(*stamp, now, kFramesPerSecond), kFramesPerSecond);
            total += std::chrono::duration<double, std::milli>(now - taken).count();
            ++count;
          }
        }
        return SteadyClock::now() >= end;
      },
      kLatencySampleSeconds + 1);
  return count ? total / count : 0;
}

void BM_TimeToFirstFrame(benchmark::State& state) {
  stage();
  double sum = 0;
  double latency = 0;
  for (auto _ : state) {
    auto player = makePlayer();
    player->playerView();
    auto start = SteadyClock::now();
    player->play();
    if (!foundation::RunLoop::main().runUntil([&] { return player->isPlaying(); }, kWaitSeconds)) {
      state.SkipWithError("no first frame");
      break;
    }
    double ms = millisecondsSince(start);
    state.SetIterationTime(ms / 1000);
    sum += ms;
    if (latency == 0) latency = sampleLatencyMs(*player);
    player->stop();
  }
  stage().meanFirstFrameMs = state.iterations() ? sum / static_cast<double>(state.iterations()) : 0;
  state.counters["first_frame_ms"] = stage().meanFirstFrameMs;
  state.counters["latency_ms"] = latency;
}
BENCHMARK(BM_TimeToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FfmpegFirstFrame(benchmark::State& state) {
  stage();
  // Our own server's address: nothing from outside reaches the command line.
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -i '" + stage().server.streamUrl("bench") +
                        "' -frames:v 1 -f null - >/dev/null 2>&1";
  double sum = 0;
  for (auto _ : state) {
    auto start = SteadyClock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("ffmpeg failed");
      break;
    }
    double ms = millisecondsSince(start);
    state.SetIterationTime(ms / 1000);
    sum += ms;
  }
  double mean = state.iterations() ? sum / static_cast<double>(state.iterations()) : 0;
  state.counters["first_frame_ms"] = mean;
  if (mean > 0) state.counters["ratio"] = stage().meanFirstFrameMs / mean;
}
BENCHMARK(BM_FfmpegFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CutToFirstLowering(benchmark::State& state) {
  stage();
  uikit::UIApplication::sharedApplication().becomeActive();
  for (auto _ : state) {
    peers::ThrottleProxy proxy(stage().server.port());
    proxy.start();
    auto host = PLCameraMyManager::initWithStreamDic(streamJSON(proxy.port(), "lowering"), nullptr);
    auto bitrate = [&] {
      auto session = host->session();
      auto video = session ? session->videoStreamingConfiguration() : nullptr;
      return video ? video->averageVideoBitRate : 0;
    };
    foundation::RunLoop::main().runUntil(
        [&] { return host->session() && host->session()->streamState() == av::StreamState::Connected; },
        kWaitSeconds);
    auto start = SteadyClock::now();
    proxy.setBytesPerSecond(kThrottledBytesPerSecond);
    if (!foundation::RunLoop::main().runUntil([&] { return bitrate() < PLCameraMyManager::kLadderBitrates[4]; },
                                              kWaitSeconds)) {
      state.SkipWithError("no lowering");
    }
    double ms = millisecondsSince(start);
    state.SetIterationTime(ms / 1000);
    state.counters["cut_to_lowering_ms"] = ms;
    host->destory();
  }
}
BENCHMARK(BM_CutToFirstLowering)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
