#include "Src/app/PlaceholderScreen.h"

#include "Src/core/DestinationScreens.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

void PlaceholderScreen::loadView() {
  auto view = std::make_shared<uikit::UIView>(uikit::UIScreen::mainScreen().bounds());
  view->setBackgroundColor(uikit::UIColor::colorWithWhite(0.12, 1));
  auto label = std::make_shared<uikit::UILabel>(view->bounds());
  label->setText(interfaceFile_);
  label->setTextColor(uikit::UIColor::grayColor());
  label->setTextAlignment(uikit::NSTextAlignment::Center);
  view->addSubview(label);
  setView(view);
}

uikit::UIViewControllerPtr PlaceholderScreen::instantiate(const std::string& interfaceFile) {
  // A null answer falls through to the placeholder, so the caller gets a controller either way.
  if (auto screen = travel::destination::instantiateDestination(interfaceFile)) return screen;
  return std::make_shared<PlaceholderScreen>(interfaceFile);
}
