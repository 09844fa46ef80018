// The sound player decodes real files with FFmpeg and plays them on the
// virtual clock into the null sink; the audio session decides whether the
// silent switch keeps them quiet.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/av/AVAudioPlayer.h"
#include "platform/av/AVAudioSession.h"
#include "platform/av/NullAudioSink.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/TestEnvironment.h"
#include "tests/platform/av/WavFile.h"

namespace av {
namespace {

// Each test writes a file into the home directory of the fixture's environment, builds a player
// from it, moves time with env_.advance, then compares the player's state and the shared sink's
// frame counts with values worked out from kRate. The sink and the session are shared objects: the
// first two tests compare absolute counts and so need the sink to start at zero, while the
// category test compares differences.
constexpr int kRate = 8000;

class SoundPlayerTest : public ::testing::Test {
 protected:
  // A mono WAV file of `frames` samples at kRate.
  std::string writeWav(const std::string& name, int frames) {
    const std::string path = env_.home() + "/" + name;
    avtest::writeWav(path, kRate, 1, frames);
    return path;
  }
  std::string writeFile(const std::string& name, const foundation::Data& bytes) {
    const std::string path = env_.home() + "/" + name;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; after a failed
    // write the path is still returned.
    EXPECT_TRUE(foundation::FileManager::writeAtomically(path, bytes));
    return path;
  }
  supporttest::TestEnvironment env_;
};

class FinishRecorder : public AVAudioPlayerDelegate {
 public:
  void audioPlayerDidFinishPlaying(AVAudioPlayer&, bool successfully) override { finished.push_back(successfully); }
  // Keeps every outcome in order, so a repeated callback fails the comparison with a single true.
  std::vector<bool> finished;
};

TEST_F(SoundPlayerTest, DecodesTheWholeFileAndPlaysItsDurationOnTheClock) {
  auto player = AVAudioPlayer::playerWithContentsOfFile(writeWav("beep.wav", kRate * 3 / 2));
  ASSERT_TRUE(player);
  EXPECT_EQ(player->sound().frames, kRate * 3 / 2);
  EXPECT_DOUBLE_EQ(player->duration(), 1.5);
  auto recorder = std::make_shared<FinishRecorder>();
  player->delegate = recorder;
  ASSERT_TRUE(player->prepareToPlay());
  ASSERT_TRUE(player->play());
  // The clip is 12000 frames at 8000 Hz, or 1.5 s; stepping to 1.4 s and then 0.1 s more brackets
  // its end.
  env_.advance(1.4);
  EXPECT_TRUE(player->isPlaying());
  env_.advance(0.1);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(recorder->finished, std::vector<bool>{true});
  EXPECT_EQ(NullAudioSink::shared().framesHeard(), kRate * 3 / 2);
}

TEST_F(SoundPlayerTest, StopHandsOverOnlyWhatPlayedAndLoopsRepeat) {
  auto player = AVAudioPlayer::playerWithContentsOfFile(writeWav("beep.wav", kRate));
  ASSERT_TRUE(player);
  player->play();
  env_.advance(0.25);
  player->stop();
  EXPECT_EQ(NullAudioSink::shared().framesHeard(), kRate / 4);
  // Longer than the 0.75 s left unplayed, so a player that had not really stopped would add frames
  // here.
  env_.advance(5);
  EXPECT_EQ(NullAudioSink::shared().framesHeard(), kRate / 4);

  // One loop means two passes, 16000 frames in 2 s. With the 2000 heard earlier the total is
  // 18000, which holds only if play starts again from the beginning.
  player->numberOfLoops = 1;
  player->play();
  env_.advance(2);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(NullAudioSink::shared().framesHeard(), kRate / 4 + 2 * kRate);
}

TEST_F(SoundPlayerTest, TheSilentSwitchQuietsOnlyTheCategoriesThatFollowIt) {
  AVAudioSession& session = AVAudioSession::sharedInstance();
  NullAudioSink& sink = NullAudioSink::shared();
  session.setSilentSwitchOn(true);
  const std::string path = writeWav("beep.wav", kRate / 2);
  struct Case {
    AVAudioSessionCategory category;
    bool heard;
  };
  for (const Case& c : {Case{AVAudioSessionCategory::Ambient, false}, Case{AVAudioSessionCategory::SoloAmbient, false},
                        Case{AVAudioSessionCategory::Playback, true},
                        Case{AVAudioSessionCategory::PlayAndRecord, true}}) {
    // The sink's counts accumulate across the cases, so each case measures from its own starting
    // point.
    const std::int64_t heardBefore = sink.framesHeard();
    const std::int64_t silencedBefore = sink.framesSilenced();
    session.setCategory(c.category);
    auto player = AVAudioPlayer::playerWithContentsOfFile(path);
    ASSERT_TRUE(player);
    player->play();
    // Outlasts the 0.5 s clip, so all 4000 frames land in one count or the other.
    env_.advance(1);
    EXPECT_EQ(sink.framesHeard() - heardBefore, c.heard ? kRate / 2 : 0) << int(c.category);
    EXPECT_EQ(sink.framesSilenced() - silencedBefore, c.heard ? 0 : kRate / 2) << int(c.category);
  }
}

TEST_F(SoundPlayerTest, MissingOrGarbageFilesGiveNoPlayer) {
  std::string error;
  EXPECT_FALSE(AVAudioPlayer::playerWithContentsOfFile(env_.home() + "/none.mp3", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(AVAudioPlayer::playerWithContentsOfFile(writeFile("bad.mp3", foundation::Data(300, 0x5A))));
}

}  // namespace
}  // namespace av
