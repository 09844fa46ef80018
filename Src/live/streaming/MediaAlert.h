#pragma once
// The two-button question the media wrappers ask when the phone moves to a
// cellular network: a title, a cancel button (index 0) and one other button
// (index 1). The presenter shows it over the screen of the view it is asked
// about (the wrapper's own video view) and reports the tapped index once.
// Wrappers take the presenter as a parameter so a screen (or a test) can
// answer it; the default lays a MediaAlertView over that screen's view, so
// it goes with the screen by whatever route the screen leaves.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

using MediaAlertPresenter =
    std::function<void(const uikit::UIViewPtr& over, const std::string& title, const std::string& cancelTitle,
                       const std::string& otherTitle, std::function<void(int index)> tapped)>;

// A dimmed full-window view with a box holding the title and two buttons;
// a tap removes it and reports the button's index.
class MediaAlertView : public uikit::UIView {
 public:
  static constexpr double kBoxWidth = 270;
  static constexpr double kPadding = 16;
  static constexpr double kTitleFontSize = 17;
  static constexpr double kButtonHeight = 44;
  static constexpr double kDimmingAlpha = 0.4;

  // Shows the alert over the view of the screen `over` lies in; nothing
  // when `over` is in no screen on screen.
  static void present(const uikit::UIViewPtr& over, const std::string& title, const std::string& cancelTitle, const std::string& otherTitle,
                      std::function<void(int index)> tapped);

  explicit MediaAlertView(const uikit::CGRect& frame);
  const std::shared_ptr<uikit::UILabel>& titleLabel() const { return titleLabel_; }
  // Index 0 cancel, 1 the other button.
  const std::shared_ptr<uikit::UIButton>& button(int index) const { return buttons_[index == 0 ? 0 : 1]; }

 private:
  std::shared_ptr<uikit::UIView> box_ = std::make_shared<uikit::UIView>();
  std::shared_ptr<uikit::UILabel> titleLabel_ = std::make_shared<uikit::UILabel>();
  std::shared_ptr<uikit::UIButton> buttons_[2] = {std::make_shared<uikit::UIButton>(),
                                                  std::make_shared<uikit::UIButton>()};
};
