/*
 * Passes the message to the shared PopManager, looking up the root navigation view anew on each
 * call.
 */
#include "Src/media/RootNavToast.h"

#include "Src/core/AppDelegate.h"
#include "Src/ui/PopManager.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"

namespace travel::RootNavToast {

void show(const std::string& message) {
  PopManager::sharedInstance().showMessage(message, kLocation, AppDelegate::currentRootNavView());
}

}  // namespace travel::RootNavToast
