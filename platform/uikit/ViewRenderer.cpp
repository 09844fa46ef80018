#include "platform/uikit/ViewRenderer.h"

#include <algorithm>
#include <memory>

#include "platform/uikit/ButtonAlert.h"
#include "platform/uikit/SimulatedKeyboard.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace uikit {
namespace {

// Corners a shape-layer mask rounds; a plain layer mask clips to its frame.
void clipToMask(const CALayer& mask, CGContext& context) {
  const CGRect frame = mask.frame();
  if (const auto* shape = dynamic_cast<const CAShapeLayer*>(&mask)) {
    const UIBezierPath& path = shape->path();
    const CGRect rect{{frame.minX() + path.rect.minX(), frame.minY() + path.rect.minY()}, path.rect.size};
    context.clipToRoundedRect(rect, std::max(path.cornerRadii.width, path.cornerRadii.height), path.corners);
    return;
  }
  context.clipToRoundedRect(frame, mask.cornerRadius());
}

bool castsShadow(const CALayer& layer) { return layer.shadowOpacity() > 0 && layer.shadowColor(); }

void drawBorder(const CALayer& layer, CGContext& context) {
  const double width = layer.borderWidth();
  if (width <= 0 || !layer.borderColor()) return;
  const CGRect b = layer.bounds();
  context.saveGState();
  context.setStrokeColor(layer.borderColor());
  context.setLineWidth(width);
  const CGRect inset{{b.minX() + width / 2, b.minY() + width / 2}, {b.size.width - width, b.size.height - width}};
  context.strokeRoundedRect(inset, std::max(0.0, layer.cornerRadius() - width / 2));
  context.restoreGState();
}

void drawSubtree(UIView& view, CGContext& context);
void drawLayerTree(const CALayer& layer, CGContext& context);

// Moves the context from the superlayer's space into the layer's own.
void enterLayer(const CALayer& layer, CGContext& context) {
  const CGRect b = layer.bounds();
  context.translateCTM(layer.position().x, layer.position().y);
  context.concatCTM(layer.affineTransform());
  context.translateCTM(-b.minX() - layer.anchorPoint().x * b.size.width,
                       -b.minY() - layer.anchorPoint().y * b.size.height);
}

// The layer's own image and its added sublayers, above the view's content.
void drawLayerContents(const CALayer& layer, CGContext& context) {
  if (layer.contents()) context.drawImage(*layer.contents(), layer.bounds());
  for (const auto& sublayer : layer.sublayers()) drawLayerTree(*sublayer, context);
}

// The view in its own coordinates: everything but its place in the superview.
void drawContents(UIView& view, CGContext& context) {
  const CALayer& layer = *view.layer();
  const CGRect b = view.bounds();
  const double alpha = view.alpha() * layer.opacity();
  const bool shadow = castsShadow(layer);
  const bool group = alpha < 1 || shadow;
  if (group) context.beginTransparencyLayer();
  context.saveGState();
  if (layer.mask()) clipToMask(*layer.mask(), context);
  if (layer.masksToBounds()) context.clipToRoundedRect(b, layer.cornerRadius());
  if (view.backgroundColor()) {
    context.setFillColor(view.backgroundColor());
    context.fillRoundedRect(b, layer.cornerRadius());
  }
  UIGraphicsPushContext(context);
  context.saveGState();
  view.drawRect(b);
  context.restoreGState();
  UIGraphicsPopContext();
  const auto children = view.subviews();
  for (const auto& child : children) drawSubtree(*child, context);
  drawLayerContents(layer, context);
  drawBorder(layer, context);
  context.restoreGState();
  if (shadow) {
    // As on the phone, the shadow takes the shape of everything the view
    // draws: its background, its content and its subviews.
    context.endTransparencyLayerWithShadow(
        {layer.shadowColor(), layer.shadowOpacity(), layer.shadowOffset(), layer.shadowRadius()}, b, alpha);
  } else if (group) {
    context.endTransparencyLayer(alpha);
  }
}

// The view in its superview's coordinates.
void drawSubtree(UIView& view, CGContext& context) {
  if (view.isHidden() || view.alpha() <= 0 || view.layer()->opacity() <= 0) return;
  context.saveGState();
  enterLayer(*view.layer(), context);
  drawContents(view, context);
  context.restoreGState();
}

// A layer added on its own, in its superlayer's coordinates.
void drawLayerTree(const CALayer& layer, CGContext& context) {
  if (layer.opacity() <= 0) return;
  const bool group = layer.opacity() < 1;
  context.saveGState();
  enterLayer(layer, context);
  if (group) context.beginTransparencyLayer();
  if (layer.mask()) clipToMask(*layer.mask(), context);
  if (layer.masksToBounds()) context.clipToRoundedRect(layer.bounds(), layer.cornerRadius());
  drawLayerContents(layer, context);
  drawBorder(layer, context);
  if (group) context.endTransparencyLayer(layer.opacity());
  context.restoreGState();
}

}  // namespace

void renderView(UIView& view, CGContext& context) {
  // The screen lays out pending views before it shows a frame; without it
  // a view sized after its last layout (a button's title) draws nothing.
  view.layoutIfNeeded();
  const CGRect b = view.bounds();
  context.saveGState();
  context.translateCTM(-b.minX(), -b.minY());
  drawContents(view, context);
  context.restoreGState();
  // The keyboard, then the alerts on screen, lie over every window, oldest first.
  if (dynamic_cast<UIWindow*>(&view)) {
    SimulatedKeyboard::shared().drawOverScreen(context);
    for (const auto& alert : ButtonAlert::visibleAlerts()) alert->drawOverScreen(context, {{0, 0}, b.size});
  }
}

UIImagePtr renderToImage(UIView& view, double scale) {
  CGContext context(view.bounds().size, scale > 0 ? scale : UIScreen::mainScreen().scale());
  renderView(view, context);
  return context.makeImage();
}

bool renderToPNG(UIView& view, const std::string& path, double scale) {
  CGContext context(view.bounds().size, scale > 0 ? scale : UIScreen::mainScreen().scale());
  renderView(view, context);
  return context.writePNG(path);
}

}  // namespace uikit
