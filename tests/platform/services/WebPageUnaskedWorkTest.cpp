// The processor time a page process spends unasked, judged window by
// window, and over its life, sampled as the page process's watcher samples
// it.

#include "platform/services/webview/WebPageUnaskedWork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/webview/WebPageCeilings.h"
#include "platform/services/webview/WebPageLifeWork.h"
#include "platform/services/webview/WebPageProcess.h"

namespace services {
namespace {

using Asked = WebPageUnaskedWork::Asked;

// A stretch of the process's life: so many seconds of real time, spending
// `cores` of processor time a second, with `asked` open.
struct Stretch {
  double seconds;
  double cores;
  std::optional<Asked> asked;
};

constexpr double kShare = WebPageCeilings::kDefaultUnaskedCoreShare;
constexpr double kWindow = WebPageCeilings::kDefaultUnaskedWindowSeconds;
constexpr double kSample = WebPageProcess::kWatchIntervalSeconds;
constexpr double kNever = -1;

// When the process living `stretches` is ended, sampled every kSample; or
// kNever.
double endedAt(const std::vector<Stretch>& stretches) {
  WebPageUnaskedWork work(kShare, kWindow);
  long step = 0;
  double processor = 0;
  work.sample(0, processor, stretches.front().asked);
  for (const Stretch& stretch : stretches) {
    const long steps = std::lround(stretch.seconds / kSample);
    for (long each = 0; each < steps; ++each) {
      processor += stretch.cores * kSample;
      const double now = static_cast<double>(++step) * kSample;
      if (work.sample(now, processor, stretch.asked)) return now;
    }
  }
  return kNever;
}

Asked draw(std::uint32_t sequence, double processorSeconds = WebPageCeilings::kDefaultDrawProcessorSeconds) {
  return {1, sequence, processorSeconds};
}

// Work unasked is judged over whole windows (a burst within a window's
// share passes, however short the stretch it falls in; work past the share
// of the whole window is ended once it passes it), and a request's work
// counts only past its own processor ceiling, each request's afresh.
TEST(WebPageUnaskedWorkTest, WorkIsJudgedOverWholeWindowsAndARequestCountsPastItsCeiling) {
  struct Case {
    std::string name;
    std::vector<Stretch> stretches;
    double endedAt;
  };
  constexpr double kWindowShare = kShare * kWindow;             // what a window may spend unasked
  constexpr double kBurstCores = 0.5 * kWindowShare / kSample;  // half of it in one stretch
  std::vector<Stretch> draws;
  for (std::uint32_t each = 1; each <= 10; ++each) draws.push_back({0.8, 1, draw(each)});
  // The pictures a page lists, each held with two threads spinning, each
  // within the pictures' allowance: they share it.
  constexpr double kPictureHoldSeconds = 0.4 * WebPageCeilings::kDefaultPicturesProcessorSeconds;
  std::vector<Stretch> pictures;
  for (std::uint32_t each = 1; each <= 64; ++each) {
    pictures.push_back(
        {kPictureHoldSeconds, 2, Asked{1, each, WebPageCeilings::kDefaultPicturesProcessorSeconds, true}});
  }
  const Case cases[] = {
      {"idle", {{3 * kWindow, 0, std::nullopt}}, kNever},
      {"a burst within the share", {{1, 0, std::nullopt}, {kSample, kBurstCores, std::nullopt}, {3 * kWindow, 0, std::nullopt}}, kNever},
      {"steady work past the share", {{3 * kWindow, 2 * kShare, std::nullopt}}, kWindow / 2},
      {"a spin once answered", {{1, 0.5, draw(1)}, {3 * kWindow, 1, std::nullopt}}, 1 + kWindowShare},
      {"draws each within its ceiling, asked at once", draws, kNever},
      {"a draw held open spinning two cores", {{3 * kWindow, 2, draw(1)}}, (WebPageCeilings::kDefaultDrawProcessorSeconds + kWindowShare) / 2},
      {"a draw just past its ceiling", {{2, 0.4, draw(1, 0.75)}, {3 * kWindow, 0, std::nullopt}}, kNever},
      {"a script within the page's script budget", {{4, 1, Asked{1, 1, WebPageCeilings::kDefaultScriptProcessorSeconds}}}, kNever},
      {"pictures each held within their allowance", pictures, (WebPageCeilings::kDefaultPicturesProcessorSeconds + kWindowShare) / 2},
  };
  for (const Case& each : cases) {
    const double at = endedAt(each.stretches);
    if (each.endedAt == kNever) {
      EXPECT_EQ(at, kNever) << each.name;
    } else {
      EXPECT_NEAR(at, each.endedAt, 1.5 * kSample) << each.name;
    }
  }
}

// Over its life a process spends at most a burst and a share of a core,
// asked or not: heavy work stopped within seconds, light work left alone
// however long it lasts, an honest load at its ceiling too.
TEST(WebPageLifeWorkTest, AProcessSpendsAtMostABurstAndAShareOfACore) {
  struct Case {
    std::string name;
    std::vector<Stretch> stretches;  // `asked` unused: all work counts
    double endedAt;
  };
  constexpr double kBurst = WebPageCeilings::kDefaultLifeBurstSeconds;
  constexpr double kLifeShare = WebPageCeilings::kDefaultLifeCoreShare;
  constexpr double kViewShare = 0.24;  // each of six views, within the share unasked
  const Case cases[] = {
      {"two threads spinning", {{60, 2, std::nullopt}}, kBurst / (2 - kLifeShare)},
      {"under a quarter of a core for minutes", {{300, kViewShare, std::nullopt}}, kBurst / (kViewShare - kLifeShare)},
      {"a load at its ceiling, then scrolled without pause",
       {{WebPageCeilings::kDefaultLoadSeconds, 1, std::nullopt}, {600, kLifeShare, std::nullopt}},
       kNever},
  };
  for (const Case& each : cases) {
    WebPageLifeWork life(kBurst, kLifeShare);
    double at = kNever;
    double processor = 0;
    long step = 0;
    life.sample(0, 0);
    for (const Stretch& stretch : each.stretches) {
      const long steps = std::lround(stretch.seconds / kSample);
      for (long n = 0; n < steps && at == kNever; ++n) {
        processor += stretch.cores * kSample;
        const double now = static_cast<double>(++step) * kSample;
        if (life.sample(now, processor)) at = now;
      }
    }
    if (each.endedAt == kNever) {
      EXPECT_EQ(at, kNever) << each.name;
    } else {
      EXPECT_NEAR(at, each.endedAt, 2 * kSample) << each.name;
    }
  }
}

}  // namespace
}  // namespace services
