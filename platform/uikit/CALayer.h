#pragma once
// The layer under every view: geometry (bounds, position, anchor point,
// affine transform), decoration (corner radius, clipping, border, shadow,
// mask), an image as contents, opacity, sublayers of its own (drawn above
// the view's subviews) and the animations in flight on it, keyed by name
// (see CAAnimation.h for their timing). Layers live in shared pointers: an
// animation stops on the clock only on a layer held by one.
//
// Thread safety: main thread only, like the views.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

namespace uikit {

class CALayer : public std::enable_shared_from_this<CALayer> {
 public:
  CALayer() = default;
  virtual ~CALayer();
  CALayer(const CALayer&) = delete;
  CALayer& operator=(const CALayer&) = delete;

  const CGRect& bounds() const { return bounds_; }
  void setBounds(const CGRect& bounds) { bounds_ = bounds; }
  const CGPoint& position() const { return position_; }
  void setPosition(const CGPoint& position) { position_ = position; }
  const CGPoint& anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(const CGPoint& anchorPoint) { anchorPoint_ = anchorPoint; }
  const CGAffineTransform& affineTransform() const { return transform_; }
  void setAffineTransform(const CGAffineTransform& t) { transform_ = t; }

  // The smallest rectangle in the superlayer holding the transformed bounds.
  CGRect frame() const;
  // Sets bounds size and position as for an untransformed layer.
  void setFrame(const CGRect& frame);
  // A point of the layer's own space in its superlayer's space, and back.
  CGPoint convertToSuperlayer(CGPoint p) const;
  CGPoint convertFromSuperlayer(CGPoint p) const;

  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { cornerRadius_ = r; }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool m) { masksToBounds_ = m; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { borderWidth_ = w; }
  const UIColorPtr& borderColor() const { return borderColor_; }
  void setBorderColor(UIColorPtr c) { borderColor_ = std::move(c); }
  const UIColorPtr& shadowColor() const { return shadowColor_; }
  void setShadowColor(UIColorPtr c) { shadowColor_ = std::move(c); }
  const CGSize& shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(const CGSize& o) { shadowOffset_ = o; }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r) { shadowRadius_ = r; }
  float shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(float o) { shadowOpacity_ = o; }
  const std::shared_ptr<CALayer>& mask() const { return mask_; }
  void setMask(std::shared_ptr<CALayer> mask) { mask_ = std::move(mask); }

  // The image the layer shows over its bounds, and its opacity.
  const UIImagePtr& contents() const { return contents_; }
  void setContents(UIImagePtr image) { contents_ = std::move(image); }
  double opacity() const { return opacity_; }
  void setOpacity(double opacity) { opacity_ = opacity; }

  // Layers added to this one (not the layers of subviews).
  void addSublayer(const std::shared_ptr<CALayer>& layer);
  void removeFromSuperlayer();
  const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
  CALayer* superlayer() const { return superlayer_; }

  // Animations in flight, by key (view blocks use the property names
  // "position", "bounds", "transform", "opacity", "backgroundColor"). Adding
  // under a key in use replaces (and stops) the animation there.
  void addAnimation(const CAAnimation& animation, const std::string& key);
  const CAAnimation* animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();
  // The value an animation in flight gives `keyPath` now (looking into
  // groups); monostate when none animates it.
  CAValue presentationValueForKeyPath(const std::string& keyPath) const;
  // How many animations added to any layer have not reached their end time
  // yet (one removed or replaced early counts until then, and so does one
  // whose layer has gone): zero once nothing on the screen moves.
  static std::size_t animationsUnderway();

 private:
  CGRect bounds_;
  CGPoint position_;
  CGPoint anchorPoint_{0.5, 0.5};
  CGAffineTransform transform_;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  double borderWidth_ = 0;
  UIColorPtr borderColor_ = UIColor::blackColor();
  UIColorPtr shadowColor_ = UIColor::blackColor();
  CGSize shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  float shadowOpacity_ = 0;
  std::shared_ptr<CALayer> mask_;
  UIImagePtr contents_;
  double opacity_ = 1;
  std::vector<std::shared_ptr<CALayer>> sublayers_;
  CALayer* superlayer_ = nullptr;  // not owned; cleared when either side goes
  std::map<std::string, CAAnimation> animations_;
};

// Corners of a rounded rectangle.
enum UIRectCorner : unsigned {
  UIRectCornerTopLeft = 1,
  UIRectCornerTopRight = 2,
  UIRectCornerBottomLeft = 4,
  UIRectCornerBottomRight = 8,
  UIRectCornerAllCorners = 15,
};

// A rounded-rectangle path: the only shape the app draws into shape layers.
struct UIBezierPath {
  CGRect rect;
  unsigned corners = 0;
  CGSize cornerRadii;

  static UIBezierPath bezierPathWithRoundedRect(const CGRect& rect, unsigned corners, const CGSize& radii) {
    return {rect, corners, radii};
  }
};

class CAShapeLayer : public CALayer {
 public:
  const UIBezierPath& path() const { return path_; }
  void setPath(const UIBezierPath& path) { path_ = path; }

 private:
  UIBezierPath path_;
};

}  // namespace uikit
