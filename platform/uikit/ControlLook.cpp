/*
 * Supplies the colours the controls share and draws their round thumb. drawThumb groups the disc
 * and its edge in one transparency layer, so a single shadow falls from their combined shape.
 */
#include "platform/uikit/ControlLook.h"

namespace uikit::look {
namespace {

constexpr double kThumbShadowOpacity = 0.25;
constexpr double kThumbShadowDrop = 1.5;
constexpr double kThumbShadowRadius = 1.5;
constexpr double kThumbEdgeWhite = 0.85;
constexpr double kThumbEdgeWidth = 0.5;

}  // namespace

UIColorPtr tint() { return UIColor::colorWithRed(0, 122 / 255.0, 1, 1); }
UIColorPtr trackGrey() { return UIColor::colorWithWhite(0.9, 1); }
UIColorPtr switchGreen() { return UIColor::colorWithRed(76 / 255.0, 217 / 255.0, 100 / 255.0, 1); }

void drawThumb(CGContext& context, CGPoint centre, double diameter) {
  // Half the diameter as corner radius turns this square into a circle: 28 points around (50, 20)
  // starts at (36, 6) with radius 14.
  const CGRect disc{{centre.x - diameter / 2, centre.y - diameter / 2}, {diameter, diameter}};
  context.beginTransparencyLayer();
  context.setFillColor(UIColor::whiteColor());
  context.fillRoundedRect(disc, diameter / 2);
  context.setStrokeColor(UIColor::colorWithWhite(kThumbEdgeWhite, 1));
  context.setLineWidth(kThumbEdgeWidth);
  context.strokeRoundedRect(disc, diameter / 2);
  context.endTransparencyLayerWithShadow(
      {UIColor::blackColor(), kThumbShadowOpacity, {0, kThumbShadowDrop}, kThumbShadowRadius}, disc, 1);
}

}  // namespace uikit::look
