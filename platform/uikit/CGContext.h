#pragma once
// A drawing context over a cairo bitmap: the current transform (points to
// pixels), fills, strokes, rounded rectangles, clipping, images, text and
// transparency layers. Coordinates are points with y growing downwards, as
// UIKit draws; the bitmap holds pointSize × scale pixels.
//
// Text is drawn as TextLayout shaped and placed it, glyph by glyph, with
// cairo faces made from the same font files FontFace reads, so what is
// measured is what is drawn. Only the lines and glyphs within the clip are
// drawn, so a text far longer than its box costs no more than what shows.
//
// Thread safety: one context per thread; the shared glyph faces are guarded.

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/Geometry.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

namespace uikit {

struct FittedGlyph;
struct FittedLine;
struct ShapedGlyph;
struct TextLine;

// A layer's shadow: its colour and opacity, where it falls, how far it blurs.
// A colour a gradient takes at `location` (0 at its start, 1 at its end).
struct CGGradientStop {
  double location = 0;
  UIColorPtr color;
};

struct CGLayerShadow {
  UIColorPtr color;
  double opacity = 0;
  CGSize offset;
  double radius = 0;  // points
};

enum class CGBlendMode : int { Normal = 0, Multiply = 1, SourceIn = 2, DestinationIn = 3, Copy = 4 };

class CGContext {
 public:
  // A transparent bitmap of `size` points at `scale` pixels per point (at
  // least one pixel each way). A bitmap that would pass the picture limits
  // (UIImage::kMaxPixelSide a side, UIImage::kDefaultMaxPixels in all) is
  // made at the lower scale that fits them. When cairo cannot make it all
  // the same, the context is not usable: drawing does nothing, makeImage
  // gives nil and writePNG false.
  CGContext(CGSize size, double scale);
  ~CGContext();
  CGContext(const CGContext&) = delete;
  CGContext& operator=(const CGContext&) = delete;

  CGSize size() const { return size_; }
  double scale() const { return scale_; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  bool isUsable() const { return usable_; }

  void saveGState();
  void restoreGState();
  void translateCTM(double tx, double ty);
  void scaleCTM(double sx, double sy);
  void rotateCTM(double radians);
  void concatCTM(const CGAffineTransform& transform);

  void setFillColor(const UIColorPtr& color);
  void setStrokeColor(const UIColorPtr& color);
  void setLineWidth(double width);
  void setAlpha(double alpha);
  void setBlendMode(CGBlendMode mode);

  void fillRect(const CGRect& rect);
  void strokeRect(const CGRect& rect);
  // Fills `rect` with colours that change along the line from `start` to
  // `end` through `stops` (in order of location), each end's colour
  // carried on beyond it.
  void fillLinearGradient(const CGRect& rect, CGPoint start, CGPoint end, const std::vector<CGGradientStop>& stops);
  // A rectangle with the given corners rounded by `radius` (all corners
  // when `corners` is 0xF).
  void fillRoundedRect(const CGRect& rect, double radius, unsigned corners = 0xF);
  void strokeRoundedRect(const CGRect& rect, double radius, unsigned corners = 0xF);
  void clipToRect(const CGRect& rect);
  void clipToRoundedRect(const CGRect& rect, double radius, unsigned corners = 0xF);
  // Clears the bitmap inside `rect` to transparent.
  void clearRect(const CGRect& rect);

  // Draws the image (in its orientation) stretched over `rect`.
  void drawImage(const UIImage& image, const CGRect& rect, double alpha = 1);

  // Draws laid-out text in `rect` (glyphs over their blurred shadows,
  // attachments' images on the baseline): at most `maxLines` lines (0: any),
  // wrapped at the rectangle's width unless `singleLine`, fitted to the
  // rectangle by each paragraph's line-break mode and aligned by its style
  // (TextFitting.h), centred vertically when `centreVertically`, clipped to
  // the rectangle.
  void drawText(const NSAttributedString& text, const CGRect& rect, size_t maxLines, bool singleLine,
                bool centreVertically);

  // Group drawing: everything until endTransparencyLayer is drawn apart, then
  // composited once with `alpha`.
  void beginTransparencyLayer();
  void endTransparencyLayer(double alpha);
  // Ends the group as a layer with a shadow does: first the shadow (the
  // group's shape in the shadow's colour, moved and blurred within `extent`
  // widened by the blur), then the group, both composited with `alpha`.
  void endTransparencyLayerWithShadow(const CGLayerShadow& shadow, const CGRect& extent, double alpha);

  // Blurs what is already drawn under `rect` (a box blur of `radius` points,
  // three passes, close to a Gaussian) and lays `tint` over it.
  void blurBackdrop(const CGRect& rect, double radius, const UIColorPtr& tint);

  // The bitmap as an image at the context's scale (straight alpha); nil
  // when the context is not usable.
  UIImagePtr makeImage();
  // Writes the bitmap as a PNG file; false when it cannot be written.
  bool writePNG(const std::string& path);

 private:
  void roundedRectPath(const CGRect& rect, double radius, unsigned corners);
  void drawAttachment(const NSTextAttachment& attachment, double pen, double baseline);
  // The current clip's bounds in user space.
  CGRect clipBounds() const;
  // Whether a line (whose layout starts at `top`) or a fitted glyph may leave
  // ink within `visible`, its ink reaching `reach` further (a shadow's).
  static bool lineShows(const TextLine& line, double top, const CGRect& visible, double reach);
  static bool glyphShows(const FittedGlyph& glyph, double pen, double lineHeight, const CGRect& visible,
                         double reach);
  // Draws a fitted cluster's glyphs (or the ellipsis) from `pen` (its left
  // edge on the baseline) in the current source.
  void drawCluster(const FittedGlyph& glyph, const UIFontPtr& font, CGPoint pen, bool asShadow);
  // Draws one shaped glyph at `pen` in the current source; a colour glyph
  // keeps its colours, or as a shadow takes the source's.
  void drawGlyph(const ShapedGlyph& shaped, const UIFont& font, CGPoint pen, bool asShadow);
  void drawTextShadows(const NSAttributedString& text, const std::vector<FittedLine>& lines, CGPoint origin,
                       const CGRect& rect);
  // Blurs what the current group holds under `rect` (three box passes).
  void blurDrawn(const CGRect& rect, double radius);

  CGSize size_;
  double scale_;
  int pixelWidth_;
  int pixelHeight_;
  void* surface_;  // cairo_surface_t
  void* cairo_;    // cairo_t
  bool usable_;
};

}  // namespace uikit
