#pragma once
// A scroll view: content size, content offset (the origin of its bounds),
// content insets, dragging with the finger, deceleration, paging, bouncing
// at the edges and zooming one content view.
//
// Touches reach it through its pan gesture recogniser (a drag scrolls the
// content) and its pinch recogniser (zooms the delegate's view for zooming).
// Deceleration, settling onto a page, bouncing back from an overscroll and
// animated offset changes run frame by frame on the main run loop, so the
// delegate hears scrollViewDidScroll for every frame, in the platform's
// order: will begin dragging, did scroll..., will end dragging (with the
// release velocity in points per millisecond and a target offset it may
// change), did end dragging (will decelerate), will begin decelerating, did
// scroll..., did end decelerating.
//
// Observable key paths (NSKeyValueObserving): "contentOffset",
// "contentSize", "contentInset", "zoomScale" and "pan.state".
//
// Setting the offset without animation stops any running deceleration or
// scrolling animation where it stands. It clips to its bounds unless told
// otherwise.
//
// Thread safety: main thread only.

#include <memory>

#include "platform/foundation/Timer.h"
#include "platform/uikit/InteractionTunables.h"
#include "platform/uikit/NSKeyValueObserving.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UIPinchGestureRecognizer.h"
#include "platform/uikit/UIView.h"

namespace uikit {

class UIScrollView;

// Every method is optional.
class UIScrollViewDelegate {
 public:
  virtual ~UIScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(UIScrollView&) {}
  virtual void scrollViewWillBeginDragging(UIScrollView&) {}
  // `velocity` in points per millisecond; `targetContentOffset` may be moved.
  virtual void scrollViewWillEndDragging(UIScrollView&, CGPoint /*velocity*/, CGPoint* /*targetContentOffset*/) {}
  virtual void scrollViewDidEndDragging(UIScrollView&, bool /*decelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(UIScrollView&) {}
  virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) {}
  virtual UIViewPtr viewForZoomingInScrollView(UIScrollView&) { return nullptr; }
  virtual void scrollViewWillBeginZooming(UIScrollView&, UIView* /*view*/) {}
  virtual void scrollViewDidZoom(UIScrollView&) {}
  virtual void scrollViewDidEndZooming(UIScrollView&, UIView* /*view*/, double /*scale*/) {}
};

inline constexpr double UIScrollViewDecelerationRateNormal = kDecelerationRateNormal;
inline constexpr double UIScrollViewDecelerationRateFast = kDecelerationRateFast;

class UIScrollView : public UIView, public NSKeyValueObservable {
 public:
  UIScrollView();
  explicit UIScrollView(const CGRect& frame);
  ~UIScrollView() override;

  std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { delegate_ = delegate; }

  CGSize contentSize() const { return contentSize_; }
  void setContentSize(const CGSize& size);
  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(const CGPoint& offset, bool animated = false);
  UIEdgeInsets contentInset() const { return contentInset_; }
  // Inside an animation block the change is animated like any view
  // property: the new insets hold at once.
  void setContentInset(const UIEdgeInsets& inset);
  // Scrolls the least distance that shows `rect` (content coordinates).
  void scrollRectToVisible(const CGRect& rect, bool animated);

  // Behaviour switches.
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontalIndicator_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalIndicator_ = shows; }
  bool showsVerticalScrollIndicator() const { return showsVerticalIndicator_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVerticalIndicator_ = shows; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
  double decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(double rate) { decelerationRate_ = rate; }

  // What the finger and the content are doing.
  bool isTracking() const { return tracking_; }
  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  bool isZooming() const { return zooming_; }
  const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
  const std::shared_ptr<UIPinchGestureRecognizer>& pinchGestureRecognizer() const { return pinch_; }

  // Zooming the delegate's view for zooming.
  double zoomScale() const { return zoomScale_; }
  void setZoomScale(double scale, bool animated = false);
  double minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(double scale) { minimumZoomScale_ = scale; }
  double maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }
  // Zooms so that `rect` (in the zoomed view's own space) fills the view.
  void zoomToRect(const CGRect& rect, bool animated);

  // A finger dragged from `from` to `to` (points of the superview) over
  // `seconds` of clock time in steady steps, then lifted: moves the clock
  // and runs the main loop as it goes. The release velocity is the
  // finger's last speed. Tests drive the view with it.
  void drag(CGPoint from, CGPoint to, double seconds);

  foundation::Value valueForKeyPath(const std::string& keyPath) const override;

 protected:
  // Called after every change of the offset (subclasses lay out rows).
  virtual void contentOffsetDidChange() {}
  // The nearest offset inside the scrollable range.
  CGPoint clampedOffset(CGPoint offset) const;
  // Where a released drag comes to rest, given where it would coast to
  // and its velocity in points per millisecond; before the delegate's say.
  virtual CGPoint restingOffset(CGPoint proposed, CGPoint /*velocity*/) const { return proposed; }

 private:
  class PanStateForwarder;
  struct Animation;

  void setUp();
  // Sets the offset as it stands, telling observers and the delegate.
  void applyOffset(CGPoint offset);
  CGPoint minimumOffset() const;
  CGPoint maximumOffset() const;
  bool scrollsHorizontally() const;
  bool scrollsVertically() const;
  CGPoint draggedOffset(CGPoint translation) const;
  CGPoint releaseTarget(CGPoint velocity) const;
  double pagedTarget(double offset, double start, double velocity, double page, double minimum,
                     double maximum) const;

  void handlePan();
  void endDragging();
  void handlePinch();
  void applyZoom(double scale, CGPoint anchorInView);
  // The completion of an animated zoom: tells the delegate the zoom ended.
  Completion endZoomingLater();

  // Runs the offset to `target` over `duration` frame by frame; `finished`
  // runs once it lands. Replaces any running animation.
  void animateOffset(CGPoint target, double duration, std::function<void()> finished);
  void stepAnimation();
  void stopAnimation();
  void finishDecelerating();

  std::weak_ptr<UIScrollViewDelegate> delegate_;
  CGSize contentSize_;
  UIEdgeInsets contentInset_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool showsHorizontalIndicator_ = true;
  bool showsVerticalIndicator_ = true;
  bool scrollsToTop_ = true;
  double decelerationRate_ = UIScrollViewDecelerationRateNormal;

  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  bool zooming_ = false;
  CGPoint dragStartOffset_;
  double zoomScale_ = 1;
  double minimumZoomScale_ = 1;
  double maximumZoomScale_ = 1;
  double pinchStartScale_ = 1;

  std::shared_ptr<UIPanGestureRecognizer> pan_ = std::make_shared<UIPanGestureRecognizer>();
  std::shared_ptr<UIPinchGestureRecognizer> pinch_ = std::make_shared<UIPinchGestureRecognizer>();
  std::shared_ptr<PanStateForwarder> panForwarder_;
  std::unique_ptr<Animation> animation_;
  std::shared_ptr<foundation::Timer> frameTimer_;
};

}  // namespace uikit
