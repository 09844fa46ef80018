#pragma once
// Shared measures and bars of the picker's screens.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

namespace travel::PickerScreenLayout {

constexpr double kTopBarHeight = 64;
constexpr double kStatusBarHeight = 20;
constexpr double kBottomBarHeight = 44;
constexpr double kBarButtonWidth = 60;
constexpr double kShadowHeight = 0.5;

// A white top bar across `width` with a bottom shadow line and a centred
// title label (returned through `title`).
uikit::UIViewPtr makeTopBar(double width, std::shared_ptr<uikit::UILabel>& title);
// A plain text button.
std::shared_ptr<uikit::UIButton> makeTextButton(const std::string& text, const uikit::CGRect& frame);

}  // namespace travel::PickerScreenLayout
