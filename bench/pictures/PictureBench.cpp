// The costly pictures of the hostile table, fetched through the web-image
// loader from a local picture server, as an image view asks for them.
//   BM_CostlyPicture/0: the 1 MB PNG of 1 x 1 pixel whose image data
//     inflates to 1 GiB. Goal: fails within 1 s, rss_growth_MiB <= 64.
//   BM_CostlyPicture/1: the 200 KB progressive JPEG of 4096 x 4096 with
//     20,000 empty scans. Goal: fails (or decodes) within a few seconds.
//   Counters: seconds from the request to its completion, failed (1 when
//   no picture came), rss_growth_MiB (the resident peak it added).
//   BM_SmallPictureAfterCostly: the JPEG above asked, then 0.2 s later a
//   4 x 4 PNG. Goal: small_seconds (its request to its arrival) under 1 s.
// Measured (Release, on 8 cores under a load of about 40 from other builds):
//   PNG: failed in 0.33 s at most, 4.6 MiB; JPEG: failed at its 101st scan in
//   1.44 s at most, 31.8 MiB (libjpeg's coefficients of the whole picture);
//   the small picture 0.06 s after its request (the JPEG 2.18 s after its).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/webimage/WebImageManager.h"
#include "tests/peers/pictures/HostilePictures.h"
#include "tests/peers/pictures/PictureServer.h"
#include "tests/support/ProcessMemory.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using Steady = std::chrono::steady_clock;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kWaitLimitSeconds = 300;
constexpr double kSmallPictureDelaySeconds = 0.2;
const char* const kCostlyNames[] = {"inflating.png", "empty-scans.jpg"};

// A picture server holding the hostile table and a small picture, and a
// loader whose caches live in a home of their own.
class Bench {
 public:
  Bench() {
    setenv("TRAVELLIVE_HOME", home_.path().c_str(), 1);
    for (const peers::HostilePicture& picture : peers::hostilePictures()) {
      server_.addPicture(picture.name, picture.bytes, "image/*");
    }
    server_.addPicture("small.png", peers::blankOneBitPng(4, 4), "image/png");
    server_.start();
  }

  // Asks for the picture under a name no cache holds yet; `done` is set
  // with the completion's time and whether a picture came.
  struct Arrival {
    bool done = false;
    bool loaded = false;
    Steady::time_point at;
  };
  void ask(const std::string& name, Arrival& arrival) {
    manager_.requestImageWithURL(server_.url(name) + "?" + std::to_string(++asked_), 0, nullptr,
                                 [&arrival](const uikit::UIImagePtr& image, const std::string&,
                                            services::WebImageFromType, services::WebImageStage, const std::string&) {
                                   arrival = {true, image != nullptr, Steady::now()};
                                 });
  }
  static bool serveUntil(const Arrival& arrival) {
    return foundation::RunLoop::main().runUntil([&arrival] { return arrival.done; }, kWaitLimitSeconds);
  }

 private:
  supporttest::TemporaryFolder home_;
  peers::PictureServer server_;
  services::WebImageManager manager_{services::WebImageManager::defaultOptions()};
  int asked_ = 0;
};

double secondsBetween(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void BM_CostlyPicture(benchmark::State& state) {
  Bench bench;
  const std::string name = kCostlyNames[state.range(0)];
  double seconds = 0;
  std::int64_t growth = 0;
  bool loaded = false;
  for (auto _ : state) {
    Bench::Arrival arrival;
    Steady::time_point asked;
    const supporttest::WorkCost cost = supporttest::costOf([&] {
      asked = Steady::now();
      bench.ask(name, arrival);
      if (!Bench::serveUntil(arrival)) state.SkipWithError("the picture never completed");
    });
    seconds = std::max(seconds, secondsBetween(asked, arrival.at));
    growth = std::max(growth, cost.peakGrowthBytes);
    loaded = arrival.loaded;
  }
  state.SetLabel(name);
  state.counters["seconds"] = seconds;
  state.counters["failed"] = loaded ? 0 : 1;
  state.counters["rss_growth_MiB"] = static_cast<double>(growth) / kMiB;
}
BENCHMARK(BM_CostlyPicture)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SmallPictureAfterCostly(benchmark::State& state) {
  Bench bench;
  double smallSeconds = 0;
  double costlySeconds = 0;
  for (auto _ : state) {
    Bench::Arrival costly;
    Bench::Arrival small;
    const Steady::time_point asked = Steady::now();
    Steady::time_point smallAsked;
    bench.ask("empty-scans.jpg", costly);
    foundation::DispatchQueue::main()->asyncAfter(kSmallPictureDelaySeconds, [&] {
      smallAsked = Steady::now();
      bench.ask("small.png", small);
    });
    if (!Bench::serveUntil(small) || !Bench::serveUntil(costly)) state.SkipWithError("a picture never completed");
    smallSeconds = std::max(smallSeconds, secondsBetween(smallAsked, small.at));
    costlySeconds = std::max(costlySeconds, secondsBetween(asked, costly.at));
  }
  state.counters["small_seconds"] = smallSeconds;
  state.counters["costly_seconds"] = costlySeconds;
}
BENCHMARK(BM_SmallPictureAfterCostly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
