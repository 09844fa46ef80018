#pragma once
// The spinning activity indicator. Its size follows its style: 37 points
// square for the large white style, 20 for the others. It draws twelve
// spokes, white or grey by its style, fading behind the brightest one, which
// goes round once a second on the clock while it animates.
//
// Thread safety: main thread only.

#include "platform/uikit/UIView.h"

namespace uikit {

enum class UIActivityIndicatorViewStyle { WhiteLarge = 0, White = 1, Gray = 2 };

class UIActivityIndicatorView : public UIView {
 public:
  static constexpr double kLargeSide = 37;
  static constexpr double kSmallSide = 20;
  static constexpr int kSpokes = 12;
  static constexpr double kTurnsPerSecond = 1;

  explicit UIActivityIndicatorView(UIActivityIndicatorViewStyle style);

  UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  // The spoke drawn brightest now (0 at the top, clockwise).
  int leadingSpoke() const;

  void drawRect(const CGRect& rect) override;

 private:
  UIActivityIndicatorViewStyle style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  double startedAt_ = 0;  // clock time of the last startAnimating
};

}  // namespace uikit
