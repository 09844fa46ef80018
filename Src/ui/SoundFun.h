#pragma once
// SoundFun: the app's one audio-session setting.
//
// Thread safety: any thread (the audio session locks itself).

class SoundFun {
 public:
  // Sets the shared audio session's category to playback, so the app's
  // sound stays audible with the phone's silent switch on. A failure is
  // ignored; the session is not activated here.
  static void handleAlwaysSoundIgnoreMuteSwitch();
};
