/*
 * Draws the spinner from the clock: leadingSpoke turns the time since startAnimating into a spoke
 * number, and drawRect fades the other spokes by how far they trail it. No position is kept
 * between draws, so drawing late skips spokes but does not slow the turn.
 */
#include "platform/uikit/UIActivityIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIGraphics.h"

namespace uikit {
namespace {

constexpr double kPi = 3.14159265358979323846;
// A spoke runs from this share of the radius to the edge, this share wide.
constexpr double kSpokeInner = 0.45;
constexpr double kSpokeWidth = 0.18;
// The faintest spoke, the one just ahead of the brightest.
constexpr double kFaintestSpokeAlpha = 0.25;
constexpr double kGrayStyleWhite = 0.45;

}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style) : style_(style) {
  const double side = style == UIActivityIndicatorViewStyle::WhiteLarge ? kLargeSide : kSmallSide;
  setFrame({{0, 0}, {side, side}});
  setHidden(true);
}

void UIActivityIndicatorView::startAnimating() {
  // A second start while it spins keeps the first start time, so the spokes do not jump back to
  // the top.
  if (!animating_) startedAt_ = foundation::Clock::monotonic();
  animating_ = true;
  setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // While it spins the choice is only stored, and stopAnimating applies it.
  if (!animating_) setHidden(hides);
}

int UIActivityIndicatorView::leadingSpoke() const {
  if (!animating_) return 0;
  const double elapsed = std::max(0.0, foundation::Clock::monotonic() - startedAt_);
  // At one turn a second, 1.25 s gives 15, and 15 % 12 is spoke 3, a quarter turn.
  return static_cast<int>(std::floor(elapsed * kTurnsPerSecond * kSpokes)) % kSpokes;
}

void UIActivityIndicatorView::drawRect(const CGRect& rect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const double radius = std::min(rect.size.width, rect.size.height) / 2;
  const double width = radius * kSpokeWidth;
  const double white = style_ == UIActivityIndicatorViewStyle::Gray ? kGrayStyleWhite : 1;
  const int leading = leadingSpoke();
  context->translateCTM(rect.midX(), rect.midY());
  for (int spoke = 0; spoke < kSpokes; ++spoke) {
    // Adding kSpokes keeps the remainder from going negative: with spoke 2 leading, spoke 3 is 11
    // behind and gets alpha 0.25, while spoke 2 gets 1.
    const int behind = (leading - spoke + kSpokes) % kSpokes;
    const double alpha = 1 - (1 - kFaintestSpokeAlpha) * behind / (kSpokes - 1);
    context->saveGState();
    context->rotateCTM(2 * kPi * spoke / kSpokes);
    context->setFillColor(UIColor::colorWithWhite(white, alpha));
    // Up is negative y here, so the spoke runs from -radius to -0.45 radius before the rotation
    // places it.
    context->fillRoundedRect({{-width / 2, -radius}, {width, radius * (1 - kSpokeInner)}}, width / 2);
    context->restoreGState();
  }
}

}  // namespace uikit
