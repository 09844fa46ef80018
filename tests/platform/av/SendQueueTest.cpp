// The publisher's send queue and link meter, fed by hand: what a stall or a
// slow link leaves queued, and when a link counts as unable to carry a rate.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/av/LinkMeter.h"
#include "platform/av/RtmpLink.h"
#include "platform/av/SendQueue.h"

namespace {

constexpr double kLimitSeconds = 1.0;
constexpr std::uint32_t kFrameMs = 33;
constexpr std::uint32_t kAudioFrameMs = 23;  // 1024 samples at 44.1 kHz

av::QueuedPacket video(std::uint32_t ms, bool key, std::size_t size = 100) {
  return {av::RtmpLink::kVideo, ms, av::flv::Bytes(size), key, {}};
}

av::QueuedPacket audio(std::uint32_t ms) { return {av::RtmpLink::kAudio, ms, av::flv::Bytes(10), false, {}}; }

std::vector<av::QueuedPacket> drain(av::SendQueue& queue) {
  std::vector<av::QueuedPacket> packets;
  while (auto packet = queue.pop()) packets.push_back(std::move(*packet));
  return packets;
}

std::vector<av::QueuedPacket> ofType(const std::vector<av::QueuedPacket>& packets, std::uint8_t type) {
  std::vector<av::QueuedPacket> kept;
  for (const auto& packet : packets) {
    if (packet.type == type) kept.push_back(packet);
  }
  return kept;
}

// A 60 s stall: the encoders go on (key frames every `groupFrames`), nothing
// is sent. The queue keeps at most the limit of each kind; its video starts
// at a key frame and runs on without a gap; its audio is the newest.
TEST(SendQueueTest, StallKeepsTheNewestSecondOfEachKindAndVideoStartsAtAKeyFrame) {
  for (int groupFrames : {10, 30, 84}) {
    SCOPED_TRACE(groupFrames);
    av::SendQueue queue(kLimitSeconds);
    std::uint32_t videoMs = 0;
    std::uint32_t audioMs = 0;
    for (int frame = 0; frame < 60 * 30; ++frame) {
      videoMs = static_cast<std::uint32_t>(frame) * kFrameMs;
      queue.push(video(videoMs, frame % groupFrames == 0));
      while (audioMs <= videoMs) {
        queue.push(audio(audioMs));
        audioMs += kAudioFrameMs;
      }
      ASSERT_LE(queue.bytes(), 100u * 31 + 10u * 45);
    }
    auto packets = drain(queue);
    auto frames = ofType(packets, av::RtmpLink::kVideo);
    auto sounds = ofType(packets, av::RtmpLink::kAudio);
    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.back().timestamp, audioMs - kAudioFrameMs);
    EXPECT_LE(sounds.back().timestamp - sounds.front().timestamp, kLimitSeconds * 1000);
    EXPECT_GT(queue.droppedAudioFrames(), 0u);
    if (frames.empty()) {
      // A group longer than the limit: nothing decodable is left; the
      // encoder is asked for a key frame and later frames wait for it.
      EXPECT_TRUE(queue.takeKeyFrameRequest());
      EXPECT_FALSE(queue.takeKeyFrameRequest());
      queue.push(video(videoMs + kFrameMs, false));
      EXPECT_TRUE(queue.empty());
      queue.push(video(videoMs + 2 * kFrameMs, true));
      EXPECT_FALSE(queue.empty());
      continue;
    }
    EXPECT_TRUE(frames.front().isKeyFrame);
    EXPECT_LE(frames.back().timestamp - frames.front().timestamp, kLimitSeconds * 1000);
    for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].timestamp - frames[i - 1].timestamp, kFrameMs);
    EXPECT_EQ(frames.back().timestamp, videoMs);
  }
}

// The head of a group already went out: when the queue must drop, the rest
// of that group goes (nothing can decode it without what was dropped), the
// next group is kept whole and the audio in between stays.
TEST(SendQueueTest, DropsTheRestOfAPartlySentGroupUpToTheNextKeyFrame) {
  av::SendQueue queue(kLimitSeconds);
  queue.push(video(0, true));
  queue.push(video(kFrameMs, false));
  ASSERT_TRUE(queue.pop().has_value());  // the key frame is sent
  std::uint32_t ms = kFrameMs;
  for (int frame = 2; frame < 40; ++frame) {
    ms = static_cast<std::uint32_t>(frame) * kFrameMs;
    queue.push(video(ms, frame == 20));
    if (frame % 10 == 0) queue.push(audio(ms));
  }
  auto packets = drain(queue);
  auto frames = ofType(packets, av::RtmpLink::kVideo);
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(frames.front().isKeyFrame);
  EXPECT_EQ(frames.front().timestamp, 20 * kFrameMs);
  EXPECT_EQ(frames.size(), 20u);
  EXPECT_EQ(ofType(packets, av::RtmpLink::kAudio).size(), 3u);
  EXPECT_EQ(queue.droppedVideoFrames(), 19u);
  EXPECT_FALSE(queue.takeKeyFrameRequest());
}

// Limits of a meter judged every 50 ms: a 1 s window, behind past 0.4 s of
// the pace, released after 2 s of being behind idle 90 % of the time,
// judged at once after a reset, a link's rate taken over 2 s and kept 10 s.
av::LinkMeter::Limits testLimits(double settleSeconds = 0) {
  return {1.0, 0.4, 2.0, 0.9, 0.1, settleSeconds, 1.1, 2.0, 10.0};
}

// A meter fed a sample every 50 ms from an hour past the clock's zero: the
// bytes produced and passed on so far, the difference waiting.
struct MeterFeed {
  MeterFeed(const av::LinkMeter::Limits& limits, double fullStreamBytesPerSecond) : meter(limits) {
    meter.reset(fullStreamBytesPerSecond);
  }
  std::chrono::steady_clock::time_point now() const {
    return std::chrono::steady_clock::time_point{} + std::chrono::hours(1) + tick * std::chrono::milliseconds(50);
  }
  void sample() {
    meter.sample(now(), produced, passed, produced - passed);
    ++tick;
  }

  av::LinkMeter meter;
  std::uint64_t produced = 0;
  std::uint64_t passed = 0;
  int tick = 0;
};

TEST(LinkMeterTest, BehindOnlyWhenTheWaitStaysLongerThanTheLinksPaceAllowsThroughTheWindow) {
  using namespace std::chrono_literals;
  // The full stream's nominal rate: a link passing 55 kB/s carries it.
  constexpr double kFullStreamBytesPerSecond = 50000;
  struct Case {
    const char* name;
    std::size_t producedPerTick;  // every 50 ms
    std::size_t passedPerTick;
    std::size_t waiting;      // bytes waiting at each sample
    std::size_t waitingOnce;  // ... except at the middle sample, inside every window judged
    int ticks;
    bool isBehind;
  };
  const Case cases[] = {
      {"wait stays over 0.4 s of the pace", 2900, 2500, 30000, 30000, 30, true},
      {"a key frame gets through sooner", 2000, 2500, 15000, 15000, 30, false},
      {"the wait fell under the delay once", 2900, 2500, 30000, 5000, 30, false},
      {"window not yet full", 2900, 2500, 30000, 30000, 10, false},
      {"stalled", 2900, 0, 30000, 30000, 30, true},
      {"idle", 0, 0, 0, 0, 30, false},
      // After a step down: a long wait the link works off.
      {"working a wait off", 2000, 2500, 60000, 60000, 30, false},
      // ... or the encoder spending bits it left unspent, on a link fast
      // enough for the full stream.
      {"an encoder catching up on a link that carries the full stream", 3000, 3050, 60000, 60000, 30, false},
      // A camera kept from its pictures: the pace shows only the little
      // produced, and what waits is a packet, not 0.4 s of the full stream.
      {"a packet waiting while little is produced", 100, 100, 2000, 2000, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    av::LinkMeter meter(testLimits());
    meter.reset(kFullStreamBytesPerSecond);
    auto start = std::chrono::steady_clock::time_point{} + 1h;
    for (int tick = 0; tick <= c.ticks; ++tick) {
      auto count = static_cast<std::uint64_t>(tick);
      meter.sample(start + tick * 50ms, count * c.producedPerTick, count * c.passedPerTick,
                   tick == c.ticks / 2 ? c.waitingOnce : c.waiting);
    }
    EXPECT_EQ(meter.isBehind(), c.isBehind);
  }
}

// Once behind, the thinned stream may fit the link: the link is released
// only after a whole release window of being behind in which it stood idle
// (nothing much waiting) nearly all the time, as a link that came back does.
// A link whose wait empties now and then, or most of the time, stays behind.
TEST(LinkMeterTest, StaysBehindUntilTheLinkStoodIdleNearlyThroughAReleaseWindow) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    const char* pattern;  // after falling behind, repeated: 'b' busy, 'i' idle
    int ticks;
    bool isBehind;
  };
  const Case cases[] = {
      {"a wait that empties now and then, for long", "bbbi", 100, true},
      {"idle two samples of three, for long", "bii", 100, true},
      {"idle four samples of five, for long", "biiii", 100, true},
      {"idle throughout, before a release window of being behind", "i", 39, true},
      {"idle throughout a release window", "i", 40, false},
      {"idle but for one sample in twenty through a release window", "biiiiiiiiiiiiiiiiiii", 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    av::LinkMeter meter(testLimits());
    auto start = std::chrono::steady_clock::time_point{} + 1h;
    int tick = 0;
    auto feed = [&](std::size_t waiting) {
      auto count = static_cast<std::uint64_t>(tick);
      meter.sample(start + tick * 50ms, count * 2900, count * 2500, waiting);
      ++tick;
    };
    while (!meter.isBehind() && tick < 100) feed(30000);
    ASSERT_TRUE(meter.isBehind());
    std::string pattern = c.pattern;
    for (int i = 1; i <= c.ticks; ++i) feed(pattern[static_cast<std::size_t>(i) % pattern.size()] == 'i' ? 500 : 30000);
    EXPECT_EQ(meter.isBehind(), c.isBehind);
  }
}

// A new bit rate: judged afresh, once the samples span the settling time.
TEST(LinkMeterTest, ResetForgetsTheJudgementAndWaitsToSettle) {
  using namespace std::chrono_literals;
  av::LinkMeter meter(testLimits(2.0));
  auto start = std::chrono::steady_clock::time_point{} + 1h;
  int tick = 0;
  auto feed = [&](int times) {
    for (int i = 0; i < times; ++i, ++tick) {
      auto count = static_cast<std::uint64_t>(tick);
      meter.sample(start + tick * 50ms, count * 2900, count * 2500, 30000);
    }
  };
  feed(41);
  ASSERT_TRUE(meter.isBehind());
  meter.reset(50000);
  EXPECT_FALSE(meter.isBehind());
  feed(40);
  EXPECT_FALSE(meter.isBehind());
  feed(1);
  EXPECT_TRUE(meter.isBehind());
}

// A link that passes 25 kB/s in lumps, as a receiver opening its window now
// and then does: 25 kB every second. Fed a full stream of 58 kB/s, it falls
// behind; its rate is taken whole lumps at a time and kept for the memory.
// Through a change to a rate it does not carry it stays behind; a change to
// one it carries (with the headroom) releases it.
TEST(LinkMeterTest, TakesTheRateOfABusyLinkAndStaysBehindUntilTheRateFitsIt) {
  constexpr std::uint64_t kLump = 25000;
  MeterFeed link(testLimits(), 58000);
  av::LinkMeter& meter = link.meter;
  // Every 50 ms: `perTick` produced; a lump passed once a second.
  auto feed = [&](int ticks, std::uint64_t perTick) {
    for (int i = 0; i < ticks; ++i) {
      link.produced += perTick;
      if (link.tick % 20 == 10) link.passed = std::min(link.produced, link.passed + kLump);
      link.sample();
    }
  };
  auto now = [&] { return link.now(); };
  feed(40, 2900);
  ASSERT_TRUE(meter.isBehind());
  feed(60, 2900);
  auto rate = meter.fullLinkRate(now());
  ASSERT_TRUE(rate.has_value());
  EXPECT_NEAR(*rate, 25000, 1);
  // 40 kB/s: not carried, the link stays behind.
  meter.changeRate(now(), 40000);
  EXPECT_TRUE(meter.isBehind());
  feed(20, 1000);
  EXPECT_TRUE(meter.isBehind());
  // 22 kB/s with 10 % headroom fits 25 kB/s: released, the rate still known.
  meter.changeRate(now(), 22000);
  EXPECT_FALSE(meter.isBehind());
  EXPECT_EQ(meter.fullLinkRate(now()), rate);
  // Forgotten after the memory.
  feed(220, 1000);
  EXPECT_FALSE(meter.fullLinkRate(now()).has_value());
}

// A link measured while cut and then set free, while the stream is still
// thinned and the link busy: once the measure is forgotten the link is
// measured again, found to carry the stream, and released.
TEST(LinkMeterTest, MeasuresALinkStillBehindAgainOnceItsMeasureIsForgotten) {
  constexpr std::uint64_t kLump = 25000;
  MeterFeed link(testLimits(), 58000);
  const av::LinkMeter& meter = link.meter;
  // Cut: 58 kB/s produced, 25 kB passed in a lump once a second.
  for (int i = 0; i < 100; ++i) {
    link.produced += 2900;
    if (link.tick % 20 == 10) link.passed = std::min(link.produced, link.passed + kLump);
    link.sample();
  }
  ASSERT_TRUE(meter.isBehind());
  ASSERT_TRUE(meter.fullLinkRate(link.now()).has_value());
  // Free: 100 kB/s passed on with 30 kB always waiting, busy and never idle.
  auto freed = [&](int ticks) {
    for (int i = 0; i < ticks; ++i) {
      link.produced += 5000;
      link.passed = link.produced - 30000;
      link.sample();
    }
  };
  freed(40);
  EXPECT_TRUE(meter.isBehind()) << "measured again while the measure is remembered";
  freed(260);
  EXPECT_FALSE(meter.isBehind());
}

// A link measured at 25 kB/s and released by a step down to 20 kB/s, with
// what it could not pass still waiting: between its lumps (every 1.2 s) it
// seems to fall behind at a rate its measure says it carries, so it is
// measured again before it counts as behind. Working the backlog off at
// 25 kB/s it never does; at 12.5 kB/s it is behind and remembers that rate;
// stalled, it is behind once a measure would have come.
TEST(LinkMeterTest, ALinkRememberedToCarryTheStreamIsMeasuredAgainBeforeItCountsAsBehind) {
  constexpr std::uint64_t kRememberedLump = 25000;
  constexpr int kTicksPerLump = 24;
  struct Case {
    const char* name;
    std::uint64_t lump;  // passed every kTicksPerLump, from the first tick
    bool isBehind;
    double rate;  // bytes a second, remembered in the end
  };
  const Case cases[] = {
      {"works the backlog off", 30000, false, 25000},
      {"got slower", 15000, true, 12500},
      {"stalled", 0, true, 25000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeterFeed link(testLimits(), 58000);
    const av::LinkMeter& meter = link.meter;
    while (link.tick < 100) {
      link.produced += 2900;
      if (link.tick % 20 == 10) link.passed = std::min(link.produced, link.passed + kRememberedLump);
      link.sample();
    }
    link.meter.changeRate(link.now(), 20000);
    ASSERT_FALSE(meter.isBehind());
    bool wasBehind = false;
    for (int tick = 0; tick < 4 * kTicksPerLump; ++tick) {
      link.produced += 1000;
      if (tick % kTicksPerLump == 1) link.passed += c.lump;
      link.sample();
      wasBehind = wasBehind || meter.isBehind();
    }
    EXPECT_EQ(wasBehind, c.isBehind);
    EXPECT_EQ(meter.isBehind(), c.isBehind);
    auto rate = meter.fullLinkRate(link.now());
    ASSERT_TRUE(rate.has_value());
    EXPECT_NEAR(*rate, c.rate, 1);
  }
}

// A lumpy link that looked behind through a window between two lumps, but
// whose measured rate carries the stream with room: only a backlog, and it
// is released as soon as its rate is known.
TEST(LinkMeterTest, ReleasesAtOnceALinkMeasuredToCarryTheRateItFellBehindAt) {
  using namespace std::chrono_literals;
  av::LinkMeter meter(testLimits());
  meter.reset(20000);
  auto start = std::chrono::steady_clock::time_point{} + 1h;
  std::uint64_t produced = 0;
  std::uint64_t passed = 0;
  bool wasBehind = false;
  // 58 kB/s produced after a 40 kB backlog; 60 kB passed in a lump every 1.5 s.
  for (int tick = 0; tick < 100 && !(wasBehind && !meter.isBehind()); ++tick) {
    produced = 40000 + static_cast<std::uint64_t>(tick) * 2900;
    if (tick % 30 == 15) passed = std::min(produced, passed + 60000);
    meter.sample(start + tick * 50ms, produced, passed, produced - passed);
    wasBehind = wasBehind || meter.isBehind();
  }
  EXPECT_TRUE(wasBehind);
  EXPECT_FALSE(meter.isBehind());
  auto rate = meter.fullLinkRate(start + 5s);
  ASSERT_TRUE(rate.has_value());
  EXPECT_NEAR(*rate, 40000, 1);
}

// While no rate of the link is known it is fed large pictures (31 kB at
// 50 ms samples). A link that drains each within 0.15 s and then waits, idle
// 80 % of the time, is released through the pace at which it drained them,
// once that pace carries the full stream with the headroom. Not when its
// rate is known (the pictures are then made to fit it), nor when the pace or
// the idle share falls short.
TEST(LinkMeterTest, ReleasesALinkThatDrainsTheLargerStreamFastWhileItsRateIsUnknown) {
  constexpr std::uint64_t kPicture = 31000;
  struct Case {
    const char* name;
    double fullStreamBytesPerSecond;
    bool rateKnown;
    int ticksPerPicture;
    std::uint64_t drainedPerTick;
    bool released;
  };
  const Case cases[] = {
      {"drains each picture fast and waits for the next", 14250, false, 15, 12000, true},
      {"drains at a pace the full stream does not fit", 70000, false, 20, 3500, false},
      {"its rate is known", 14250, true, 15, 12000, false},
      {"idle under half the time", 14250, false, 40, 1300, false},
  };
  // The pictures lie further apart than a busy period's idle window, as
  // on the phone, so the link is never measured between them.
  av::LinkMeter::Limits limits = testLimits();
  limits.windowSeconds = 0.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeterFeed link(limits, c.fullStreamBytesPerSecond);
    const av::LinkMeter& meter = link.meter;
    // Behind: stalled with one picture waiting (more than the window's
    // behindSeconds of the full stream), or passing 10 kB/s of 12 for long
    // enough that its rate is taken.
    while (link.tick < 300 && !(meter.isBehind() && (!c.rateKnown || meter.fullLinkRate(link.now())))) {
      link.produced += c.rateKnown ? 600 : (link.tick == 0 ? kPicture : 0);
      link.passed += c.rateKnown ? 500 : 0;
      link.sample();
    }
    ASSERT_TRUE(meter.isBehind());
    // Then one picture every `ticksPerPicture`, drained at `drainedPerTick`.
    link.passed = link.produced - (c.rateKnown ? 0 : kPicture);
    bool released = false;
    for (int i = 0; i < 160 && !released; ++i) {
      bool pictureDue = i % c.ticksPerPicture == 0;
      if (pictureDue && (c.rateKnown || i > 0)) link.produced += kPicture;
      link.passed = std::min(link.produced, link.passed + (pictureDue ? 0 : c.drainedPerTick));
      link.sample();
      released = !meter.isBehind();
    }
    EXPECT_EQ(released, c.released);
  }
}

}  // namespace
