/*
 * Maintains the view tree and answers questions that depend on it: focus, layout, hit testing and
 * point conversion. A parent owns its children through subviews_, while superview_ is a plain back
 * pointer that must be kept in step with that list. Inserting and removing therefore go through
 * detachFromSuperview, and compare windows before and after to decide who is told. Geometry lives
 * in the layer; its setters announce the animatable key before they change the value.
 */
#include "platform/uikit/UIView.h"

#include <algorithm>

#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace uikit {
namespace {
// Views this transparent or less do not take touches.
constexpr double kMinimumTouchableAlpha = 0.01;
}  // namespace

UIView::UIView(const CGRect& frame) { layer_->setFrame(frame); }

// Children and recognizers may outlive this view through other owners, so their plain back
// pointers are cleared here rather than left dangling.
UIView::~UIView() {
  for (const auto& view : subviews_) view->superview_ = nullptr;
  for (const auto& recognizer : gestureRecognizers_) recognizer->view_ = nullptr;
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
  if (!recognizer || recognizer->view_ == this) return;
  // A recognizer belongs to one view at a time, so adding it here takes it from its former view.
  if (UIView* previous = recognizer->view_) previous->removeGestureRecognizer(recognizer);
  recognizer->view_ = this;
  gestureRecognizers_.push_back(recognizer);
}

UIResponder* UIView::nextResponder() const {
  // The view controller comes before the superview, so events pass through it on their way up the
  // tree.
  if (viewController_) return viewController_;
  return superview_;
}

bool UIView::endEditing(bool force) {
  auto* first = dynamic_cast<UIView*>(UIResponder::current());
  // True also means there was nothing to end: no view has the focus, or the one that has it lies
  // outside this tree.
  if (!first || !first->isDescendantOfView(this)) return true;
  if (force) {
    first->forgoFirstResponder();
    return true;
  }
  return first->resignFirstResponder();
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
  if (!recognizer || recognizer->view_ != this) return;
  recognizer->view_ = nullptr;
  std::erase(gestureRecognizers_, recognizer);
}

void UIView::setFrame(const CGRect& frame) {
  const CGSize old = bounds().size;
  willChangeAnimatable("position");
  willChangeAnimatable("bounds");
  layer_->setFrame(frame);
  // A pure move, such as an untransformed 100 by 44 view going from y 0 to y 50, does not count as
  // a size change.
  if (!(old == frame.size)) didChangeSize();
}

void UIView::setBounds(const CGRect& bounds) {
  const CGSize old = this->bounds().size;
  willChangeAnimatable("bounds");
  layer_->setBounds(bounds);
  if (!(old == bounds.size)) didChangeSize();
}

void UIView::setCenter(const CGPoint& center) {
  willChangeAnimatable("position");
  layer_->setPosition(center);
}

void UIView::setTransform(const CGAffineTransform& transform) {
  willChangeAnimatable("transform");
  layer_->setAffineTransform(transform);
}

void UIView::setAlpha(double alpha) {
  willChangeAnimatable("opacity");
  alpha_ = alpha;
}

void UIView::setBackgroundColor(UIColorPtr color) {
  willChangeAnimatable("backgroundColor");
  backgroundColor_ = std::move(color);
}

void UIView::detachFromSuperview() {
  if (!superview_) return;
  auto& siblings = superview_->subviews_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
  superview_ = nullptr;
  if (it != siblings.end()) siblings.erase(it);  // may release this view: touch nothing after
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
  insertSubview(view, subviews_.size());
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, size_t index) {
  // Refusing the view itself and its ancestors keeps the tree free of cycles, which would make the
  // walks up superview_ endless.
  if (!view || view.get() == this || isDescendantOfView(view.get())) return;
  const std::shared_ptr<UIView> keep = view;
  // Must be read before the view is detached, since window() follows superview_.
  const UIWindow* before = view->window();
  if (view->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    const size_t from = static_cast<size_t>(it - subviews_.begin());
    subviews_.erase(it);
    // The index refers to the list before the removal. Moving A to 2 in A, B, C leaves B, C and
    // lowers the index to 1, giving B, A, C.
    if (index > from) --index;
  } else {
    view->detachFromSuperview();
  }
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<long>(index), view);
  view->superview_ = this;
  // Reordering, or moving within one window or between two trees that have none, tells no one.
  if (window() == before) return;
  if (before) view->leftWindow();
  view->tellMovedToWindow();
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
  if (view && view->superview_ == this) insertSubview(view, subviews_.size());
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
  if (view && view->superview_ == this) insertSubview(view, 0);
}

void UIView::removeFromSuperview() {
  if (!superview_) return;
  // The parent's list may hold the last reference, so this one keeps the view alive for the steps
  // after the detach.
  const std::shared_ptr<UIView> keep = weak_from_this().lock();
  leaveSuperview();
  UIViewController::endPresentationsIn(*this);
}

void UIView::leaveSuperview() {
  // An input leaving the screen gives up its focus, as on the phone, and the
  // keyboard goes down with it.
  const bool inWindow = window() != nullptr;
  // Has to come before the detach, while the view is still in its window.
  if (inWindow) endEditing(true);
  detachFromSuperview();
  if (!inWindow) return;
  leftWindow();
  tellMovedToWindow();
}

void UIView::leftWindow() { ButtonAlert::dismissAlertsOver(*this); }

void UIView::tellMovedToWindow() {
  didMoveToWindow();
  // A view may change the tree while it hears it.
  const auto children = subviews_;
  for (const auto& view : children) view->tellMovedToWindow();
}

std::shared_ptr<UIView> UIView::superview() const {
  return superview_ ? superview_->weak_from_this().lock() : nullptr;
}

UIWindow* UIView::window() const {
  for (const UIView* v = this; v; v = v->superview_) {
    if (auto* w = dynamic_cast<UIWindow*>(const_cast<UIView*>(v))) return w;
  }
  return nullptr;
}

bool UIView::isDescendantOfView(const UIView* view) const {
  // The walk starts at the view itself, so a view counts as its own descendant; a null argument
  // gives false.
  for (const UIView* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(long tag) {
  // Searches depth first, this view before its children, and the first match wins.
  if (tag_ == tag) return weak_from_this().lock();
  for (const auto& view : subviews_) {
    if (auto found = view->viewWithTag(tag)) return found;
  }
  return nullptr;
}

void UIView::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared before the call, so that a layout request made during layoutSubviews is kept for the
    // next pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  // Children are visited even when this view needed no layout, from a copy because laying out may
  // change the list.
  const auto children = subviews_;
  for (const auto& view : children) view->layoutIfNeeded();
}

CGSize UIView::sizeThatFits(const CGSize&) const { return bounds().size; }

void UIView::sizeToFit() {
  const CGSize fit = sizeThatFits(bounds().size);
  const CGRect f = frame();
  // The origin stays put, so a change of size moves the centre.
  setFrame({f.origin, fit});
}

bool UIView::pointInside(CGPoint point) const { return bounds().containsPoint(point); }

std::shared_ptr<UIView> UIView::hitTest(CGPoint point) {
  if (hidden_ || !userInteractionEnabled_ || alpha_ <= kMinimumTouchableAlpha) return nullptr;
  if (!pointInside(point)) return nullptr;
  // Later subviews lie in front, so the search runs backwards. As the point has already passed
  // pointInside, a child's part outside its parent's bounds gets no touches by default.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const CGPoint inChild = (*it)->layer_->convertFromSuperlayer(point);
    if (auto hit = (*it)->hitTest(inChild)) return hit;
  }
  return weak_from_this().lock();
}

CGPoint UIView::pointToWindow(CGPoint point) const {
  // Stops at the root without applying the root's own layer, so the result is in the root's space
  // even when the tree has no window.
  for (const UIView* v = this; v->superview_; v = v->superview_) point = v->layer_->convertToSuperlayer(point);
  return point;
}

CGPoint UIView::pointFromWindow(CGPoint point) const {
  std::vector<const UIView*> chain;
  for (const UIView* v = this; v->superview_; v = v->superview_) chain.push_back(v);
  // The chain was gathered from this view upwards but must be applied from the outside in. With
  // plain frames, a view at (10, 20) in a parent at (5, 5) turns (40, 40) into (35, 35), then (25,
  // 15).
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) point = (*it)->layer_->convertFromSuperlayer(point);
  return point;
}

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
  // Goes by way of the root, so the result has meaning only if both views share one; a null view
  // stands for the root itself.
  const CGPoint inRoot = pointToWindow(point);
  return view ? view->pointFromWindow(inRoot) : inRoot;
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
  const CGPoint inRoot = view ? view->pointToWindow(point) : point;
  return pointFromWindow(inRoot);
}

}  // namespace uikit
