#pragma once
// A modal alert with a title, a message and one or more buttons side by
// side, laid over the whole of its superview by a dimming layer that takes
// every touch. Tapping a button removes the alert, then runs the action.
// The server API client shows it when the server asks for a newer app
// version; the messaging session for its notices.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

class UpgradeAlertView : public uikit::UIView {
 public:
  static constexpr double kBoxWidth = 270;
  static constexpr double kPadding = 16;
  static constexpr double kTitleFontSize = 17;
  static constexpr double kMessageFontSize = 13;
  static constexpr double kButtonHeight = 44;
  static constexpr double kCornerRadius = 12;
  static constexpr double kDimmingAlpha = 0.4;

  // Adds an alert over `superview` and answers it; nothing without a superview.
  static std::shared_ptr<UpgradeAlertView> showInView(const uikit::UIViewPtr& superview, const std::string& title,
                                                      const std::string& message, const std::string& buttonTitle,
                                                      std::function<void()> action);
  // The same with several buttons; the action gets the tapped button's
  // index in `buttonTitles`.
  static std::shared_ptr<UpgradeAlertView> showInView(const uikit::UIViewPtr& superview, const std::string& title,
                                                      const std::string& message,
                                                      const std::vector<std::string>& buttonTitles,
                                                      std::function<void(size_t index)> action);

  explicit UpgradeAlertView(const uikit::CGRect& frame);

  const std::shared_ptr<uikit::UILabel>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<uikit::UILabel>& messageLabel() const { return messageLabel_; }
  // The first button (null before the alert is shown), and all of them in
  // order.
  std::shared_ptr<uikit::UIButton> button() const { return buttons_.empty() ? nullptr : buttons_.front(); }
  const std::vector<std::shared_ptr<uikit::UIButton>>& buttons() const { return buttons_; }

 private:
  void layoutBox(const std::string& title, const std::string& message, const std::vector<std::string>& buttonTitles);

  std::shared_ptr<uikit::UIView> box_ = std::make_shared<uikit::UIView>();
  std::shared_ptr<uikit::UILabel> titleLabel_ = std::make_shared<uikit::UILabel>();
  std::shared_ptr<uikit::UILabel> messageLabel_ = std::make_shared<uikit::UILabel>();
  std::vector<std::shared_ptr<uikit::UIButton>> buttons_;
};
