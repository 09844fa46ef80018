// The processor time a page process spends unasked, judged window by
// window, and over its life, sampled as the page process's watcher samples
// it; and the watch of a real page program, which measures the memory and
// work of every process it started: WebKit's web process, whose first
// thread may end.

#include "platform/services/webview/WebPageUnaskedWork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/webview/WebPageCeilings.h"
#include "platform/services/webview/WebPageDisplay.h"
#include "platform/services/webview/WebPageLifeWork.h"
#include "platform/services/webview/WebPageProcess.h"
#include "platform/services/webview/WebPageProcessSpawn.h"
#include "platform/services/webview/WebPageProcessTree.h"
#include "tests/platform/services/WebViewTesting.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Timeouts.h"
#include "tests/support/Wait.h"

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
constexpr double kTail = WebPageCeilings::kDefaultAnswerTailSeconds;
static_assert(kTail < kWindow - 0.2, "work from the second window on is past the tail");
constexpr double kSample = WebPageProcess::kWatchIntervalSeconds;
constexpr double kNever = -1;

// When the process living `stretches` is ended, sampled every kSample; or
// kNever.
double endedAt(const std::vector<Stretch>& stretches) {
  WebPageUnaskedWork work(kShare, kWindow, kTail);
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
// counts only past its own processor ceiling, each request's afresh, its
// work in the tail after its answer included.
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
  const Case cases[] = {
      {"idle", {{3 * kWindow, 0, std::nullopt}}, kNever},
      {"a burst within the share", {{1, 0, std::nullopt}, {kSample, kBurstCores, std::nullopt}, {3 * kWindow, 0, std::nullopt}}, kNever},
      {"steady work past the share", {{3 * kWindow, 2 * kShare, std::nullopt}}, kWindow / 2},
      {"a spin once answered", {{1, 0.5, draw(1)}, {3 * kWindow, 1, std::nullopt}}, 1.5 + kWindowShare},
      {"a paint after the answer, within the draw's ceiling",
       {{0.2, 1, draw(1)}, {kTail, 0.25, std::nullopt}, {3 * kWindow, 0.2, std::nullopt}}, kNever},
      {"work past the tail", {{0.2, 1, draw(1)}, {kWindow - 0.2, 0, std::nullopt}, {3 * kWindow, 2 * kShare, std::nullopt}},
       1.5 * kWindow},
      {"draws each within its ceiling, asked at once", draws, kNever},
      {"a draw held open spinning two cores", {{3 * kWindow, 2, draw(1)}}, (WebPageCeilings::kDefaultDrawProcessorSeconds + kWindowShare) / 2},
      {"a draw just past its ceiling", {{2, 0.4, draw(1, 0.75)}, {3 * kWindow, 0, std::nullopt}}, kNever},
      {"a script within the page's script budget", {{4, 1, Asked{1, 1, WebPageCeilings::kDefaultScriptProcessorSeconds}}}, kNever},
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

// A page program whose child takes memory and ends its first thread.
constexpr const char* kMainThreadLeavesProgram = "webpage_main_thread_leaves";

// A page program run as a web view runs it, under `ceilings`: why it ended.
class WatchedProgram {
 public:
  WatchedProgram(const WebPageCeilings& ceilings, WebPageProgram program) : process_(ceilings, std::move(program)) {
    process_.setHandlers(nullptr, [this](const std::string& reason) { reason_ = reason; });
  }

  WebPageProcess& process() { return process_; }
  // Why it ended, once it did within the limit; else "".
  std::string endReason() {
    supporttest::waitUntil([&] { return !reason_.empty(); }, supporttest::kBulkLimit);
    return reason_;
  }

 private:
  WebPageProcess process_;
  std::string reason_;
};

// Page programs watched with every process they start, on real time; the
// WebKit page host on the app's display.
class WebPageProcessTreeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = new WebPageDisplay();
    ASSERT_TRUE(display_->start()) << display_->error();
  }
  static void TearDownTestSuite() { delete std::exchange(display_, nullptr); }

  static WebPageProgram host() { return {besideThisProgram(kPageProgramName), {}, display_->environment()}; }
  // The app's ceilings, but for the warm-up: the host's first page starts
  // WebKit's processes, seconds on a busy machine.
  static WebPageCeilings hostCeilings() {
    WebPageCeilings ceilings;
    ceilings.warmUpSeconds = supporttest::inSeconds(supporttest::kBulkLimit);
    return ceilings;
  }

  // The host warmed up: its web and network processes run its own small page.
  static bool warmUp(WebPageProcess& process) {
    const std::optional<WebPageFrame> done = process.request(WebPageWriter(WebPageKind::WarmUp).header({1, 1}).take(),
                                                             1, supporttest::inSeconds(supporttest::kBulkLimit));
    return done && done->kind == WebPageKind::Done;
  }
  // Has the page run `script`; its answer, if it gave one.
  static std::optional<WebPageFrame> evaluate(WebPageProcess& process, const std::string& script) {
    return process.request(encodeTextMessage(WebPageKind::Evaluate, {1, 2}, script), 2,
                           supporttest::inSeconds(supporttest::kBulkLimit));
  }

  supporttest::TestEnvironment env_{supporttest::TestEnvironment::Time::Real};
  static WebPageDisplay* display_;
};

WebPageDisplay* WebPageProcessTreeTest::display_ = nullptr;

// A page program whose memory lies in a child whose first thread ended is
// measured with it, and ended past its ceiling.
TEST_F(WebPageProcessTreeTest, MemoryOfAChildWhoseFirstThreadEndedIsMeasured) {
  constexpr std::int64_t kCeilingMebibytes = 64;
  WebPageCeilings ceilings;
  ceilings.memoryBytes = kCeilingMebibytes * kMebibyte;
  WatchedProgram program(ceilings, WebPageProgram{besideThisProgram(kMainThreadLeavesProgram),
                                                  {std::to_string(2 * kCeilingMebibytes)}});
  program.process().send(encodeBridgeAnswer(0, ""));  // any frame starts the process
  EXPECT_EQ(program.endReason(), "the page took more than 64 MiB");
}

// The memory of the host's own process, read as the watch reads each.
std::int64_t ownMemoryOf(pid_t pid) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "re");
  if (!status) return -1;
  char line[256];
  std::int64_t kibibytes = 0;
  while (std::fgets(line, sizeof line, status)) {
    long long value = 0;
    if (std::sscanf(line, "RssAnon: %lld", &value) == 1 || std::sscanf(line, "RssShmem: %lld", &value) == 1) {
      kibibytes += value;
    }
  }
  std::fclose(status);
  return kibibytes * 1024;
}

// A page that fills a large buffer in its web process is ended past the
// host's memory ceiling, though the host itself stays far within it.
TEST_F(WebPageProcessTreeTest, APageFillingItsWebProcessIsEndedPastTheHostsCeiling) {
  constexpr std::int64_t kCeilingMebibytes = 512;
  WebPageCeilings ceilings = hostCeilings();
  ceilings.memoryBytes = kCeilingMebibytes * kMebibyte;
  WatchedProgram program(ceilings, host());
  ASSERT_TRUE(warmUp(program.process()));
  const std::int64_t own = ownMemoryOf(program.process().processId());
  EXPECT_LT(own, ceilings.memoryBytes / 4);
  EXPECT_FALSE(evaluate(program.process(), "new Uint8Array(1024 * 1024 * 1024).fill(1).length"));
  EXPECT_EQ(program.endReason(), "the page took more than 512 MiB");
  EXPECT_GT(program.process().peakMemoryBytes(), ceilings.memoryBytes);
}

// The proportional share of a host's tree holds its web process's: what a
// page keeps there raises it by as much (less what the rest of the tree
// gave back meanwhile, up to a quarter of it).
TEST_F(WebPageProcessTreeTest, ProportionalMemoryHoldsWhatTheWebProcessKeeps) {
  constexpr std::int64_t kKeptMebibytes = 128;
  WatchedProgram program(hostCeilings(), host());
  ASSERT_TRUE(warmUp(program.process()));
  WebPageProcessTree tree(program.process().processId());
  tree.read(0);
  const std::int64_t before = tree.proportionalMemoryBytes();
  ASSERT_GT(before, 0);
  ASSERT_TRUE(evaluate(program.process(), "window.kept = new Uint8Array(" + std::to_string(kKeptMebibytes) +
                                              " * 1024 * 1024).fill(1); 'kept'"));
  tree.read(WebPageProcessTree::kFindingSeconds);
  EXPECT_GT(tree.proportionalMemoryBytes() - before, kKeptMebibytes * kMebibyte * 3 / 4);
}

// A page whose script spins in its web process once it answered is ended
// as working unasked: the host idles, but the processor time is its tree's.
TEST_F(WebPageProcessTreeTest, APageSpinningInItsWebProcessIsEndedAsWorkingUnasked) {
  WatchedProgram program(hostCeilings(), host());
  ASSERT_TRUE(warmUp(program.process()));
  EXPECT_TRUE(evaluate(program.process(), "setTimeout(function () { while (true) {} }, 0); 'spinning'"));
  EXPECT_EQ(program.endReason(), WebPageCeilings::kWorkedUnasked);
}

}  // namespace
}  // namespace services
