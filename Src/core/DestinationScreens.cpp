#include "Src/core/DestinationScreens.h"

#include "Src/ui/Common.h"

namespace destination {

void registerDestination(const std::string& interfaceFile, uikit::UIStoryboard::Factory factory) {
  uikit::UIStoryboard::registerViewController(interfaceFile, interfaceFile, std::move(factory));
}

uikit::UIViewControllerPtr instantiateDestination(const std::string& interfaceFile) {
  return Common::getVCWithSotryBoardName(interfaceFile, interfaceFile);
}

}  // namespace destination
