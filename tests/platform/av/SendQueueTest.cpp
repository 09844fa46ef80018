// The publisher's send queue and link meter, fed by hand: what a stall or a
// slow link leaves queued, and when a link counts as unable to carry a rate.

#include <gtest/gtest.h>

#include <vector>

#include "platform/av/LinkMeter.h"
#include "platform/av/RtmpLink.h"
#include "platform/av/SendQueue.h"

namespace {

constexpr double kLimitSeconds = 1.0;
constexpr std::uint32_t kFrameMs = 33;
constexpr std::uint32_t kAudioFrameMs = 23;  // 1024 samples at 44.1 kHz

av::QueuedPacket video(std::uint32_t ms, bool key, std::size_t size = 100) {
  return {av::RtmpLink::kVideo, ms, av::flv::Bytes(size), key};
}

av::QueuedPacket audio(std::uint32_t ms) { return {av::RtmpLink::kAudio, ms, av::flv::Bytes(10), false}; }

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

TEST(LinkMeterTest, BehindOnlyWhenTheWaitStaysLongerThanTheLinksPaceAllowsThroughTheWindow) {
  using namespace std::chrono_literals;
  constexpr double kBehindSeconds = 0.4;
  struct Case {
    const char* name;
    std::size_t producedPerTick;  // every 50 ms
    std::size_t passedPerTick;
    std::size_t waiting;      // bytes waiting at each sample
    std::size_t waitingOnce;  // ... except at one sample late in the window
    int ticks;
    bool isBehind;
  };
  const Case cases[] = {
      {"wait stays over 0.4 s of the pace", 2900, 2500, 30000, 30000, 30, true},
      {"a key frame gets through sooner", 2000, 2500, 15000, 15000, 30, false},
      {"the wait fell under half the delay once", 2900, 2500, 30000, 5000, 30, false},
      {"window not yet full", 2900, 2500, 30000, 30000, 10, false},
      {"stalled", 2900, 0, 30000, 30000, 30, true},
      {"idle", 0, 0, 0, 0, 30, false},
      // After a step down: a long wait the link works off.
      {"working a wait off", 2000, 2500, 60000, 60000, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    av::LinkMeter meter(1.0, kBehindSeconds);
    auto start = std::chrono::steady_clock::time_point{} + 1h;
    for (int tick = 0; tick <= c.ticks; ++tick) {
      auto count = static_cast<std::uint64_t>(tick);
      meter.sample(start + tick * 50ms, count * c.producedPerTick, count * c.passedPerTick,
                   tick == c.ticks - 5 ? c.waitingOnce : c.waiting);
    }
    EXPECT_EQ(meter.isBehind(), c.isBehind);
  }
}

// Once behind, a dip of the wait above half the delay keeps the link
// behind; a wait under half of it ends that.
TEST(LinkMeterTest, StaysBehindUntilTheWaitFallsUnderHalfTheDelay) {
  using namespace std::chrono_literals;
  av::LinkMeter meter(1.0, 0.4);
  auto start = std::chrono::steady_clock::time_point{} + 1h;
  int tick = 0;
  auto feed = [&](std::size_t waiting) {
    auto count = static_cast<std::uint64_t>(tick);
    meter.sample(start + tick * 50ms, count * 2900, count * 2500, waiting);
    ++tick;
  };
  for (int i = 0; i <= 25; ++i) feed(30000);
  ASSERT_TRUE(meter.isBehind());
  feed(12000);  // 0.24 s of the pace
  EXPECT_TRUE(meter.isBehind());
  feed(30000);
  EXPECT_TRUE(meter.isBehind());
  feed(8000);  // 0.16 s
  EXPECT_FALSE(meter.isBehind());
  for (int i = 0; i <= 25; ++i) feed(30000);
  ASSERT_TRUE(meter.isBehind());
  // A new bit rate: judged afresh, after a window of its own.
  meter.reset();
  EXPECT_FALSE(meter.isBehind());
  for (int i = 0; i < 10; ++i) feed(30000);
  EXPECT_FALSE(meter.isBehind());
}

}  // namespace
