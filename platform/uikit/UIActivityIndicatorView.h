#pragma once
// The spinning activity indicator. Its size follows its style: 37 points
// square for the large white style, 20 for the others.
//
// Thread safety: main thread only.

#include "platform/uikit/UIView.h"

namespace uikit {

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class UIActivityIndicatorView : public UIView {
 public:
  static constexpr double kLargeSide = 37;
  static constexpr double kSmallSide = 20;

  explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style);

  UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);

 private:
  UIActivityIndicatorViewStyle style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
};

}  // namespace uikit
