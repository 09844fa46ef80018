#pragma once
// A headless view: geometry through its layer (frame, bounds, center,
// transform), look (alpha, hidden, background colour, clipping), identity
// (tag), touch handling (user interaction, hit testing) and the view tree.
// A view owns its subviews; a subview knows its superview without owning it.
//
// Property changes made inside an animation block (UIView::animateWithDuration
// and friends) take effect in the model at once and leave an animation in
// flight on the layer; the block's completion runs on the main run loop once
// delay + duration of clock time have passed.
//
// The toolkit's thread rule: views, controls, labels and whatever measures or
// draws their text run on the main thread only, as on the phone. A class
// that may be used from other threads says so in its own header (fonts,
// colours, images, the font faces and the text shaper); code that prepares
// a view's content elsewhere hands plain values to the main thread, which
// measures and draws them. Text is shaped by HarfBuzz, whose language list
// is freed as the process exits: a thread that could still be shaping then
// would read freed memory, and the main thread is the one sure to be done.
//
// Thread safety: main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Lifeline.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIResponder.h"

namespace uikit {

class UIGestureRecognizer;
class UIViewController;
class UIWindow;

enum class UIViewContentMode { ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Center = 4 };

// Options of view animations (bit flags as the phone numbers them).
enum UIViewAnimationOptions : unsigned long {
  UIViewAnimationOptionAllowUserInteraction = 1 << 1,
  UIViewAnimationOptionCurveEaseInOut = 0 << 16,
  UIViewAnimationOptionCurveEaseOut = 2 << 16,
  UIViewAnimationOptionCurveLinear = 3 << 16,
  UIViewKeyframeAnimationOptionCalculationModeCubic = 3 << 10,
};

class UIView : public UIResponder, public std::enable_shared_from_this<UIView> {
 public:
  using Animations = std::function<void()>;
  using Completion = std::function<void(bool finished)>;

  UIView() = default;
  explicit UIView(const CGRect& frame);
  virtual ~UIView();
  UIView(const UIView&) = delete;
  UIView& operator=(const UIView&) = delete;

  // Geometry.
  CGRect frame() const { return layer_->frame(); }
  void setFrame(const CGRect& frame);
  CGRect bounds() const { return layer_->bounds(); }
  void setBounds(const CGRect& bounds);
  CGPoint center() const { return layer_->position(); }
  void setCenter(const CGPoint& center);
  CGAffineTransform transform() const { return layer_->affineTransform(); }
  void setTransform(const CGAffineTransform& transform);
  const std::shared_ptr<CALayer>& layer() const { return layer_; }
  UIEdgeInsets layoutMargins() const { return layoutMargins_; }
  void setLayoutMargins(const UIEdgeInsets& margins) { layoutMargins_ = margins; }

  // Look.
  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  const UIColorPtr& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(UIColorPtr color);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  UIViewContentMode contentMode() const { return contentMode_; }
  void setContentMode(UIViewContentMode mode) { contentMode_ = mode; }
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  // A panel keeps every tap that lands in it, whatever lies there: no
  // recogniser of the views around it hears the tap (TouchDriver.h states
  // whose a tap is).
  bool keepsTaps() const { return keepsTaps_; }
  void setKeepsTaps(bool keeps) { keepsTaps_ = keeps; }

  // The tree. Adding a view that has a superview moves it; adding a view
  // already in this view brings it to the front.
  void addSubview(const std::shared_ptr<UIView>& view);
  void insertSubview(const std::shared_ptr<UIView>& view, size_t index);
  void bringSubviewToFront(const std::shared_ptr<UIView>& view);
  void sendSubviewToBack(const std::shared_ptr<UIView>& view);
  // Leaving a window ends the editing of any input inside (forced). What
  // the controllers of the views inside present goes too, as cancelled
  // (UIViewController.h): a screen that leaves takes its presentations along.
  void removeFromSuperview();
  const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
  std::shared_ptr<UIView> superview() const;
  // The window the view is in, or nullptr.
  UIWindow* window() const;
  // Called on a view and every view under it once it entered a window or
  // left one (window() tells which), as on the phone: a view holding costly
  // drawings gives them up off screen. A tree placed from one window into
  // another hears it too.
  virtual void didMoveToWindow() {}
  bool isDescendantOfView(const UIView* view) const;
  // This view or the first descendant (depth first) with the tag.
  std::shared_ptr<UIView> viewWithTag(long tag);

  // Layout.
  virtual void layoutSubviews() {}
  void setNeedsLayout() { needsLayout_ = true; }
  // Runs layoutSubviews where it is pending, this view first, then subviews.
  void layoutIfNeeded();
  virtual CGSize sizeThatFits(const CGSize& size) const;
  void sizeToFit();

  // Touches.
  virtual bool pointInside(CGPoint point) const;
  // The deepest visible, touchable view under a point of this view's space.
  // A view may override it (answer another view, or act on what was hit)
  // as on the phone; touches and taps all find their view through it.
  virtual std::shared_ptr<UIView> hitTest(CGPoint point);
  CGPoint convertPointToView(CGPoint point, const UIView* view) const;
  CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
  // Delivers a tap that the hit test chose; controls fire their actions.
  virtual void handleTap() {}
  // Gesture recognisers get the touches on this view and its subviews.
  void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
  void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
  const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
  // The controller whose view this is, else the superview.
  UIResponder* nextResponder() const override;
  // Makes the first responder resign when it is this view or inside it.
  bool endEditing(bool force);

  // Draws the view's own content into the current context
  // (UIGraphicsGetCurrentContext) in its bounds' coordinates when the tree
  // is drawn; background, border and subviews are drawn around it.
  virtual void drawRect(const CGRect&) {}

  // A view's readable text (labels, button titles) for finding and
  // describing views; empty when it shows none.
  virtual std::string describedText() const { return {}; }

  // Animations (see the header comment).
  static void animateWithDuration(double duration, const Animations& animations,
                                  const Completion& completion = nullptr);
  static void animateWithDuration(double duration, double delay, unsigned long options,
                                  const Animations& animations, const Completion& completion);
  static void animateWithDuration(double duration, double delay, double dampingRatio, double velocity,
                                  unsigned long options, const Animations& animations,
                                  const Completion& completion);
  static void animateKeyframesWithDuration(double duration, double delay, unsigned long options,
                                           const Animations& animations, const Completion& completion);
  // Inside a keyframe block: one keyframe over a share of the duration.
  static void addKeyframeWithRelativeStartTime(double relativeStart, double relativeDuration,
                                               const Animations& animations);

 protected:
  // Only a view in a window can be first responder: one off screen (a
  // screen's late focus after it went away) takes no focus and raises no
  // keyboard.
  bool isReachable() const override { return window() != nullptr; }
  // Tells the running animation block, if any, that a property changes.
  void willChangeAnimatable(const char* key);
  virtual void didChangeSize() { setNeedsLayout(); }
  // `call` wrapped for a handler the toolkit keeps past this call (a
  // gesture's action, a timer, an animation's completion): it does nothing
  // once this view is gone and keeps the view alive while it runs. Every
  // such handler that calls into a view goes through here.
  template <typename Call>
  auto whileAlive(Call call) {
    return lifeline_.bind(this, std::move(call));
  }
  // `call` once on the main thread `seconds` from now, unless this view has
  // gone (the one delayed call: Lifeline.h).
  template <typename Call>
  void after(double seconds, Call call) {
    lifeline_.after(this, seconds, std::move(call));
  }

 private:
  CGPoint pointToWindow(CGPoint point) const;
  CGPoint pointFromWindow(CGPoint point) const;
  void detachFromSuperview();
  // Out of the superview, with the editing ended and the window told; what
  // is presented from inside stays (a presentation covering this view).
  void leaveSuperview();
  // Calls didMoveToWindow on this view and the views under it.
  void tellMovedToWindow();
  // This tree has left its window: what was put up over it goes too,
  // before any view in it hears that it left.
  void leftWindow();

  std::shared_ptr<CALayer> layer_ = std::make_shared<CALayer>();
  UIEdgeInsets layoutMargins_{8, 8, 8, 8};
  double alpha_ = 1;
  bool hidden_ = false;
  UIColorPtr backgroundColor_;
  UIViewContentMode contentMode_ = UIViewContentMode::ScaleToFill;
  long tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool keepsTaps_ = false;
  bool needsLayout_ = false;
  std::vector<std::shared_ptr<UIView>> subviews_;
  std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
  UIView* superview_ = nullptr;  // not owned; cleared when either side goes
  friend class UIViewController;
  UIViewController* viewController_ = nullptr;  // the controller owns this view; it clears this
  foundation::Lifeline lifeline_;
};

using UIViewPtr = std::shared_ptr<UIView>;

}  // namespace uikit
