// Media benchmarks against nginx on 127.0.0.1.
//
// BM_FirstFrame/<key-frame interval in frames>: a publisher with that
// interval (90 is the product's, whose key frames also come by time; 30 is
// 1 s). For the same random join offsets after a key frame (one fixed seed),
// four joins each: this player and the ffmpeg command line, each started as
// a child process of this program in the same way (spawned directly, timed
// from the spawn to its exit after the first decoded picture); this player
// in this process; and the floor, in this process too: connect, wait for
// the next key frame, decode it once. Counters are medians in ms;
// ratio = this player's child / ffmpeg's; above_floor = this player in
// process minus the floor (goal: at most 200 ms).
//
// BM_ModerateCut/<when>: the publisher wrapper with the product's timing
// through the throttling proxy (buffering as a real path: 32 kB socket
// buffers on both sides, a 64 kB queue), cut to 50 kB/s for kCutSeconds:
// early (when 0: kWarmUpSeconds after the stream started, before any raise
// can come) or after a raise (when 1: the first raise from the starting
// step, then the cut). A viewer on nginx records every video frame.
// Counters: first_step_s (cut to the first step down; goal: within 10 s),
// raised_in_cut (1 when any raise came during the cut; goal: 0),
// final_kbps (the step held at the end) and final_fits (1 when its video and
// audio fit the link), longest_hole_s (longest jump in stream time between
// two frames the viewer got during the cut; goal: at most 0.5 s),
// longest_gap_s (longest wait between two arrivals), key_spacing_s (longest
// stream time between two key frames on the wire; goal: at most 3 s) and
// disconnections (goal: 0).
//
// BM_PublisherCpu: CPU seconds per minute of media of this program's
// publisher (child process) against the ffmpeg command line encoding the
// same camera pictures with the same x264 settings and AAC, publishing to
// nginx. ratio: ours over ffmpeg's (goal: at most 0.8).
//
// BM_PlayerCpu: CPU seconds per minute of this player (child process)
// against ffmpeg decoding the same stream to RGBA pictures, as the player
// does, both measured at steady state: from kPlayerSettleSeconds after each
// started, for kCpuSeconds. ratio: ours over ffmpeg's (goal: at most 1.0).
//
// BM_CameraPicture: the camera stand-in drawing one full-size picture of its
// scene (after the scene's one-time rendering), per picture; the publisher
// takes one every 1/30 s (goal: at most 3 ms).
//
// The program also runs as its own child: --first-frame <url>,
// --play <url> <seconds>, --publish <url> <seconds>.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Src/live/streaming/PLCameraMyManager.h"
#include "platform/av/FlvTags.h"
#include "platform/av/LivePlayer.h"
#include "platform/av/MediaDecoders.h"
#include "platform/av/MediaTunables.h"
#include "platform/av/RtmpLink.h"
#include "platform/av/StreamingSession.h"
#include "platform/av/SyntheticSources.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "tests/peers/rtmp/RtmpServer.h"
#include "tests/peers/rtmp/StreamWatcher.h"
#include "tests/peers/rtmp/ThrottleProxy.h"

extern char** environ;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kFramesPerSecond = 30;
constexpr int kBitrate = 400000;
constexpr int kAudioBitrate = 64000;
constexpr double kWaitSeconds = 30;
constexpr int kJoins = 10;
constexpr unsigned kJoinSeed = 44;
constexpr std::size_t kCutBytesPerSecond = 50000;
constexpr double kWarmUpSeconds = 5;
// Longest wait for the first raise, and how long after it the cut comes.
constexpr double kRaiseWaitSeconds = 30;
constexpr double kAfterRaiseSeconds = 1;
constexpr double kCutSeconds = 40;
constexpr double kSampleSeconds = 0.05;
constexpr double kCpuSeconds = 20;
// A player's start-up, left out of its CPU at steady state, and the time it
// plays on after the measure.
constexpr double kPlayerSettleSeconds = 5;
constexpr double kPlayerTailSeconds = 3;
constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";

double secondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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

peers::RtmpServer& server() {
  static peers::RtmpServer instance;
  static bool started = instance.start();
  if (!started) std::abort();
  return instance;
}

std::shared_ptr<av::StreamingSession> makePublisher(int port, const std::string& title, int keyFrameInterval) {
  av::VideoStreamingConfiguration video;
  video.averageVideoBitRate = kBitrate;
  video.videoMaxKeyframeInterval = keyFrameInterval;
  av::AudioStreamingConfiguration audio;
  audio.audioBitRate = kAudioBitrate;
  return av::makeRtmpStreamingSession({}, {}, std::make_shared<const av::VideoStreamingConfiguration>(video), audio,
                                      av::LiveStream::streamWithJSON(streamJSON(port, title)),
                                      av::VideoOrientation::Portrait);
}

// A publisher on nginx, once the server accepted its stream.
std::shared_ptr<av::StreamingSession> startPublisher(const std::string& title, int keyFrameInterval) {
  auto publisher = makePublisher(server().port(), title, keyFrameInterval);
  publisher->startWithCompleted(nullptr);
  foundation::RunLoop::main().runUntil([&] { return publisher->streamState() == av::StreamState::Connected; },
                                       kWaitSeconds);
  return publisher;
}

std::shared_ptr<av::LivePlayer> makePlayer(const std::string& url) {
  av::PlayerOptions options = av::PlayerOptions::defaultOptions();
  options.setOptionValue(av::kPlayerOptionKeyMaxL1BufferDuration, 2000);
  options.setOptionValue(av::kPlayerOptionKeyMaxL2BufferDuration, 2000);
  return av::makeRtmpLivePlayer(url, options);
}

// Serves the main run loop for `seconds` of wall time.
void serveFor(double seconds) {
  bool due = false;
  foundation::DispatchQueue::main()->asyncAfter(seconds, [&due] { due = true; });
  foundation::RunLoop::main().runUntil([&] { return due; }, seconds + kWaitSeconds);
}

// --- child processes

struct ChildRun {
  bool ok = false;
  double wallSeconds = 0;
  double cpuSeconds = 0;
};

// Spawns `args` directly (no shell) with output to /dev/null and stdin from
// `stdinFd` (or /dev/null); `whileRunning` runs on this thread with the
// child's id until it returns, then the child is waited for.
ChildRun runChild(const std::vector<std::string>& args, int stdinFd = -1,
                  const std::function<void(pid_t)>& whileRunning = nullptr) {
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  pid_t pid = -1;
  auto start = SteadyClock::now();
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  if (whileRunning) whileRunning(pid);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallSeconds = secondsSince(start);
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

std::string selfPath() { return "/proc/self/exe"; }

int childFirstFrame(const std::string& url) {
  auto player = makePlayer(url);
  player->playerView();
  player->play();
  bool shown = foundation::RunLoop::main().runUntil([&] { return player->isPlaying(); }, kWaitSeconds);
  player->stop();
  return shown ? 0 : 1;
}

int childPlay(const std::string& url, double seconds) {
  auto player = makePlayer(url);
  player->playerView();
  player->play();
  bool ok = foundation::RunLoop::main().runUntil([&] { return player->isPlaying(); }, kWaitSeconds);
  serveFor(seconds);
  player->stop();
  return ok ? 0 : 1;
}

int childPublish(const std::string& url, double seconds) {
  auto at = url.find("/live/");
  std::string title = url.substr(at + 6);
  int port = std::atoi(url.substr(url.rfind(':', at) + 1).c_str());
  auto session = makePublisher(port, title, 90);
  session->startWithCompleted(nullptr);
  serveFor(seconds);
  bool ok = session->streamState() == av::StreamState::Connected;
  session->destroy();
  return ok ? 0 : 1;
}

// --- first frame

// Connect, wait for the next key frame, decode it once: what no player can
// beat (seconds), or nullopt.
std::optional<double> floorSeconds(const std::string& url) {
  auto start = SteadyClock::now();
  av::RtmpLink link;
  if (link.open(url, av::RtmpLink::Mode::Play, kWaitSeconds) != av::RtmpLink::Result::Ok) return std::nullopt;
  av::VideoDecoder decoder;
  av::RtmpLink::Packet packet;
  bool decoded = false;
  while (!decoded && link.read(packet, kWaitSeconds) == av::RtmpLink::Result::Ok) {
    if (packet.type != av::RtmpLink::kVideo) continue;
    auto tag = av::flv::readVideo(packet.body);
    if (!tag) continue;
    if (tag->isSequenceHeader) {
      decoder.open(tag->payload);
    } else if (tag->isKeyFrame && decoder.isOpen()) {
      decoder.decode(tag->payload, packet.timestamp, [&](std::shared_ptr<uikit::UIImage>) { decoded = true; });
    }
  }
  if (!decoded) return std::nullopt;
  return secondsSince(start);
}

std::optional<double> inProcessFirstFrameSeconds(const std::string& url) {
  auto player = makePlayer(url);
  player->playerView();
  auto start = SteadyClock::now();
  player->play();
  bool shown = foundation::RunLoop::main().runUntil([&] { return player->isPlaying(); }, kWaitSeconds);
  double seconds = secondsSince(start);
  player->stop();
  if (!shown) return std::nullopt;
  return seconds;
}

std::optional<double> childSeconds(const std::vector<std::string>& args) {
  ChildRun run = runChild(args);
  if (!run.ok) return std::nullopt;
  return run.wallSeconds;
}

void BM_FirstFrame(benchmark::State& state) {
  const int interval = static_cast<int>(state.range(0));
  const std::string title = "first" + std::to_string(interval);
  const std::string url = server().streamUrl(title);
  auto publisher = startPublisher(title, interval);
  peers::StreamWatcher probe(url, kWaitSeconds);
  if (!probe.nextKeyFrame() || !probe.nextKeyFrame()) {
    state.SkipWithError("no key frames");
    publisher->destroy();
    return;
  }
  // The publisher's key-frame spacing: its interval, or sooner by time.
  const double spacing =
      std::min(static_cast<double>(interval) / kFramesPerSecond, av::kMaxKeyFrameSpacingSeconds);
  struct Kind {
    const char* name;
    std::function<std::optional<double>()> join;
    std::vector<double> ms;
  };
  std::vector<Kind> kinds = {
      {"child", [&] { return childSeconds({selfPath(), "--first-frame", url}); }, {}},
      {"ffmpeg",
       [&] {
         return childSeconds({kFfmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-i", url, "-frames:v", "1",
                              "-f", "null", "-"});
       },
       {}},
      {"in_process", [&] { return inProcessFirstFrameSeconds(url); }, {}},
      {"floor", [&] { return floorSeconds(url); }, {}},
  };
  std::mt19937 random(kJoinSeed);
  std::uniform_real_distribution<double> share(0, 1);
  std::vector<double> offsets;
  for (int join = 0; join < kJoins; ++join) offsets.push_back(share(random) * spacing);
  for (auto _ : state) {
    for (double offset : offsets) {
      for (Kind& kind : kinds) {
        auto key = probe.nextKeyFrame();
        if (!key) {
          state.SkipWithError("key frames stopped");
          publisher->destroy();
          return;
        }
        std::this_thread::sleep_until(*key + std::chrono::duration_cast<SteadyClock::duration>(
                                                 std::chrono::duration<double>(offset)));
        auto seconds = kind.join();
        if (!seconds) {
          state.SkipWithError((std::string(kind.name) + " showed nothing").c_str());
          publisher->destroy();
          return;
        }
        kind.ms.push_back(*seconds * 1000);
      }
    }
  }
  for (const Kind& kind : kinds) state.counters[kind.name] = median(kind.ms);
  state.counters["key_spacing_ms"] = spacing * 1000;
  if (state.counters["ffmpeg"] > 0) state.counters["ratio"] = state.counters["child"] / state.counters["ffmpeg"];
  state.counters["above_floor"] = state.counters["in_process"] - state.counters["floor"];
  publisher->destroy();
}
BENCHMARK(BM_FirstFrame)->Arg(90)->Arg(30)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- a moderate cut

// The video bit rate of the step the host's session runs, 0 without one.
int stepOf(const PLCameraMyManager& host) {
  auto session = host.session();
  auto video = session ? session->videoStreamingConfiguration() : nullptr;
  return video ? video->averageVideoBitRate : 0;
}

// Serves the main run loop, looking at the host's step every kSampleSeconds,
// until `done` holds or `seconds` passed; `look` gets each step seen.
void watchSteps(const PLCameraMyManager& host, double seconds, const std::function<void(int)>& look,
                const std::function<bool()>& done = [] { return false; }) {
  auto start = SteadyClock::now();
  bool over = false;
  std::function<void()> sample = [&] {
    look(stepOf(host));
    over = done() || secondsSince(start) >= seconds;
    if (!over) foundation::DispatchQueue::main()->asyncAfter(kSampleSeconds, sample);
  };
  sample();
  foundation::RunLoop::main().runUntil([&] { return over; }, seconds + kWaitSeconds);
}

void BM_ModerateCut(benchmark::State& state) {
  const bool afterRaise = state.range(0) == 1;
  uikit::UIApplication::sharedApplication().becomeActive();
  for (auto _ : state) {
    peers::ThrottleProxy proxy(server().port());
    proxy.start();
    const std::string title = afterRaise ? "moderate-raised" : "moderate-early";
    auto host = PLCameraMyManager::initWithStreamDic(streamJSON(proxy.port(), title), nullptr);
    int disconnections = 0;
    auto observer = foundation::NotificationCenter::defaultCenter().addObserverForName(
        PLCameraMyManager::kSessionStateNotification, nullptr, nullptr, [&](const foundation::Notification& n) {
          disconnections += n.userInfo[PLCameraManagerSessionStateKey].intValue() ==
                            static_cast<int>(av::StreamState::Error);
        });
    foundation::RunLoop::main().runUntil(
        [&] { return host->session() && host->session()->streamState() == av::StreamState::Connected; },
        kWaitSeconds);
    peers::StreamWatcher viewer(server().streamUrl(title), kWaitSeconds);
    const int startStep = stepOf(*host);
    if (afterRaise) {
      watchSteps(*host, kRaiseWaitSeconds, [](int) {}, [&] { return stepOf(*host) > startStep; });
      if (stepOf(*host) <= startStep) {
        state.SkipWithError("no raise before the cut");
        host->destory();
        return;
      }
      serveFor(kAfterRaiseSeconds);
    } else {
      serveFor(kWarmUpSeconds);
    }
    const int cutStep = stepOf(*host);
    auto cut = SteadyClock::now();
    proxy.setBytesPerSecond(kCutBytesPerSecond);
    std::optional<double> firstStep;
    bool raised = false;
    int last = cutStep;
    watchSteps(*host, kCutSeconds, [&](int step) {
      if (!firstStep && step < cutStep) firstStep = secondsSince(cut);
      raised = raised || step > last;
      last = step;
    });
    auto end = SteadyClock::now();
    auto frames = viewer.frames();
    state.counters["cut_kbps"] = cutStep / 1000.0;
    state.counters["first_step_s"] = firstStep.value_or(-1);
    state.counters["raised_in_cut"] = raised;
    state.counters["final_kbps"] = last / 1000.0;
    state.counters["final_fits"] =
        static_cast<std::size_t>(last + av::AudioStreamingConfiguration::defaultConfiguration().audioBitRate) <=
        kCutBytesPerSecond * 8;
    state.counters["longest_hole_s"] = peers::StreamWatcher::longestStreamHole(frames, cut, end);
    state.counters["longest_gap_s"] = peers::StreamWatcher::longestArrivalGap(frames, cut, end);
    state.counters["key_spacing_s"] = peers::StreamWatcher::longestKeyFrameSpacing(frames, cut, end);
    state.counters["disconnections"] = disconnections;
    state.SetIterationTime(secondsSince(cut));
    foundation::NotificationCenter::defaultCenter().removeObserver(observer);
    host->destory();
  }
}
BENCHMARK(BM_ModerateCut)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// --- CPU

void setPerMinute(benchmark::State& state, const ChildRun& ours, const ChildRun& theirs) {
  if (!ours.ok || !theirs.ok) {
    state.SkipWithError("a child failed");
    return;
  }
  state.counters["ours_cpu_s_per_min"] = ours.cpuSeconds * 60 / kCpuSeconds;
  state.counters["ffmpeg_cpu_s_per_min"] = theirs.cpuSeconds * 60 / kCpuSeconds;
  state.counters["ratio"] = ours.cpuSeconds / theirs.cpuSeconds;
}

// Writes the camera's pictures in real time, as raw YUV 4:2:0, to `fd`.
void writeCameraPictures(int fd, double seconds) {
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = av::kCameraWidth;
  frame->height = av::kCameraHeight;
  av_frame_get_buffer(frame, 1);
  auto start = SteadyClock::now();
  std::int64_t first = av::captureSlot(start, kFramesPerSecond) + 1;
  for (std::int64_t slot = first; slot < first + static_cast<std::int64_t>(seconds * kFramesPerSecond); ++slot) {
    std::this_thread::sleep_until(av::captureSlotTime(slot, kFramesPerSecond));
    av::drawCameraPicture(*frame, slot, av::CaptureDevicePosition::Back, av::FrameNumbers::Hidden);
    bool ok = true;
    for (int plane = 0; plane < 3 && ok; ++plane) {
      int width = plane ? frame->width / 2 : frame->width;
      int height = plane ? frame->height / 2 : frame->height;
      for (int row = 0; row < height && ok; ++row) {
        ok = ::write(fd, frame->data[plane] + row * frame->linesize[plane], static_cast<std::size_t>(width)) == width;
      }
    }
    if (!ok) break;
  }
  av_frame_free(&frame);
}

void BM_PublisherCpu(benchmark::State& state) {
  for (auto _ : state) {
    std::string seconds = std::to_string(kCpuSeconds);
    ChildRun ours = runChild({selfPath(), "--publish", server().streamUrl("cpu-ours"), seconds});
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    std::string size = std::to_string(av::kCameraWidth) + "x" + std::to_string(av::kCameraHeight);
    std::string rate = std::to_string(kBitrate);
    ChildRun theirs = runChild(
        {kFfmpeg, "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-r",
         std::to_string(kFramesPerSecond), "-i", "-", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
         "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-profile:v", "baseline",
         "-level", "3.1", "-b:v", rate, "-maxrate", rate, "-bufsize", rate, "-g", "90", "-x264-params",
         "scenecut=0:force-cfr=0", "-threads", std::to_string(av::kEncoderThreads), "-c:a", "aac", "-b:a",
         std::to_string(kAudioBitrate), "-t", seconds, "-f", "flv", server().streamUrl("cpu-ffmpeg")},
        pipeFds[0], [&](pid_t) {
          ::close(pipeFds[0]);
          writeCameraPictures(pipeFds[1], kCpuSeconds);
          ::close(pipeFds[1]);
        });
    setPerMinute(state, ours, theirs);
  }
}
BENCHMARK(BM_PublisherCpu)->Iterations(1)->Unit(benchmark::kSecond);

// CPU seconds the process `pid` has used so far, or a negative number.
double cpuSecondsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis: state is the 3rd
  // field of the line, user and system time the 14th and 15th.
  auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) ticks += std::atof(field.c_str());
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Runs `args` (which play for kPlayerSettleSeconds + kCpuSeconds and more)
// and measures its CPU from kPlayerSettleSeconds after its start, for
// kCpuSeconds.
ChildRun steadyStateRun(const std::vector<std::string>& args) {
  double used = -1;
  ChildRun run = runChild(args, -1, [&](pid_t pid) {
    auto start = SteadyClock::now();
    std::this_thread::sleep_until(start + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double>(kPlayerSettleSeconds)));
    double before = cpuSecondsOf(pid);
    std::this_thread::sleep_until(start + std::chrono::duration_cast<SteadyClock::duration>(
                                              std::chrono::duration<double>(kPlayerSettleSeconds + kCpuSeconds)));
    double after = cpuSecondsOf(pid);
    if (before >= 0 && after >= before) used = after - before;
  });
  run.ok = run.ok && used >= 0;
  run.cpuSeconds = used;
  return run;
}

void BM_PlayerCpu(benchmark::State& state) {
  auto publisher = startPublisher("cpu-play", 90);
  peers::StreamWatcher probe(server().streamUrl("cpu-play"), kWaitSeconds);
  probe.nextKeyFrame();
  for (auto _ : state) {
    std::string url = server().streamUrl("cpu-play");
    std::string seconds = std::to_string(kPlayerSettleSeconds + kCpuSeconds + kPlayerTailSeconds);
    ChildRun ours = steadyStateRun({selfPath(), "--play", url, seconds});
    ChildRun theirs = steadyStateRun({kFfmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-i", url, "-t",
                                      seconds, "-pix_fmt", "rgba", "-f", "null", "-"});
    setPerMinute(state, ours, theirs);
  }
  publisher->destroy();
}
BENCHMARK(BM_PlayerCpu)->Iterations(1)->Unit(benchmark::kSecond);

void BM_CameraPicture(benchmark::State& state) {
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = av::kCameraWidth;
  frame->height = av::kCameraHeight;
  av_frame_get_buffer(frame, 0);
  std::int64_t slot = 0;
  av::drawCameraPicture(*frame, slot, av::CaptureDevicePosition::Back, av::FrameNumbers::Hidden);
  for (auto _ : state) {
    av::drawCameraPicture(*frame, ++slot, av::CaptureDevicePosition::Back, av::FrameNumbers::Hidden);
    benchmark::ClobberMemory();
  }
  av_frame_free(&frame);
}
BENCHMARK(BM_CameraPicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--first-frame") == 0) return childFirstFrame(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "--play") == 0) return childPlay(argv[2], std::atof(argv[3]));
  if (argc >= 4 && std::strcmp(argv[1], "--publish") == 0) return childPublish(argv[2], std::atof(argv[3]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
