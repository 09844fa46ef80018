#include "platform/uikit/UIScreen.h"

namespace uikit {

UIScreen& UIScreen::mainScreen() {
  static UIScreen screen;
  return screen;
}

void UIScreen::reset() {
  bounds_ = {{0, 0}, {kDefaultWidth, kDefaultHeight}};
  scale_ = kDefaultScale;
}

}  // namespace uikit
