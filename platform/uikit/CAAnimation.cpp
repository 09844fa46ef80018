/*
 * Works out what value an animation has at a given moment, and where a point lies along a path. A
 * time is first reduced to progress through the current repeat, and that progress then picks a
 * point on the path, a mix of two keyframes, or a mix of the start and end values. Paths hold
 * nothing but cubic segments, so one formula evaluates lines and curves alike. Groups yield no
 * value of their own.
 */
#include "platform/uikit/CAAnimation.h"

#include <algorithm>
#include <cmath>

namespace uikit {
namespace {

CGPoint lerp(CGPoint a, CGPoint b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Values of the same kind mix; other pairs jump at the end.
CAValue interpolate(const CAValue& from, const CAValue& to, double t) {
  if (const auto* a = std::get_if<double>(&from); a && std::holds_alternative<double>(to)) {
    return lerp(*a, std::get<double>(to), t);
  }
  if (const auto* a = std::get_if<CGPoint>(&from); a && std::holds_alternative<CGPoint>(to)) {
    return lerp(*a, std::get<CGPoint>(to), t);
  }
  if (const auto* a = std::get_if<CGSize>(&from); a && std::holds_alternative<CGSize>(to)) {
    const CGSize& b = std::get<CGSize>(to);
    return CGSize{lerp(a->width, b.width, t), lerp(a->height, b.height, t)};
  }
  if (const auto* a = std::get_if<CGRect>(&from); a && std::holds_alternative<CGRect>(to)) {
    const CGRect& b = std::get<CGRect>(to);
    return CGRect{lerp(a->origin, b.origin, t), {lerp(a->size.width, b.size.width, t),
                                                  lerp(a->size.height, b.size.height, t)}};
  }
  if (const auto* a = std::get_if<CGAffineTransform>(&from); a && std::holds_alternative<CGAffineTransform>(to)) {
    const CGAffineTransform& b = std::get<CGAffineTransform>(to);
    return CGAffineTransform{lerp(a->a, b.a, t),  lerp(a->b, b.b, t),   lerp(a->c, b.c, t),
                             lerp(a->d, b.d, t),  lerp(a->tx, b.tx, t), lerp(a->ty, b.ty, t)};
  }
  return t < 1 ? from : to;
}

// Finds the pair of key times around `progress` and mixes their values; before the first time or
// after the last, the end value holds.
CAValue keyframeValue(const CAAnimation& a, double progress) {
  const size_t n = a.values.size();
  if (n == 0) return {};
  if (n == 1) return a.values.front();
  std::vector<double> times = a.keyTimes;
  // Key times that don't match the values in number are replaced by even ones: five values get 0,
  // 0.25, 0.5, 0.75 and 1. The single value was returned above, so n - 1 is not zero here.
  if (times.size() != n) {
    times.resize(n);
    for (size_t i = 0; i < n; ++i) times[i] = static_cast<double>(i) / static_cast<double>(n - 1);
  }
  if (progress <= times.front()) return a.values.front();
  for (size_t i = 1; i < n; ++i) {
    // With those five times, progress 0.6 stops at i = 3 and mixes values 2 and 3 at 0.1 / 0.25 =
    // 0.4. Two equal key times make a jump: the earlier value holds up to that time, the later one
    // starts after it.
    if (progress <= times[i]) {
      const double span = times[i] - times[i - 1];
      return interpolate(a.values[i - 1], a.values[i], span > 0 ? (progress - times[i - 1]) / span : 1);
    }
  }
  return a.values.back();
}

}  // namespace

// Adds no segment, so a path with a gap jumps across it.
void CGPath::moveToPoint(CGPoint p) { current_ = p; }

void CGPath::addLineToPoint(CGPoint p) {
  // Controls at the thirds make the cubic move evenly along the line: from x = 0 to 9 they lie at
  // 3 and 6.
  segments_.push_back({current_, lerp(current_, p, 1.0 / 3), lerp(current_, p, 2.0 / 3), p});
  current_ = p;
}

void CGPath::addQuadCurveToPoint(CGPoint control, CGPoint end) {
  // The cubic with the same curve: controls two thirds of the way to the
  // quadratic's control point.
  segments_.push_back({current_, lerp(current_, control, 2.0 / 3), lerp(end, control, 2.0 / 3), end});
  current_ = end;
}

void CGPath::addCurveToPoint(CGPoint control1, CGPoint control2, CGPoint end) {
  segments_.push_back({current_, control1, control2, end});
  current_ = end;
}

CGPoint CGPath::pointAtFraction(double fraction) const {
  if (segments_.empty()) return current_;
  // Each segment takes an equal share of the fraction, whatever its length. With four segments,
  // 0.625 scales to 2.5, the middle of segment 2.
  const double scaled = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(segments_.size());
  // Fraction 1 scales to one past the last index; the min keeps the last segment, and t becomes 1,
  // its end point.
  const size_t index = std::min(segments_.size() - 1, static_cast<size_t>(scaled));
  const double t = scaled - static_cast<double>(index);
  const Segment& s = segments_[index];
  const double u = 1 - t;
  return {u * u * u * s.from.x + 3 * u * u * t * s.control1.x + 3 * u * t * t * s.control2.x + t * t * t * s.to.x,
          u * u * u * s.from.y + 3 * u * u * t * s.control1.y + 3 * u * t * t * s.control2.y + t * t * t * s.to.y};
}

CAAnimation CAAnimation::basicAnimationWithKeyPath(const std::string& keyPath) {
  CAAnimation a;
  a.keyPath = keyPath;
  return a;
}

CAAnimation CAAnimation::keyframeAnimationWithKeyPath(const std::string& keyPath) {
  CAAnimation a;
  a.kind = CAAnimationKind::Keyframe;
  a.keyPath = keyPath;
  return a;
}

CAAnimation CAAnimation::animationGroup() {
  CAAnimation a;
  a.kind = CAAnimationKind::Group;
  return a;
}

// A repeat count under 1 still plays once: delay 0.5 and duration 2 give 2.5 with a count of 0,
// and 6.5 with a count of 3.
double CAAnimation::activeDuration() const { return delay + duration * std::max(1.0f, repeatCount); }

CAValue CAAnimation::valueAtTime(double elapsed) const {
  const double local = elapsed - delay;
  if (local < 0 || kind == CAAnimationKind::Group) return {};
  // Stays at 1 once the repeats are over, so the final value holds, and also for a zero duration,
  // which must not reach the division below.
  double progress = 1;
  if (duration > 0 && local < duration * std::max(1.0f, repeatCount)) {
    // With duration 2 and three repeats, local time 5 leaves remainder 1, so progress is 0.5 in
    // the third repeat.
    progress = std::fmod(local, duration) / duration;
  }
  if (kind == CAAnimationKind::Keyframe) {
    // A path with segments takes precedence over the keyframe values, and key times play no part
    // in it.
    if (path && !path->isEmpty()) return path->pointAtFraction(progress);
    return keyframeValue(*this, progress);
  }
  return interpolate(fromValue, toValue, progress);
}

}  // namespace uikit
