#pragma once
// The app's one toast: a short white text in a dark rounded box that pops in
// (spring from scale 0.7), stays 2 s (one line) or 3 s (taller texts) and
// fades out over 0.5 s. A new text while one is on display replaces it in
// place and restarts the display time; a new text during the fade-out brings
// the box back with a fresh pop-in and is not removed by the ending fade.
// It never takes a touch: a tap on it reaches the view beneath.
//
// Thread safety: main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "Src/ui/Ticker.h"
#include "platform/foundation/Timer.h"
#include "platform/uikit/UILabel.h"

class PopNewView : public uikit::UIView {
 public:
  static constexpr double kFontSize = 14;
  static constexpr double kMeasureSideMargin = 40;   // measuring box: screen width - 40 ...
  static constexpr double kMeasureHeight = 40;       // ... by 40
  static constexpr double kHorizontalPadding = 20;
  static constexpr double kVerticalPadding = 10;
  static constexpr double kCornerRadius = 5;
  static constexpr double kBackgroundAlpha = 0.8;
  static constexpr double kEdgeDistance = 80;        // from the top (2) or bottom (3)
  static constexpr double kPopInScale = 0.7;
  static constexpr double kPopInDuration = 0.5;
  static constexpr double kPopInDamping = 0.3;
  static constexpr double kPopInVelocity = 0.5;
  static constexpr double kTallTextHeight = 20;      // from this height on, the long display time
  static constexpr double kShortDisplaySeconds = 2;
  static constexpr double kLongDisplaySeconds = 3;
  static constexpr double kFadeDuration = 0.5;
  static constexpr double kFadeScale = 1.3;
  static constexpr int32_t kLocationTop = 2;
  static constexpr int32_t kLocationBottom = 3;

  static std::shared_ptr<PopNewView> sharedInstance();

  void showWithMessage(const std::string& message, int32_t location, const uikit::UIViewPtr& superview);
  void handleMessageWidth();
  // Width of the text's multi-line bounding box with the font, rounded up.
  float getWidthWithText(const std::string& text, uikit::CGSize size, const uikit::UIFontPtr& font) const;
  void animationFade();
  // Ends the toast at once: it leaves its superview, its display time and
  // fade stop, and the next text pops in afresh.
  void dismissFromSuperView();

  std::string message;
  int32_t location = 0;
  std::shared_ptr<uikit::UILabel> messageLabel;
  uikit::UIViewPtr bgView;
  std::weak_ptr<uikit::UIView> mySuperView;
  float trueHeight = 0;
  travel::Ticker myTimer;
  bool isShow = false;

  PopNewView();

 private:
  // Brings back a box that is fading out, so the new text shows.
  void interruptFade();

  bool fading_ = false;
  uint64_t fadeToken_ = 0;  // a fade's completion acts only while still current
};
