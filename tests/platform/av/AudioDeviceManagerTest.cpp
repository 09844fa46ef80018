/*
 * Drives the shared audio player with real AMR clips on a test clock that moves only when told to.
 * Each test starts a clip with a callback that collects reports, advances the clock or drains
 * pending work, then checks what arrived. An empty report means the clip reached its end; a stop
 * or an unusable file gives a non-empty one.
 */
#include "platform/av/AudioDeviceManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "tests/support/TestEnvironment.h"
#include "tests/platform/av/AmrFile.h"

namespace av {
namespace {

class AudioDeviceManagerTest : public ::testing::Test {
 protected:
  static AudioDeviceManager& manager() { return AudioDeviceManager::sharedInstance(); }
  // Each frame holds 160 samples at 8000 Hz, or 20 ms, so 50 frames last one second.
  std::string clip(const std::string& name, int frames) {
    std::string path = environment_.home() + "/" + name;
    amrtest::writeToneFile(path, frames);
    return path;
  }

  supporttest::TestEnvironment environment_;
};

TEST_F(AudioDeviceManagerTest, ClipPlaysForItsDurationOnTheClock) {
  const std::string path = clip("one.amr", 50);  // one second
  std::vector<std::string> reports;
  manager().asyncPlayingWithPath(path, [&](const std::string& error) { reports.push_back(error); });
  EXPECT_TRUE(manager().isPlaying());
  // The whole clip is already counted here, before the clock has moved.
  EXPECT_EQ(manager().samplesPlayed(), 50 * AudioDeviceManager::kAmrSamplesPerFrame);
  environment_.advance(0.99);
  EXPECT_TRUE(manager().isPlaying());
  EXPECT_TRUE(reports.empty());
  environment_.advance(0.02);
  EXPECT_FALSE(manager().isPlaying());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], "");
  // Running well past the end shows that the finished clip doesn't report again.
  environment_.advance(5);
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(AudioDeviceManagerTest, StoppingOrStartingAnotherClipReportsTheStoppedOneOnce) {
  const std::string a = clip("a.amr", 50), b = clip("b.amr", 25);
  std::vector<std::string> aReports, bReports;
  manager().asyncPlayingWithPath(a, [&](const std::string& error) { aReports.push_back(error); });
  environment_.advance(0.2);
  manager().asyncPlayingWithPath(b, [&](const std::string& error) { bReports.push_back(error); });
  // Drains pending work first, so the check holds even if the stop is reported after the call
  // returns.
  environment_.runUntilIdle();
  ASSERT_EQ(aReports.size(), 1u);
  EXPECT_EQ(aReports[0], AudioDeviceManager::kStoppedError);
  environment_.advance(0.6);  // past a's own end: it does not report again
  EXPECT_EQ(aReports.size(), 1u);
  ASSERT_EQ(bReports.size(), 1u);
  EXPECT_EQ(bReports[0], "");

  manager().asyncPlayingWithPath(a, [&](const std::string& error) { aReports.push_back(error); });
  manager().stopPlaying();
  EXPECT_FALSE(manager().isPlaying());
  // Two seconds outlast the one-second clip, so a leftover end-of-clip report would show up as a
  // third entry.
  environment_.advance(2);
  ASSERT_EQ(aReports.size(), 2u);
  EXPECT_EQ(aReports[1], AudioDeviceManager::kStoppedError);
}

TEST_F(AudioDeviceManagerTest, FilesThatAreNotAmrReportAnErrorWithoutPlaying) {
  const std::string notAmr = environment_.home() + "/text.amr";
  std::ofstream(notAmr) << "hello";
  std::string truncated = clip("cut.amr", 3);
  {
    std::ifstream in(truncated, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes are read in full before the file is truncated. Losing five leaves the header and
    // two whole frames, with the third cut short.
    std::ofstream(truncated, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 5);
  }
  for (const std::string& path : {notAmr, truncated, environment_.home() + "/missing.amr"}) {
    std::vector<std::string> reports;
    manager().asyncPlayingWithPath(path, [&](const std::string& error) { reports.push_back(error); });
    EXPECT_FALSE(manager().isPlaying()) << path;
    environment_.runUntilIdle();
    ASSERT_EQ(reports.size(), 1u) << path;
    EXPECT_FALSE(reports[0].empty()) << path;
  }
  // The manager is shared between tests, so zero also requires that clips from earlier tests are
  // not counted here.
  EXPECT_EQ(manager().clipsPlayed(), 0);
}

TEST_F(AudioDeviceManagerTest, ProximitySensorSwitch) {
  manager().enableProximitySensor();
  EXPECT_TRUE(manager().isProximitySensorEnabled());
  manager().disableProximitySensor();
  EXPECT_FALSE(manager().isProximitySensorEnabled());
}

}  // namespace
}  // namespace av
