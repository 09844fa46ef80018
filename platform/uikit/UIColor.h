#pragma once
// An RGBA colour with components in 0..1.
//
// Thread safety: immutable value; safe from any thread.

#include <memory>

namespace uikit {

class UIColor {
 public:
  UIColor(double red, double green, double blue, double alpha)
      : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

  static std::shared_ptr<UIColor> colorWithRed(double r, double g, double b, double a);
  static std::shared_ptr<UIColor> colorWithWhite(double white, double alpha);
  static std::shared_ptr<UIColor> blackColor();
  static std::shared_ptr<UIColor> whiteColor();
  static std::shared_ptr<UIColor> clearColor();
  static std::shared_ptr<UIColor> redColor();
  static std::shared_ptr<UIColor> grayColor();

  double red() const { return red_; }
  double green() const { return green_; }
  double blue() const { return blue_; }
  double alpha() const { return alpha_; }

  std::shared_ptr<UIColor> colorWithAlphaComponent(double alpha) const;

  bool operator==(const UIColor&) const = default;

 private:
  double red_, green_, blue_, alpha_;
};

using UIColorPtr = std::shared_ptr<UIColor>;

// Equal when both are absent or both hold the same components.
bool sameColor(const UIColorPtr& a, const UIColorPtr& b);

}  // namespace uikit
