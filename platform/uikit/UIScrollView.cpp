/*
 * Turns pan and pinch recogniser states into offset and zoom changes. Offset changes made here go
 * through applyOffset, which moves the bounds origin and then tells observers, the subclass hook
 * and the delegate, in that order. A released pan picks a target, and animateOffset starts a
 * repeating timer whose steps apply eased offsets until the stored completion runs. Coasting,
 * bouncing and programmatic scrolling share the one animation_ slot, so starting a new run
 * discards the old one without calling its completion.
 */
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Clock.h"
#include "platform/uikit/NSValue.h"
#include "platform/uikit/TouchDriver.h"

namespace uikit {

// Passes the pan recogniser's state changes on as "pan.state" changes.
class UIScrollView::PanStateForwarder : public NSKeyValueObserver {
 public:
  explicit PanStateForwarder(UIScrollView* view) : view_(view) {}
  void observeValueForKeyPath(const std::string&, const void*, const foundation::Value& change, void*) override {
    view_->didChangeValueForKey("pan.state", change[NSKeyValueChangeOldKey]);
  }

 private:
  UIScrollView* view_;  // owns this forwarder
};

// One run of the offset: start is a monotonic clock reading, duration is in seconds, and finished
// may be empty.
struct UIScrollView::Animation {
  CGPoint from;
  CGPoint to;
  double start = 0;
  double duration = 0;
  std::function<void()> finished;
};

namespace {

// The lower limit wins when hi lies below lo.
double clamp(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

// A bouncing view follows a finger past the edge at a fraction of its motion.
double rubberBand(double proposed, double lo, double hi, bool bounces) {
  // With lo at 0, a proposed -40 becomes -40 × kRubberBandFactor on a bouncing view and 0 on any
  // other.
  if (proposed < lo) return bounces ? lo - (lo - proposed) * kRubberBandFactor : lo;
  if (proposed > hi) return bounces ? hi + (proposed - hi) * kRubberBandFactor : hi;
  return proposed;
}

}  // namespace

UIScrollView::UIScrollView() { setUp(); }

UIScrollView::UIScrollView(const CGRect& frame) : UIView(frame) { setUp(); }

UIScrollView::~UIScrollView() {
  stopAnimation();
  // The recogniser is shared and can outlive the view, while the forwarder holds a bare pointer
  // back to it, so the observation must end here.
  pan_->removeObserver(panForwarder_.get(), "state");
}

void UIScrollView::setUp() {
  // As on the phone, a scroll view clips what it holds to its bounds:
  // content scrolled away and headers parked above the content stay unseen.
  setClipsToBounds(true);
  addGestureRecognizer(pan_);
  addGestureRecognizer(pinch_);
  pan_->addTarget(this, whileAlive([this](UIGestureRecognizer&) { handlePan(); }));
  pinch_->addTarget(this, whileAlive([this](UIGestureRecognizer&) { handlePinch(); }));
  panForwarder_ = std::make_shared<PanStateForwarder>(this);
  // The Old option puts the previous state into the change, where the forwarder picks it up as the
  // old value of "pan.state".
  pan_->addObserver(panForwarder_, "state", NSKeyValueObservingOptionOld, nullptr);
}

// The setters also use this to capture the old value before they write. An unknown key path gives
// an empty value.
foundation::Value UIScrollView::valueForKeyPath(const std::string& keyPath) const {
  if (keyPath == "contentOffset") return NSValue::valueWithCGPoint(contentOffset());
  if (keyPath == "contentSize") return NSValue::valueWithCGSize(contentSize_);
  if (keyPath == "zoomScale") return zoomScale_;
  if (keyPath == "pan.state") return static_cast<long>(pan_->state());
  if (keyPath == "contentInset") {
    return foundation::Value::Dictionary{{"top", contentInset_.top},
                                         {"left", contentInset_.left},
                                         {"bottom", contentInset_.bottom},
                                         {"right", contentInset_.right}};
  }
  return {};
}

// An equal size returns early, so observers hear only real changes. The offset is not clamped to
// the new range here.
void UIScrollView::setContentSize(const CGSize& size) {
  if (size == contentSize_) return;
  const foundation::Value old = valueForKeyPath("contentSize");
  contentSize_ = size;
  didChangeValueForKey("contentSize", old);
}

void UIScrollView::setContentInset(const UIEdgeInsets& inset) {
  if (inset == contentInset_) return;
  const foundation::Value old = valueForKeyPath("contentInset");
  contentInset_ = inset;
  didChangeValueForKey("contentInset", old);
}

void UIScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  pan_->setEnabled(enabled);
}

// Does no clamping, which is what lets a rubber-banded offset through; callers that need the
// limits clamp first. An unchanged offset is silent. The old value has to be read before
// setBounds, because the offset is the bounds origin, and the subclass hook runs before the
// delegate so that its layout already matches the new offset.
void UIScrollView::applyOffset(CGPoint offset) {
  if (offset == contentOffset()) return;
  const foundation::Value old = valueForKeyPath("contentOffset");
  CGRect b = bounds();
  b.origin = offset;
  setBounds(b);
  didChangeValueForKey("contentOffset", old);
  contentOffsetDidChange();
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void UIScrollView::setContentOffset(const CGPoint& offset, bool animated) {
  decelerating_ = false;
  if (!animated) {
    // Drops a running coast or scroll together with its completion, so no end callback follows and
    // no later frame overwrites the offset set next.
    stopAnimation();
    applyOffset(offset);
    return;
  }
  if (offset == contentOffset()) return;
  animateOffset(offset, kScrollAnimationDuration, [this] {
    if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(*this);
  });
}

void UIScrollView::scrollRectToVisible(const CGRect& rect, bool animated) {
  const CGRect visible = bounds();
  CGPoint target = visible.origin;
  if (rect.maxX() > visible.maxX()) target.x = rect.maxX() - visible.size.width;
  // Tested against the target as just updated, so the leading edge wins for a rect wider than the
  // view: with 0 to 320 showing, a rect from 100 to 500 first gives 180, then 100.
  if (rect.minX() < target.x) target.x = rect.minX();
  if (rect.maxY() > visible.maxY()) target.y = rect.maxY() - visible.size.height;
  if (rect.minY() < target.y) target.y = rect.minY();
  setContentOffset(clampedOffset(target), animated);
}

CGPoint UIScrollView::minimumOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Held at or above the minimum, so content smaller than the view has a single resting offset.
// Content 1000 high with a bottom inset of 50 in a view 600 high gives 450; content 300 high
// without insets gives 0.
CGPoint UIScrollView::maximumOffset() const {
  const CGPoint lo = minimumOffset();
  const CGSize size = bounds().size;
  return {std::max(lo.x, contentSize_.width + contentInset_.right - size.width),
          std::max(lo.y, contentSize_.height + contentInset_.bottom - size.height)};
}

CGPoint UIScrollView::clampedOffset(CGPoint offset) const {
  const CGPoint lo = minimumOffset();
  const CGPoint hi = maximumOffset();
  return {clamp(offset.x, lo.x, hi.x), clamp(offset.y, lo.y, hi.y)};
}

// Insets count towards the overflow: content 300 wide with 20 on each side scrolls in a view 320
// wide, since 340 exceeds 320. The always-bounce switch has an effect only while bounces_ is on.
bool UIScrollView::scrollsHorizontally() const {
  const bool overflows = contentSize_.width + contentInset_.left + contentInset_.right > bounds().size.width;
  return overflows || (bounces_ && alwaysBounceHorizontal_);
}

bool UIScrollView::scrollsVertically() const {
  const bool overflows = contentSize_.height + contentInset_.top + contentInset_.bottom > bounds().size.height;
  return overflows || (bounces_ && alwaysBounceVertical_);
}

// Works from the offset at the start of the drag rather than the last frame, so the rubber band is
// not applied on top of itself and a returning finger retraces its path. An axis that does not
// scroll keeps its current offset.
CGPoint UIScrollView::draggedOffset(CGPoint translation) const {
  const CGPoint lo = minimumOffset();
  const CGPoint hi = maximumOffset();
  CGPoint offset = contentOffset();
  if (scrollsHorizontally()) offset.x = rubberBand(dragStartOffset_.x - translation.x, lo.x, hi.x, bounces_);
  if (scrollsVertically()) offset.y = rubberBand(dragStartOffset_.y - translation.y, lo.y, hi.y, bounces_);
  return offset;
}

double UIScrollView::pagedTarget(double offset, double start, double velocity, double page, double minimum,
                                 double maximum) const {
  // A view without extent has no pages to divide by.
  if (page <= 0) return clamp(offset, minimum, maximum);
  double index = std::round(offset / page);
  // A flick counts from the page where the drag began, so it moves one page however far the finger
  // went. With pages of 320 and a start of 320 it heads for 640 or 0, while a slow release at 420
  // rounds back to 320.
  if (velocity > kPagingFlickVelocity) index = std::round(start / page) + 1;
  if (velocity < -kPagingFlickVelocity) index = std::round(start / page) - 1;
  return clamp(index * page, minimum, maximum);
}

CGPoint UIScrollView::releaseTarget(CGPoint velocity) const {
  const CGPoint lo = minimumOffset();
  const CGPoint hi = maximumOffset();
  const CGPoint offset = contentOffset();
  // Distance a flick coasts: speed × the time constant of the per-millisecond decay.
  const double coastSeconds = decelerationRate_ / (1 - decelerationRate_) / 1000;
  // A decelerationRate_ of 0.998 gives 0.499 seconds, so a release at 1000 points per second
  // coasts 499 points; the rate must stay below 1. An axis that is already past an edge, or too
  // slow to coast, goes to the nearest offset in range instead.
  const auto axis = [&](double o, double start, double v, double page, double min, double max) {
    if (pagingEnabled_) return pagedTarget(o, start, v, page, min, max);
    if (o < min || o > max || std::abs(v) < kMinimumCoastVelocity) return clamp(o, min, max);
    return clamp(o + v * coastSeconds, min, max);
  };
  const CGSize size = bounds().size;
  return {axis(offset.x, dragStartOffset_.x, velocity.x, size.width, lo.x, hi.x),
          axis(offset.y, dragStartOffset_.y, velocity.y, size.height, lo.y, hi.y)};
}

void UIScrollView::handlePan() {
  switch (pan_->state()) {
    case UIGestureRecognizerState::Began: {
      // A touch catches moving content: the frames stop before the start offset is read. The
      // dropped completion will not clear decelerating_, so that is done by hand.
      stopAnimation();
      decelerating_ = false;
      tracking_ = true;
      dragging_ = true;
      dragStartOffset_ = contentOffset();
      if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
      applyOffset(draggedOffset(pan_->translationInView(nullptr)));
      break;
    }
    case UIGestureRecognizerState::Changed:
      if (dragging_) applyOffset(draggedOffset(pan_->translationInView(nullptr)));
      break;
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled:
      if (dragging_) endDragging();
      break;
    default:
      break;
  }
}

void UIScrollView::endDragging() {
  tracking_ = false;
  const CGPoint finger = pan_->velocityInView(nullptr);
  // Content moves against the finger's direction in offset terms, hence the sign change. An axis
  // that does not scroll adds no speed.
  const CGPoint velocity{scrollsHorizontally() ? -finger.x : 0, scrollsVertically() ? -finger.y : 0};
  const CGPoint perMillisecond{velocity.x / 1000, velocity.y / 1000};
  // Paging skips restingOffset, so a subclass cannot pull the target off its page.
  CGPoint target = pagingEnabled_ ? releaseTarget(velocity) : restingOffset(releaseTarget(velocity), perMillisecond);
  const auto d = delegate();
  // The delegate may rewrite the target, so whether to decelerate is decided only afterwards.
  if (d) d->scrollViewWillEndDragging(*this, perMillisecond, &target);
  const CGPoint offset = contentOffset();
  const bool decelerate = !(target == offset);
  if (d) d->scrollViewDidEndDragging(*this, decelerate);
  dragging_ = false;
  if (!decelerate) return;

  decelerating_ = true;
  if (d) d->scrollViewWillBeginDecelerating(*this);
  const bool overscrolled = !(clampedOffset(offset) == offset);
  const double distance = std::hypot(target.x - offset.x, target.y - offset.y);
  const double speed = std::hypot(velocity.x, velocity.y);
  // Used for a return from overscroll and for a release without speed whose target was moved.
  // Otherwise 300 points left at 1500 points per second take 3 × 300 / 1500 = 0.6 seconds, before
  // the limits apply.
  double duration = kBounceDuration;
  if (pagingEnabled_) {
    duration = kPagingSettleDuration;
  } else if (!overscrolled && speed > 0) {
    // An ease-out curve leaves at three times its mean speed: match the finger.
    duration = clamp(3 * distance / speed, kMinimumDecelerationDuration, kMaximumDecelerationDuration);
  }
  animateOffset(target, duration, [this] { finishDecelerating(); });
}

void UIScrollView::finishDecelerating() {
  // Insets may have changed while coasting: settle inside the new limits.
  const CGPoint inside = clampedOffset(contentOffset());
  // This also brings back a target the delegate placed out of range. The extra run ends here
  // again, so the flag clears and the delegate is told only once the offset is inside.
  if (!(inside == contentOffset()) && !pagingEnabled_) {
    animateOffset(inside, kBounceDuration, [this] { finishDecelerating(); });
    return;
  }
  decelerating_ = false;
  if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
}

void UIScrollView::animateOffset(CGPoint target, double duration, std::function<void()> finished) {
  stopAnimation();
  animation_ = std::make_unique<Animation>(
      Animation{contentOffset(), target, foundation::Clock::monotonic(), duration, std::move(finished)});
  // Without a duration the step lands on the target at once, and finished runs before this call
  // returns.
  if (duration <= 0) {
    stepAnimation();
    return;
  }
  frameTimer_ = foundation::Timer::scheduledTimerWithTimeInterval(
      kScrollFrameSeconds, true, whileAlive([this](foundation::Timer&) { stepAnimation(); }));
}

void UIScrollView::stepAnimation() {
  if (!animation_) return;
  const Animation& a = *animation_;
  // Progress comes from the clock, not from a count of ticks, so a late frame catches up instead
  // of stretching the run.
  const double t = a.duration > 0 ? clamp((foundation::Clock::monotonic() - a.start) / a.duration, 0, 1) : 1;
  if (t >= 1) {
    // Target and completion are taken out first because stopAnimation destroys the object that a
    // refers to. The completion runs last, as it may start a new animation that must not be
    // cleared.
    const CGPoint to = a.to;
    auto finished = std::move(animation_->finished);
    stopAnimation();
    applyOffset(to);
    if (finished) finished();
    return;
  }
  // Cubic ease-out: at half the time, 1 - 0.5³ = 0.875 of the way is done. Its initial slope of 3
  // is the factor endDragging uses to match the finger's speed.
  const double eased = 1 - std::pow(1 - t, 3);
  applyOffset({a.from.x + (a.to.x - a.from.x) * eased, a.from.y + (a.to.y - a.from.y) * eased});
}

void UIScrollView::stopAnimation() {
  animation_.reset();
  if (frameTimer_) frameTimer_->invalidate();
  frameTimer_.reset();
}

void UIScrollView::drag(CGPoint from, CGPoint to, double seconds) {
  const auto parent = superview();
  // The points arrive in the superview's coordinates; without a superview they are used unchanged.
  const auto toRoot = [&](CGPoint p) { return parent ? parent->convertPointToView(p, nullptr) : p; };
  TouchDriver::stroke({pan_}, std::static_pointer_cast<UIView>(weak_from_this().lock()), {toRoot(from)},
                      {toRoot(to)}, seconds);
}

void UIScrollView::applyZoom(double scale, CGPoint anchorInView) {
  const auto d = delegate();
  UIViewPtr view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
  if (!view) return;
  const double old = zoomScale_;
  const CGPoint offset = contentOffset();
  // The content point under the anchor stays put. At scale 1 with offset 100 and anchor 50 it is
  // 150; at scale 2 it lies at 300, so the new offset is 250 before clamping.
  const CGPoint anchorInContent{(anchorInView.x + offset.x) / old, (anchorInView.y + offset.y) / old};
  const foundation::Value oldValue = old;
  zoomScale_ = scale;
  const CGSize size = view->bounds().size;
  view->setTransform(CGAffineTransform::makeScale(scale, scale));
  // The transform scales about the centre, so the centre moves to half the scaled size to keep the
  // view's top left corner at the content origin.
  view->setCenter({size.width * scale / 2, size.height * scale / 2});
  // Must precede the clamping below, which reads the new content size.
  setContentSize({size.width * scale, size.height * scale});
  applyOffset(clampedOffset(
      {anchorInContent.x * scale - anchorInView.x, anchorInContent.y * scale - anchorInView.y}));
  if (old != scale) didChangeValueForKey("zoomScale", oldValue);
  d->scrollViewDidZoom(*this);
}

void UIScrollView::setZoomScale(double scale, bool animated) {
  const double s = clamp(scale, minimumZoomScale_, maximumZoomScale_);
  const CGSize size = bounds().size;
  const CGPoint middle{size.width / 2, size.height / 2};
  if (!animated) {
    applyZoom(s, middle);
    return;
  }
  // The block captures locals by reference, so it relies on being run before animateWithDuration
  // returns.
  UIView::animateWithDuration(kScrollAnimationDuration, [&] { applyZoom(s, middle); }, endZoomingLater());
}

void UIScrollView::zoomToRect(const CGRect& rect, bool animated) {
  const CGSize size = bounds().size;
  // The tighter side decides: a 160 x 160 rect in a 320 x 480 view gives min(2, 3) = 2. An empty
  // rect asks for the maximum scale.
  const double fit = rect.size.width > 0 && rect.size.height > 0
                         ? std::min(size.width / rect.size.width, size.height / rect.size.height)
                         : maximumZoomScale_;
  const double s = clamp(fit, minimumZoomScale_, maximumZoomScale_);
  const auto zoom = [this, rect, size, s] {
    // The scale goes first because the centring offset is clamped against the resized content.
    // With a middle of 200 at scale 2 in a view 320 wide, that offset is 400 - 160 = 240.
    applyZoom(s, {0, 0});
    applyOffset(clampedOffset({rect.midX() * s - size.width / 2, rect.midY() * s - size.height / 2}));
  };
  if (!animated) {
    zoom();
    return;
  }
  UIView::animateWithDuration(kScrollAnimationDuration, zoom, endZoomingLater());
}

UIView::Completion UIScrollView::endZoomingLater() {
  return whileAlive([this](bool) {
    auto d = delegate();
    if (d) d->scrollViewDidEndZooming(*this, d->viewForZoomingInScrollView(*this).get(), zoomScale_);
  });
}

void UIScrollView::handlePinch() {
  const auto d = delegate();
  UIViewPtr view = d ? d->viewForZoomingInScrollView(*this) : nullptr;
  // Equal limits, as by default, turn pinching off.
  if (!view || minimumZoomScale_ >= maximumZoomScale_) return;
  const CGPoint location = pinch_->locationInView(this);
  const CGPoint offset = contentOffset();
  switch (pinch_->state()) {
    case UIGestureRecognizerState::Began:
      zooming_ = true;
      pinchStartScale_ = zoomScale_;
      d->scrollViewWillBeginZooming(*this, view.get());
      [[fallthrough]];
    case UIGestureRecognizerState::Changed:
      // The scale is relative to the start of the pinch: 1.5 pinched by 2 asks for 3. The location
      // includes the scrolled origin, so the offset is taken off to get an anchor within the
      // visible area.
      applyZoom(clamp(pinchStartScale_ * pinch_->scale(), minimumZoomScale_, maximumZoomScale_),
                {location.x - offset.x, location.y - offset.y});
      break;
    case UIGestureRecognizerState::Ended:
    case UIGestureRecognizerState::Cancelled:
      if (!zooming_) break;
      zooming_ = false;
      d->scrollViewDidEndZooming(*this, view.get(), zoomScale_);
      break;
    default:
      break;
  }
}

}  // namespace uikit
