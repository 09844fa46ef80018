#pragma once
// ScreenTopBar: the top bar of an account screen built on the base screen:
// a back button on the left and the screen's title in the middle, drawn
// into the base screen's own bar (drawNavTopContentView).
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "Src/ui/BaseViewController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"

struct ScreenTopBar {
  static constexpr double kBackButtonWidth = 50;
  static constexpr double kTitleFontSize = 17;

  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UIButton> backBtn;
  std::shared_ptr<uikit::UILabel> titleLabel;

  // Draws the bar on `screen` with `title`; the back button runs `goBack`.
  static ScreenTopBar draw(BaseViewController& screen, const std::string& title, std::function<void()> goBack);
};

// The y below the bar, where a screen's content starts.
inline constexpr double kScreenContentTop = BaseViewController::kNavTopHeight;
