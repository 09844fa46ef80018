// The player and the publishing session against a real nginx on 127.0.0.1.

#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "platform/av/FlvTags.h"
#include "platform/av/MediaTunables.h"
#include "platform/av/RtmpLink.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/peers/rtmp/ThrottleProxy.h"
#include "tests/platform/av/MediaPeers.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Wait.h"

namespace {

using avtest::PlayerRecorder;
using avtest::SessionRecorder;
using testing::AnyOf;
using testing::Each;
using testing::ElementsAre;
using testing::Eq;

struct Published {
  std::shared_ptr<av::StreamingSession> session;
  std::shared_ptr<SessionRecorder> recorder = std::make_shared<SessionRecorder>();
};

Published publish(const std::string& title, int bitrate = 400000, int port = avtest::server().port()) {
  Published published;
  published.session = avtest::makeSession(port, title, avtest::videoConfiguration(bitrate));
  published.session->setDelegate(published.recorder);
  published.session->startWithCompleted(nullptr);
  return published;
}

// Waits until the host's video reaches the server, so a viewer finds a
// stream to play at once: the session connects before its first pictures are
// encoded, which on a busy machine may take longer than a viewer's packet
// time-out.
bool sendsVideo(const Published& host) {
  return supporttest::waitUntil([&] { return host.recorder->sentVideo(); }, supporttest::kMediaLimit);
}

TEST(LivePlayerTest, PlaysWhatTheSyntheticCameraPublishes) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  Published host = publish("camera");
  ASSERT_TRUE(supporttest::waitUntil([&] { return host.recorder->hasState(av::StreamState::Connected); },
                                     supporttest::kMediaLimit));
  EXPECT_NE(avtest::server().statistics().find("<name>camera</name>"), std::string::npos);
  ASSERT_TRUE(sendsVideo(host));

  auto viewer = avtest::makePlayer(avtest::server().streamUrl("camera"));
  auto recorder = std::make_shared<PlayerRecorder>();
  viewer->setDelegate(recorder);
  viewer->play();
  ASSERT_TRUE(supporttest::waitUntil([&] { return viewer->isPlaying(); }, supporttest::kMediaLimit))
      << "statuses " << testing::PrintToString(recorder->statuses) << ", errors "
      << testing::PrintToString(recorder->errors) << ", publisher states "
      << testing::PrintToString(host.recorder->states);
  auto first = avtest::shownFrame(*viewer);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(supporttest::waitUntil(
      [&] {
        auto now = avtest::shownFrame(*viewer);
        return now && *now > *first + 3 && viewer->audioSamplesPlayed() > 0;
      },
      supporttest::kMediaLimit));
  EXPECT_EQ(viewer->playerView()->image()->pixelWidth(), 540);
  EXPECT_EQ(viewer->playerView()->image()->pixelHeight(), 960);

  viewer->stop();
  ASSERT_TRUE(supporttest::waitUntil([&] { return recorder->statuses.size() >= 4; }, supporttest::kMediaLimit));
  EXPECT_THAT(recorder->statuses, ElementsAre(1, 3, 4, 6));
  EXPECT_TRUE(recorder->errors.empty());

  host.session->stop();
  ASSERT_TRUE(supporttest::waitUntil([&] { return host.recorder->hasState(av::StreamState::Disconnected); },
                                     supporttest::kMediaLimit));
  // The session reports only its own states, none of the numbers the app
  // gives meanings of its own (4, 10, 11, 12, -3, -4).
  EXPECT_THAT(host.recorder->states, ElementsAre(1, 2, 3, 5));
  EXPECT_TRUE(host.recorder->disconnections.empty());
  host.session->destroy();
}

TEST(LivePlayerTest, StreamNobodyPublishesIsNotOnline) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  auto viewer = avtest::makePlayer(avtest::server().streamUrl("nobody"));
  auto recorder = std::make_shared<PlayerRecorder>();
  viewer->setDelegate(recorder);
  viewer->play();
  // Told by the server at once, well inside the 1 s the rooms rely on (in
  // this build) and long before the packet time-out.
  ASSERT_TRUE(
      supporttest::waitUntil([&] { return !recorder->errors.empty(); }, supporttest::scaled(std::chrono::seconds(1))));
  EXPECT_THAT(recorder->errors, ElementsAre(av::LivePlayer::kErrorStreamNotOnline));
  EXPECT_EQ(viewer->status(), av::PlayerStatus::Error);
  EXPECT_THAT(recorder->statuses, ElementsAre(1));
}

TEST(LivePlayerTest, MediaThatStopsEndsInThePacketTimeOut) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  Published host = publish("stops");
  ASSERT_TRUE(sendsVideo(host));
  peers::ThrottleProxy proxy(avtest::server().port());
  ASSERT_TRUE(proxy.start());
  auto viewer = avtest::makePlayer("rtmp://127.0.0.1:" + std::to_string(proxy.port()) + "/live/stops");
  auto recorder = std::make_shared<PlayerRecorder>();
  viewer->setDelegate(recorder);
  viewer->play();
  ASSERT_TRUE(supporttest::waitUntil([&] { return viewer->isPlaying(); }, supporttest::kMediaLimit));
  proxy.setStalled(true);
  ASSERT_TRUE(supporttest::waitUntil([&] { return !recorder->errors.empty(); }, supporttest::kMediaLimit));
  EXPECT_THAT(recorder->errors, ElementsAre(av::LivePlayer::kErrorTimedOut));
  EXPECT_THAT(recorder->statuses, ElementsAre(1, 3, 4));
  viewer->stop();
  host.session->destroy();
}

TEST(LivePlayerTest, NoServerCannotConnect) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  auto viewer = avtest::makePlayer("rtmp://127.0.0.1:" + std::to_string(peers::freeLocalPort()) + "/live/x");
  auto recorder = std::make_shared<PlayerRecorder>();
  viewer->setDelegate(recorder);
  viewer->play();
  ASSERT_TRUE(supporttest::waitUntil([&] { return !recorder->errors.empty(); }, supporttest::kMediaLimit));
  EXPECT_THAT(recorder->errors, ElementsAre(av::LivePlayer::kErrorCannotConnect));
}

TEST(LivePlayerTest, StopAndDropReturnPromptlyAndCallNothingAfter) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  Published host = publish("prompt");
  ASSERT_TRUE(sendsVideo(host));
  auto viewer = avtest::makePlayer(avtest::server().streamUrl("prompt"));
  auto recorder = std::make_shared<PlayerRecorder>();
  viewer->setDelegate(recorder);
  viewer->play();
  ASSERT_TRUE(supporttest::waitUntil([&] { return viewer->isPlaying(); }, supporttest::kMediaLimit));
  viewer->setDelegate({});
  viewer.reset();
  host.session->destroy();
  std::size_t seen = recorder->statuses.size();
  std::size_t sessionSeen = host.recorder->states.size();
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(recorder->statuses.size(), seen);
  EXPECT_EQ(host.recorder->states.size(), sessionSeen);
}

namespace {

// How many colours the view shows when drawn.
std::size_t coloursShown(uikit::UIView& view) {
  const auto image = uikit::renderToImage(view, 1);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < image->pixelHeight(); y += 4) {
    for (int x = 0; x < image->pixelWidth(); x += 4) colours.insert(image->pixelAt(x, y));
  }
  return colours.size();
}

}  // namespace

TEST(StreamingSessionTest, PreviewShowsTheCapturedPicturesMirroredAsAskedUntilTheSessionStops) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  auto session = avtest::makeSession(avtest::server().port(), "preview", avtest::videoConfiguration(400000));
  auto recorder = std::make_shared<SessionRecorder>();
  session->setDelegate(recorder);
  const auto preview = std::dynamic_pointer_cast<uikit::UIImageView>(session->previewView());
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(session->previewView(), preview);
  EXPECT_EQ(preview->image(), nullptr);
  EXPECT_EQ(coloursShown(*preview), 1u);

  session->startWithCompleted(nullptr);
  // The preview shows the pictures being published: stamped with their
  // capture slot, one after another.
  std::optional<std::uint32_t> first;
  ASSERT_TRUE(supporttest::waitUntil(
      [&] {
        first = preview->image() ? av::FrameStamp::read(*preview->image()) : std::nullopt;
        return first.has_value();
      },
      supporttest::kMediaLimit));
  ASSERT_TRUE(supporttest::waitUntil(
      [&] {
        const auto now = av::FrameStamp::read(*preview->image());
        return now && *now > *first + 3;
      },
      supporttest::kMediaLimit));
  EXPECT_TRUE(recorder->hasState(av::StreamState::Connected));
  EXPECT_EQ(preview->image()->pixelWidth(), av::kCameraWidth);
  EXPECT_EQ(preview->image()->imageOrientation(), uikit::UIImageOrientation::Up);
  EXPECT_GT(coloursShown(*preview), 8u);
  EXPECT_TRUE(uikit::renderToPNG(*preview, ::testing::TempDir() + "streaming_preview.png", 1));

  // The front camera's preview is mirrored, as the capture configuration
  // asks; the rear camera's is not.
  const auto orientationBecomes = [&](uikit::UIImageOrientation orientation) {
    return supporttest::waitUntil(
        [&] { return preview->image() && preview->image()->imageOrientation() == orientation; },
        supporttest::kMediaLimit);
  };
  session->toggleCamera();
  EXPECT_TRUE(orientationBecomes(uikit::UIImageOrientation::UpMirrored));
  session->toggleCamera();
  EXPECT_TRUE(orientationBecomes(uikit::UIImageOrientation::Up));

  session->stop();
  ASSERT_TRUE(supporttest::waitUntil([&] { return recorder->hasState(av::StreamState::Disconnected); },
                                     supporttest::kMediaLimit));
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(preview->image(), nullptr);
  EXPECT_EQ(coloursShown(*preview), 1u);
  session->destroy();
}

// Regression: a session stamped every picture with its frame number, so
// everyone watching saw the stamp. Only a session asked to stamps them.
TEST(StreamingSessionTest, APublishedPictureCarriesNoStampUnlessTheSessionIsAskedForIt) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  auto session = av::makeRtmpStreamingSession(
      {}, av::AudioCaptureConfiguration::defaultConfiguration(), avtest::videoConfiguration(400000),
      av::AudioStreamingConfiguration::defaultConfiguration(),
      av::LiveStream::streamWithJSON(avtest::streamJSON("127.0.0.1:" + std::to_string(avtest::server().port()), "plain")),
      av::VideoOrientation::Portrait);
  const auto preview = std::dynamic_pointer_cast<uikit::UIImageView>(session->previewView());
  ASSERT_NE(preview, nullptr);
  session->startWithCompleted(nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return preview->image() != nullptr; }, supporttest::kMediaLimit));
  const auto shown = preview->image();
  EXPECT_EQ(av::FrameStamp::read(*shown), std::nullopt);
  EXPECT_GT(coloursShown(*preview), 8u);
  session->destroy();
}

TEST(StreamingSessionTest, BitRateChangesWithoutReconnecting) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  Published host = publish("bitrate", 750000);
  ASSERT_TRUE(supporttest::waitUntil([&] { return host.recorder->statuses.size() >= 3; }, supporttest::kMediaLimit));
  double high = host.recorder->statuses.back().totalBitrate;
  auto low = avtest::videoConfiguration(50000);
  host.session->reloadVideoConfiguration(low, {});
  EXPECT_EQ(host.session->videoStreamingConfiguration(), low);
  std::size_t after = host.recorder->statuses.size() + 3;
  ASSERT_TRUE(
      supporttest::waitUntil([&] { return host.recorder->statuses.size() >= after; }, supporttest::kMediaLimit));
  double lowered = host.recorder->statuses.back().totalBitrate;
  EXPECT_LT(lowered, high / 2) << "from " << high << " bit/s";
  EXPECT_THAT(host.recorder->states, ElementsAre(1, 2));
  host.session->destroy();
}

TEST(StreamingSessionTest, CutLinkReportsOneDisconnection) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  peers::ThrottleProxy proxy(avtest::server().port());
  ASSERT_TRUE(proxy.start());
  Published host = publish("cut", 400000, proxy.port());
  ASSERT_TRUE(supporttest::waitUntil([&] { return host.recorder->hasState(av::StreamState::Connected); },
                                     supporttest::kMediaLimit));
  proxy.cut();
  ASSERT_TRUE(supporttest::waitUntil([&] { return !host.recorder->disconnections.empty(); }, supporttest::kMediaLimit));
  EXPECT_THAT(host.recorder->disconnections, ElementsAre(av::StreamingSession::kErrorConnectionLost));
  EXPECT_EQ(host.session->streamState(), av::StreamState::Error);
  EXPECT_FALSE(host.session->isRunning());
  // A stop after the failure reports nothing more.
  host.session->stop();
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_THAT(host.recorder->states, ElementsAre(1, 2, 6));
  host.session->destroy();
}

// Timestamps (ms) of the next `count` key frames a viewer of `url` receives.
std::vector<std::uint32_t> keyFrameTimes(const std::string& url, std::size_t count) {
  av::RtmpLink link;
  std::vector<std::uint32_t> times;
  if (link.open(url, av::RtmpLink::Mode::Play, supporttest::inSeconds(supporttest::kMediaLimit)) !=
      av::RtmpLink::Result::Ok)
    return times;
  av::RtmpLink::Packet packet;
  while (times.size() < count &&
         link.read(packet, supporttest::inSeconds(supporttest::kMediaLimit)) == av::RtmpLink::Result::Ok) {
    if (packet.type != av::RtmpLink::kVideo) continue;
    auto tag = av::flv::readVideo(packet.body);
    if (tag && tag->isKeyFrame && !tag->isSequenceHeader) times.push_back(packet.timestamp);
  }
  return times;
}

TEST(StreamingSessionTest, KeyFramesComeOnceEachByTimeWithinTheRoomsWaitEvenAtTheFullFrameInterval) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  // The product's interval: 90 frames, 3 s at 30 frames a second, would
  // leave a viewer who joins just after a key frame nothing to show for 3 s.
  // Each key frame the camera forces by time comes out once: the encoder
  // hands a frame back a call late, which must not make the next picture a
  // key frame too.
  auto session = avtest::makeSession(avtest::server().port(), "keys", avtest::videoConfiguration(400000), 90);
  auto recorder = std::make_shared<SessionRecorder>();
  session->setDelegate(recorder);
  session->startWithCompleted(nullptr);
  ASSERT_TRUE(
      supporttest::waitUntil([&] { return recorder->hasState(av::StreamState::Connected); }, supporttest::kMediaLimit));
  auto times = keyFrameTimes(avtest::server().streamUrl("keys"), 4);
  ASSERT_EQ(times.size(), 4u);
  // Camera slots a busy machine skips may push one a frame or two later.
  for (std::size_t i = 1; i < times.size(); ++i) {
    EXPECT_LT(times[i] - times[i - 1], 3000u) << testing::PrintToString(times);
    EXPECT_GT(times[i] - times[i - 1], 2000u) << testing::PrintToString(times);
  }
  session->destroy();
}

// A receiver whose onward link trickles (a proxy on the path) takes what is
// sent into its own queue and buffer and acknowledges it, so little waits
// in the publisher's socket; once its window has closed past half, what it
// holds counts as not yet passed on.
// The library closes its socket itself when the server answers that a stream
// is not found, and the system hands the number to the next socket opened;
// an abort of the link that came afterwards (a viewer leaving) reaches only
// its own connection, never that next socket (a host's publishing link).
TEST(RtmpLinkTest, AnAbortAfterTheLibraryClosedItsSocketReachesNoOtherSocket) {
  av::RtmpLink viewer;
  ASSERT_EQ(viewer.open(avtest::server().streamUrl("nobody"), av::RtmpLink::Mode::Play,
                        supporttest::inSeconds(supporttest::kMediaLimit)),
            av::RtmpLink::Result::StreamNotFound);
  int next[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, next), 0);
  viewer.abort();
  const char byte = 'x';
  EXPECT_EQ(::send(next[0], &byte, 1, MSG_NOSIGNAL), 1);
  char received = 0;
  EXPECT_EQ(::recv(next[1], &received, 1, MSG_DONTWAIT), 1);
  ::close(next[0]);
  ::close(next[1]);
}

TEST(RtmpLinkTest, WhatAFullReceiverHoldsIsNotPassedOn) {
  constexpr std::size_t kPacketBytes = 4000;
  constexpr int kPackets = 28;  // more than the proxy's queue, within its buffers
  constexpr std::size_t kTrickleBytesPerSecond = 20000;
  peers::ThrottleProxy proxy(avtest::server().port());
  ASSERT_TRUE(proxy.start());
  av::RtmpLink link;
  ASSERT_EQ(link.open("rtmp://127.0.0.1:" + std::to_string(proxy.port()) + "/live/held", av::RtmpLink::Mode::Publish,
                      supporttest::inSeconds(supporttest::kMediaLimit)),
            av::RtmpLink::Result::Ok);
  proxy.setBytesPerSecond(kTrickleBytesPerSecond);
  std::vector<std::uint8_t> body(kPacketBytes, 0);
  body[0] = 0x27;  // an H.264 inter frame
  body[1] = 0x01;
  // The link's counts are read after each packet, as a publisher does.
  for (int packet = 0; packet < kPackets; ++packet) {
    ASSERT_TRUE(link.send(av::RtmpLink::kVideo, static_cast<std::uint32_t>(packet * 33), body.data(), body.size()));
    link.passedOnBytes();
  }
  // Once the proxy's queue is full it reads only as its link passes bytes
  // on, and each read's acknowledgement tells how little room its socket
  // has left: within a few of them the window shows closed past half. Much
  // of what was sent then lies in the proxy's socket (the kernel's
  // accounting of a window is coarse: a quarter of the buffer is the least
  // it shows).
  constexpr std::size_t kLeastHeld = peers::ThrottleProxy::kSocketBufferBytes / 4;
  constexpr int kReads = 8;
  std::uint64_t read = peers::ThrottleProxy::kQueueLimitBytes;
  std::size_t held = 0;
  for (int reads = 0; reads < kReads && held < kLeastHeld; ++reads) {
    ASSERT_TRUE(proxy.waitUntilReadFromClients(read, supporttest::inSeconds(supporttest::kMediaLimit)));
    read += peers::ThrottleProxy::kChunkBytes;
    held = link.heldByReceiverBytes();
  }
  EXPECT_GE(held, kLeastHeld);
  EXPECT_LE(link.passedOnBytes() + kLeastHeld, link.bytesSent());
  link.abort();
}

TEST(StreamingSessionTest, SlowLinkSendsFewerFrames) {
  const supporttest::TestEnvironment environment(supporttest::TestEnvironment::Time::Real);
  peers::ThrottleProxy proxy(avtest::server().port());
  ASSERT_TRUE(proxy.start());
  Published host = publish("slow", 400000, proxy.port());
  // A report is a half-second sample: one that a busy machine kept the
  // camera from filling is followed by a full one.
  const auto fullRate = [&] {
    return !host.recorder->statuses.empty() && host.recorder->statuses.back().videoFPS > 20;
  };
  ASSERT_TRUE(supporttest::waitUntil(fullRate, supporttest::kMediaLimit));
  proxy.setBytesPerSecond(4000);
  ASSERT_TRUE(
      supporttest::waitUntil([&] { return host.recorder->statuses.back().videoFPS < 6; }, supporttest::kMediaLimit));
  proxy.setBytesPerSecond(0);
  ASSERT_TRUE(supporttest::waitUntil(fullRate, supporttest::kMediaLimit));
  EXPECT_TRUE(host.recorder->disconnections.empty());
  host.session->destroy();
}

}  // namespace
