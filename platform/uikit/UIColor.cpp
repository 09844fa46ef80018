/*
 * Builds each colour as a new shared object, all of them made through colorWithRed, and compares
 * two colour pointers by their components.
 */
#include "platform/uikit/UIColor.h"

namespace uikit {

std::shared_ptr<UIColor> UIColor::colorWithRed(double r, double g, double b, double a) {
  return std::make_shared<UIColor>(r, g, b, a);
}
std::shared_ptr<UIColor> UIColor::colorWithWhite(double white, double alpha) {
  return colorWithRed(white, white, white, alpha);
}
std::shared_ptr<UIColor> UIColor::blackColor() { return colorWithWhite(0, 1); }
std::shared_ptr<UIColor> UIColor::whiteColor() { return colorWithWhite(1, 1); }
// Black with zero alpha, so it equals a black colour given alpha 0 but not a white one.
std::shared_ptr<UIColor> UIColor::clearColor() { return colorWithWhite(0, 0); }
std::shared_ptr<UIColor> UIColor::redColor() { return colorWithRed(1, 0, 0, 1); }
std::shared_ptr<UIColor> UIColor::grayColor() { return colorWithWhite(0.5, 1); }

std::shared_ptr<UIColor> UIColor::colorWithAlphaComponent(double alpha) const {
  return colorWithRed(red_, green_, blue_, alpha);
}

bool sameColor(const UIColorPtr& a, const UIColorPtr& b) {
  // Handles the null cases first, so the dereferences below always have two objects.
  if (!a || !b) return !a && !b;
  return *a == *b;
}

}  // namespace uikit
