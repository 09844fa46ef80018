/*
 * Maps points between a layer and its superlayer through bounds, anchor point, transform and
 * position, keeps both directions of the sublayer links in step, and carries animations from being
 * added to being stopped. An added animation gets a start time and an identity, goes into the map
 * under its key, and has its end scheduled on the main run loop. The identity keeps an end that
 * comes due late from touching a successor under the same key.
 */
#include "platform/uikit/CALayer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace uikit {

CGPoint CALayer::convertToSuperlayer(CGPoint p) const {
  // Offsets are taken from the anchor point, so the transform turns and scales about it. With
  // bounds 100 × 50 at the origin, anchor (0.5, 0.5), position (200, 100) and an identity
  // transform, (0, 0) becomes (-50, -25) and then (150, 75).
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
  // A transform with almost no determinant has no usable inverse; then only its translation is
  // undone.
  if (std::abs(det) > 1e-12) local = {(t.d * x - t.c * y) / det, (-t.b * x + t.a * y) / det};
  return {local.x + bounds_.origin.x + anchorPoint_.x * bounds_.size.width,
          local.y + bounds_.origin.y + anchorPoint_.y * bounds_.size.height};
}

CGRect CALayer::frame() const {
  // A rotation can make any corner the extreme one, so all four count: 100 × 50 turned a quarter
  // circle gives a frame 50 wide and 100 high.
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
  // The bounds' origin and the transform stay as they are. A frame of 100 × 50 at (10, 20) with a
  // centred anchor puts the position at (60, 45).
  bounds_.size = frame.size;
  position_ = {frame.origin.x + anchorPoint_.x * frame.size.width,
               frame.origin.y + anchorPoint_.y * frame.size.height};
}

namespace {

// Tells an animation's delegate that it stopped.
void stopped(const CAAnimation& animation, bool finished) {
  if (animation.delegate) animation.delegate->animationDidStop(animation, finished);
}

uint64_t nextIdentity() {
  static uint64_t identity = 0;  // main thread only
  return ++identity;
}

// Animations whose end is still due: each due end holds one mark, so an end
// the run loop drops unrun (a reset) stops counting too.
std::atomic<std::size_t> underway{0};
struct UnderwayMark {
  UnderwayMark() { ++underway; }
  ~UnderwayMark() { --underway; }
  UnderwayMark(const UnderwayMark&) = delete;
  UnderwayMark& operator=(const UnderwayMark&) = delete;
};

// The animation of `keyPath` in `animation` (or its group) at `elapsed`.
CAValue valueIn(const CAAnimation& animation, const std::string& keyPath, double elapsed) {
  if (animation.kind != CAAnimationKind::Group) {
    return animation.keyPath == keyPath ? animation.valueAtTime(elapsed) : CAValue{};
  }
  const double local = elapsed - animation.delay;
  if (local < 0 || local > animation.duration) return {};
  for (const CAAnimation& member : animation.animations) {
    // Members run within the group's duration, from its start.
    if (member.activeDuration() + member.beginTime < local) continue;
    // A member's clock starts at its beginTime within the group: 1.0 elapsed, less a group delay
    // of 0.5 and a member beginTime of 0.2, asks the member for 0.3.
    CAValue value = valueIn(member, keyPath, local - member.beginTime);
    if (!std::holds_alternative<std::monostate>(value)) return value;
  }
  return {};
}

}  // namespace

CALayer::~CALayer() {
  // Sublayers held elsewhere outlive this layer and would otherwise keep a dangling pointer.
  for (const auto& layer : sublayers_) layer->superlayer_ = nullptr;
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
  if (!layer || layer.get() == this) return;
  const std::shared_ptr<CALayer> keep = layer;
  layer->removeFromSuperlayer();
  sublayers_.push_back(layer);
  layer->superlayer_ = this;
}

void CALayer::removeFromSuperlayer() {
  if (!superlayer_) return;
  auto& siblings = superlayer_->sublayers_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; });
  superlayer_ = nullptr;
  if (it != siblings.end()) siblings.erase(it);  // may release this layer: touch nothing after
}

void CALayer::addAnimation(const CAAnimation& animation, const std::string& key) {
  CAAnimation added = animation;
  if (added.beginTime <= 0) added.beginTime = foundation::Clock::monotonic();
  added.identity = nextIdentity();
  auto previous = animations_.find(key);
  if (previous != animations_.end()) {
    // Taken out of the map before the delegate is told, so no iterator is held while the delegate
    // runs and perhaps changes this layer's animations.
    const CAAnimation replaced = std::move(previous->second);
    animations_.erase(previous);
    stopped(replaced, false);
  }
  animations_[key] = added;
  if (added.delegate) added.delegate->animationDidStart(added);
  // A layer not held by a shared pointer gets no scheduled end; its animation stays in the map
  // until removed or replaced.
  const std::weak_ptr<CALayer> weak = weak_from_this();
  if (weak.expired()) return;
  // A start at 10 with delay 0.5, duration 0.25 and a repeat count of 2 ends at 11. The mark sits
  // in a shared pointer so that copies of the closure still count as one.
  foundation::RunLoop::main().scheduleAt(added.beginTime + added.activeDuration(), [weak, key, identity = added.identity,
                                                                                   mark = std::make_shared<UnderwayMark>()]() mutable {
    mark.reset();
    auto layer = weak.lock();
    if (!layer) return;
    auto it = layer->animations_.find(key);
    if (it == layer->animations_.end() || it->second.identity != identity) return;  // removed or replaced
    // Copied, because the erase destroys the entry and the delegate may remove one that was kept.
    const CAAnimation ended = it->second;
    if (ended.removedOnCompletion) layer->animations_.erase(it);
    stopped(ended, true);
  });
}

std::size_t CALayer::animationsUnderway() { return underway; }

void CALayer::removeAnimationForKey(const std::string& key) {
  auto it = animations_.find(key);
  if (it == animations_.end()) return;
  const CAAnimation removed = std::move(it->second);
  animations_.erase(it);
  stopped(removed, false);
}

void CALayer::removeAllAnimations() {
  auto removed = std::move(animations_);
  animations_.clear();
  for (const auto& [key, animation] : removed) stopped(animation, false);
}

CAValue CALayer::presentationValueForKeyPath(const std::string& keyPath) const {
  const double now = foundation::Clock::monotonic();
  // Keys are visited in sorted order, and the first animation with a value for the key path wins.
  for (const auto& [key, animation] : animations_) {
    if (now > animation.beginTime + animation.activeDuration()) continue;  // finished, kept on the layer
    CAValue value = valueIn(animation, keyPath, now - animation.beginTime);
    if (!std::holds_alternative<std::monostate>(value)) return value;
  }
  return {};
}

const CAAnimation* CALayer::animationForKey(const std::string& key) const {
  auto it = animations_.find(key);
  // The pointer leads into the map and is good only while that entry stays there.
  return it == animations_.end() ? nullptr : &it->second;
}

std::vector<std::string> CALayer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& [key, animation] : animations_) keys.push_back(key);
  return keys;
}

}  // namespace uikit
