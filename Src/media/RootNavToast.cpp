#include "Src/media/RootNavToast.h"

#include "Src/core/AppDelegate.h"
#include "Src/ui/PopManager.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"

namespace travel::RootNavToast {

void show(const std::string& message) {
  const auto delegate = std::dynamic_pointer_cast<AppDelegate>(uikit::UIApplication::sharedApplication().delegate());
  PopManager::sharedInstance().showMessage(message, kLocation,
                                           delegate && delegate->rootNav ? delegate->rootNav->view() : nullptr);
}

}  // namespace travel::RootNavToast
