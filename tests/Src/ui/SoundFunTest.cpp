/*
 * Checks that one call makes sound audible despite the silent switch by changing the session's
 * category, without activating the session.
 */
#include "Src/ui/SoundFun.h"

#include <gtest/gtest.h>

#include "platform/av/AVAudioSession.h"
#include "tests/support/TestEnvironment.h"

namespace {

TEST(SoundFunTest, SoundStaysAudibleWithTheSilentSwitchOnAndTheSessionIsNotActivated) {
  supporttest::TestEnvironment environment;
  auto& session = av::AVAudioSession::sharedInstance();
  session.setSilentSwitchOn(true);
  // Shows that the switch really silences output before the call.
  ASSERT_TRUE(session.isOutputSilenced());
  SoundFun::handleAlwaysSoundIgnoreMuteSwitch();
  EXPECT_EQ(session.category(), av::AVAudioSessionCategory::Playback);
  EXPECT_FALSE(session.isOutputSilenced());
  EXPECT_FALSE(session.isActive());
}

}  // namespace
