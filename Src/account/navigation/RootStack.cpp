/*
 * Puts screens and short messages on the app's root navigation stack. pushInterfaceFile hands the
 * screen it makes to push, and toast hands the root view to toastOver, so all messages share one
 * location.
 */
#include "Src/account/navigation/RootStack.h"

#include "Src/core/AppDelegate.h"
#include "Src/core/DestinationScreens.h"
#include "Src/ui/PopManager.h"

namespace travel::rootstack {

bool push(const uikit::UIViewControllerPtr& screen) {
  const auto nav = AppDelegate::currentRootNav();
  if (!nav || !screen) return false;
  nav->pushViewController(screen, true);
  return true;
}

uikit::UIViewControllerPtr pushInterfaceFile(const std::string& interfaceFile) {
  auto screen = travel::destination::instantiateDestination(interfaceFile);
  // push also refuses a null screen, so no check is needed here. The result is null too when the
  // screen was made but there is no stack.
  return push(screen) ? screen : nullptr;
}

void toast(const std::string& message) { toastOver(AppDelegate::currentRootNavView(), message); }

void toastOver(const uikit::UIViewPtr& view, const std::string& message) {
  PopManager::sharedInstance().showMessage(message, kToastLocation, view);
}

}  // namespace travel::rootstack
