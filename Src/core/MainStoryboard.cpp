/*
 * Registers, once per process, a factory for the storyboard's home screen; each call of the
 * factory makes a new HomeScreen.
 */
#include "Src/core/MainStoryboard.h"

#include <mutex>

#include "Src/core/HomeScreen.h"
#include "platform/uikit/UIStoryboard.h"

void MainStoryboard::registerScreens() {
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UIStoryboard::registerViewController(kName, kHomeIdentifier,
                                                [] { return std::make_shared<HomeScreen>(); });
  });
}
