/*
 * Keeps the one screen object in a function-local static and hands SingleInstances a callback that
 * restores its default size and scale.
 */
#include "platform/uikit/UIScreen.h"

#include "platform/foundation/SingleInstances.h"

namespace uikit {

UIScreen& UIScreen::mainScreen() {
  static UIScreen screen;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Toolkit, [] { screen.reset(); });
  return screen;
}

void UIScreen::reset() {
  bounds_ = {{0, 0}, {kDefaultWidth, kDefaultHeight}};
  scale_ = kDefaultScale;
}

}  // namespace uikit
