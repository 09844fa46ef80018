#pragma once
// Layer animations: one value type for what the phone splits into basic,
// spring, key-frame (values with key times, or a point path) and group
// animations, and the delegate told when an animation stops. Timing runs on
// the shared clock: an animation added to a layer starts at its beginTime
// (0: now), runs duration × max(1, repeatCount) seconds after its delay, and
// then stops finished (removed from the layer unless removedOnCompletion is
// false); one removed or replaced earlier stops unfinished.
//
// Thread safety: plain values; used on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/uikit/Geometry.h"

namespace uikit {

// A value an animation moves through: a number ("opacity",
// "transform.scale"), a point ("position"), a size, a rectangle or a
// transform. monostate: none.
using CAValue = std::variant<std::monostate, double, CGPoint, CGSize, CGRect, CGAffineTransform>;

// A path of straight and curved segments, for animations along it.
class CGPath {
 public:
  void moveToPoint(CGPoint p);
  void addLineToPoint(CGPoint p);
  void addQuadCurveToPoint(CGPoint control, CGPoint end);
  void addCurveToPoint(CGPoint control1, CGPoint control2, CGPoint end);
  bool isEmpty() const { return segments_.empty(); }
  // The point at `fraction` (0..1) of the way, each segment taking an equal
  // share, as a key-frame animation along a path moves.
  CGPoint pointAtFraction(double fraction) const;

 private:
  struct Segment {
    CGPoint from, control1, control2, to;  // a cubic; lines and quads are raised to it
  };
  CGPoint current_;
  std::vector<Segment> segments_;
};

using CGPathPtr = std::shared_ptr<const CGPath>;

enum class CAAnimationKind { Basic, Spring, Keyframe, Group };

class CAAnimationDelegate;

struct CAAnimation {
  CAAnimationKind kind = CAAnimationKind::Basic;
  std::string keyPath;  // the property animated; empty for groups and view blocks
  double duration = 0;
  double delay = 0;
  double beginTime = 0;  // clock time it starts (0 when added: now)
  double damping = 0;    // spring animations
  double initialVelocity = 0;
  unsigned long options = 0;
  int keyframeCount = 0;  // key-frames of a view block
  float repeatCount = 0;
  bool removedOnCompletion = true;

  CAValue fromValue;  // basic animations
  CAValue toValue;
  std::vector<CAValue> values;  // key-frame animations: values at keyTimes
  std::vector<double> keyTimes;  // (empty: evenly spread)
  CGPathPtr path;                // key-frame animation of a point along a path
  std::vector<CAAnimation> animations;  // a group's members, timed within it

  // Held strongly, as the phone holds an animation's delegate.
  std::shared_ptr<CAAnimationDelegate> delegate;
  uint64_t identity = 0;  // set by the layer it is added to

  static CAAnimation basicAnimationWithKeyPath(const std::string& keyPath);
  static CAAnimation keyframeAnimationWithKeyPath(const std::string& keyPath);
  static CAAnimation animationGroup();

  // Seconds from start to end: delay plus the repeated duration.
  double activeDuration() const;
  // The animated value `elapsed` seconds after beginTime (linear pacing);
  // monostate before the delay and for groups.
  CAValue valueAtTime(double elapsed) const;
};

class CAAnimationDelegate {
 public:
  virtual ~CAAnimationDelegate() = default;
  virtual void animationDidStart(const CAAnimation&) {}
  virtual void animationDidStop(const CAAnimation&, bool /*finished*/) {}
};

}  // namespace uikit
