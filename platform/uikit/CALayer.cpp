#include "platform/uikit/CALayer.h"

#include <algorithm>
#include <cmath>

namespace uikit {

CGPoint CALayer::convertToSuperlayer(CGPoint p) const {
  const CGPoint local{p.x - bounds_.origin.x - anchorPoint_.x * bounds_.size.width,
                      p.y - bounds_.origin.y - anchorPoint_.y * bounds_.size.height};
  const CGPoint moved = transform_.apply(local);
  return {moved.x + position_.x, moved.y + position_.y};
}

CGPoint CALayer::convertFromSuperlayer(CGPoint p) const {
  const CGAffineTransform& t = transform_;
  const double det = t.a * t.d - t.b * t.c;
  const double x = p.x - position_.x - t.tx;
  const double y = p.y - position_.y - t.ty;
  CGPoint local{x, y};
  if (std::abs(det) > 1e-12) local = {(t.d * x - t.c * y) / det, (-t.b * x + t.a * y) / det};
  return {local.x + bounds_.origin.x + anchorPoint_.x * bounds_.size.width,
          local.y + bounds_.origin.y + anchorPoint_.y * bounds_.size.height};
}

CGRect CALayer::frame() const {
  const CGPoint corners[4] = {
      convertToSuperlayer({bounds_.minX(), bounds_.minY()}),
      convertToSuperlayer({bounds_.maxX(), bounds_.minY()}),
      convertToSuperlayer({bounds_.minX(), bounds_.maxY()}),
      convertToSuperlayer({bounds_.maxX(), bounds_.maxY()}),
  };
  double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const CGPoint& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  return {{minX, minY}, {maxX - minX, maxY - minY}};
}

void CALayer::setFrame(const CGRect& frame) {
  bounds_.size = frame.size;
  position_ = {frame.origin.x + anchorPoint_.x * frame.size.width,
               frame.origin.y + anchorPoint_.y * frame.size.height};
}

const CAAnimation* CALayer::animationForKey(const std::string& key) const {
  auto it = animations_.find(key);
  return it == animations_.end() ? nullptr : &it->second;
}

std::vector<std::string> CALayer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, animation] : animations_) keys.push_back(key);
  return keys;
}

}  // namespace uikit
