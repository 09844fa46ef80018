/*
 * Changes the shared audio session and keeps no state itself.
 */
#include "Src/ui/SoundFun.h"

#include "platform/av/AVAudioSession.h"

void SoundFun::handleAlwaysSoundIgnoreMuteSwitch() {
  av::AVAudioSession::sharedInstance().setCategory(av::AVAudioSessionCategory::Playback);
}
