#pragma once
// The app's storyboard "Main": the named screens the app builds through
// Common::getVCWithSotryBoardName.
//
// Thread safety: main thread only.

class MainStoryboard {
 public:
  static constexpr const char* kName = "Main";
  static constexpr const char* kHomeIdentifier = "Home";

  // Registers the storyboard's screens; later calls do nothing.
  static void registerScreens();
};
