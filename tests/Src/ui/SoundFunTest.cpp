#include "Src/ui/SoundFun.h"

#include <gtest/gtest.h>

#include "platform/av/AVAudioSession.h"

namespace {

TEST(SoundFunTest, SoundStaysAudibleWithTheSilentSwitchOnAndTheSessionIsNotActivated) {
  auto& session = av::AVAudioSession::sharedInstance();
  session.reset();
  session.setSilentSwitchOn(true);
  ASSERT_TRUE(session.isOutputSilenced());
  SoundFun::handleAlwaysSoundIgnoreMuteSwitch();
  EXPECT_EQ(session.category(), av::AVAudioSessionCategory::Playback);
  EXPECT_FALSE(session.isOutputSilenced());
  EXPECT_FALSE(session.isActive());
  session.reset();
}

}  // namespace
