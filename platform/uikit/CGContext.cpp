/*
 * Draws shapes, gradients, images, text, shadows and blurs onto a cairo ARGB32 surface and hands
 * the result out as a UIImage or a PNG file. Callers work in points, which a scale set in the
 * constructor turns into pixels, and fills, strokes and glyphs all share cairo's one current
 * source. Text is laid out, fitted to its rectangle, given its shadows and then drawn glyph by
 * glyph. Transparency layers and shadows go through cairo groups, whose pushes and pops must pair
 * up, and a blur rewrites the pixels of whichever group is innermost at that moment.
 */
#include "platform/uikit/CGContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/uikit/GlyphFaces.h"
#include "platform/uikit/TextAttachmentSize.h"
#include "platform/uikit/TextFitting.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/TextShaper.h"

namespace uikit {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Passes of the box blur: three boxes come close to a Gaussian.
constexpr int kBlurPasses = 3;
// Opacity of a text shadow without a colour of its own (black at a third).
constexpr double kDefaultShadowAlpha = 1.0 / 3;

cairo_t* cr(void* handle) { return static_cast<cairo_t*>(handle); }

// A null colour becomes a fully transparent source, so with the normal blend mode it draws
// nothing.
void setSource(cairo_t* c, const UIColorPtr& color) {
  if (color) {
    cairo_set_source_rgba(c, color->red(), color->green(), color->blue(), color->alpha());
  } else {
    cairo_set_source_rgba(c, 0, 0, 0, 0);
  }
}

cairo_matrix_t toCairo(const CGAffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

// The pixels of an image surface cairo made, or nullptr when it could not
// make it (a side past its limit, no memory).
unsigned char* pixelsOf(cairo_surface_t* surface) {
  return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_data(surface) : nullptr;
}

// A cairo surface of the image's pixels (premultiplied, native-endian ARGB);
// nullptr when cairo cannot hold them.
cairo_surface_t* surfaceOf(const UIImage& image) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight());
  cairo_surface_flush(surface);
  unsigned char* data = pixelsOf(surface);
  // Cairo answers a failed creation with an error surface, not a null pointer, so it still has to
  // be destroyed here.
  if (!data) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  const int stride = cairo_image_surface_get_stride(surface);
  const std::vector<uint8_t>& rgba = image.rgba();
  for (int y = 0; y < image.pixelHeight(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * image.pixelWidth() + x) * UIImage::kChannels];
      const uint32_t a = p[3];
      // Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. A
      // channel of 255 gives exactly the alpha, so no colour ends up above its alpha, as
      // premultiplied pixels require.
      const auto pre = [a](uint32_t v) { return (v * a + 127) / 255; };
      row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  // Cairo has to be told that the pixels were written behind its back, or it may draw from an
  // older cached copy.
  cairo_surface_mark_dirty(surface);
  return surface;
}

// One horizontal or vertical box-blur pass over a premultiplied ARGB region:
// a running sum over the window, edges clamped to the region.
void boxBlurPass(uint32_t* pixels, int stride, int width, int height, int radius, bool horizontal) {
  // The stride here counts pixels, not bytes. The same loop serves both directions: a line is a
  // row when horizontal and a column otherwise.
  const int length = horizontal ? width : height;
  const int lines = horizontal ? height : width;
  std::vector<uint32_t> line(static_cast<size_t>(length));
  for (int l = 0; l < lines; ++l) {
    const auto at = [&](int i) -> uint32_t& {
      return horizontal ? pixels[static_cast<size_t>(l) * stride + i] : pixels[static_cast<size_t>(i) * stride + l];
    };
    // The line is copied first because results are written in place, while the running sum still
    // has to subtract the original values of pixels already overwritten.
    for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(i);
    int sum[4] = {0, 0, 0, 0};
    const auto add = [&](int k, int sign) {
      const uint32_t p = line[static_cast<size_t>(k)];
      for (int ch = 0; ch < 4; ++ch) sum[ch] += sign * static_cast<int>((p >> (ch * 8)) & 0xFF);
    };
    // The window of pixel 0 reaches from 0 to the radius, or to the line's end if that comes
    // sooner.
    for (int k = 0; k <= std::min(length - 1, radius); ++k) add(k, 1);
    for (int i = 0; i < length; ++i) {
      // Near an edge the window holds fewer pixels, and dividing by the real count keeps edges
      // from darkening. With length 10 and radius 2, pixel 0 averages 3 pixels and pixel 5
      // averages 5.
      const int count = std::min(length - 1, i + radius) - std::max(0, i - radius) + 1;
      uint32_t out = 0;
      // Half the count is added to round to nearest. An average of bytes stays within a byte, so
      // no channel spills into the next.
      for (int ch = 0; ch < 4; ++ch) out |= static_cast<uint32_t>((sum[ch] + count / 2) / count) << (ch * 8);
      at(i) = out;
      // Slides the window on for pixel i + 1: one pixel enters on the right and one leaves on the
      // left, so the cost does not grow with the radius.
      if (i + radius + 1 < length) add(i + radius + 1, 1);
      if (i - radius >= 0) add(i - radius, -1);
    }
  }
}

// Pixels along a side of `points` at `scale`: at least one, at most the
// longest side a picture may have.
int pixelsAlong(double points, double scale) {
  const double pixels = points * scale;
  // Written as a negation so that NaN also ends up as one pixel.
  if (!(pixels >= 1)) return 1;
  // The limit is applied before the conversion, so a huge or infinite length cannot overflow the
  // integer.
  return static_cast<int>(std::lround(std::min(pixels, double(UIImage::kMaxPixelSide))));
}

// `scale`, lowered where `size` would pass a side or the pixel budget.
double fittedScale(CGSize size, double scale) {
  // A zero, negative, infinite or NaN scale counts as 1.
  double fitted = scale > 0 && std::isfinite(scale) ? scale : 1;
  for (double side : {size.width, size.height}) {
    if (side * fitted > UIImage::kMaxPixelSide) fitted = UIImage::kMaxPixelSide / side;
  }
  const double area = size.width * size.height * fitted * fitted;
  // The area grows with the square of the scale, so the square root of the excess is taken off:
  // four times over the budget halves the scale. This only lowers the scale, so the side limits
  // met above still hold.
  if (area > double(UIImage::kDefaultMaxPixels)) fitted *= std::sqrt(double(UIImage::kDefaultMaxPixels) / area);
  return fitted;
}

}  // namespace

// The pixel sizes are computed from scale_, not from the scale passed in, so scale_ has to be
// declared before them in the class: members are initialised in declaration order. It may come out
// lower than the scale asked for.
CGContext::CGContext(CGSize size, double scale)
    : size_(size),
      scale_(fittedScale(size, scale)),
      pixelWidth_(pixelsAlong(size.width, scale_)),
      pixelHeight_(pixelsAlong(size.height, scale_)) {
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_);
  cairo_ = cairo_create(static_cast<cairo_surface_t*>(surface_));
  // Cairo ignores drawing on a context in an error state, so the drawing methods need no test of
  // their own; the methods that hand out pixels check this flag.
  usable_ = pixelsOf(static_cast<cairo_surface_t*>(surface_)) != nullptr &&
            cairo_status(cr(cairo_)) == CAIRO_STATUS_SUCCESS;
  // From here on all coordinates are points: at scale 2, the point (10, 10) lands on pixel (20,
  // 20).
  cairo_scale(cr(cairo_), scale_, scale_);
  // Glyphs sit where the layout measured them: no hinting of outlines or
  // advances.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  // Grey antialiasing whatever the machine's font settings say, so a screen
  // draws the same pixels everywhere.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  cairo_set_font_options(cr(cairo_), options);
  cairo_font_options_destroy(options);
}

CGContext::~CGContext() {
  cairo_destroy(cr(cairo_));
  cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
}

// A saved state covers the clip, matrix, source, operator and line width. Each save needs its
// restore: one restore too many puts the cairo context in an error state, and nothing after it is
// drawn.
void CGContext::saveGState() { cairo_save(cr(cairo_)); }
void CGContext::restoreGState() { cairo_restore(cr(cairo_)); }
void CGContext::translateCTM(double tx, double ty) { cairo_translate(cr(cairo_), tx, ty); }
void CGContext::scaleCTM(double sx, double sy) {
  // A zero factor would make the matrix impossible to invert, which cairo treats as an error that
  // stops all later drawing, so the call is ignored.
  if (sx != 0 && sy != 0) cairo_scale(cr(cairo_), sx, sy);
}
void CGContext::rotateCTM(double radians) { cairo_rotate(cr(cairo_), radians); }
void CGContext::concatCTM(const CGAffineTransform& transform) {
  // A transform that flattens everything to a line draws nothing.
  if (std::abs(transform.a * transform.d - transform.b * transform.c) < 1e-12) {
    // An empty clip hides everything until the enclosing state is restored, and spares cairo a
    // matrix it cannot invert.
    cairo_rectangle(cr(cairo_), 0, 0, 0, 0);
    cairo_clip(cr(cairo_));
    return;
  }
  const cairo_matrix_t m = toCairo(transform);
  cairo_transform(cr(cairo_), &m);
}

// Fill and stroke colours set the same cairo source, so whichever was set last is used by both.
void CGContext::setFillColor(const UIColorPtr& color) { setSource(cr(cairo_), color); }
void CGContext::setStrokeColor(const UIColorPtr& color) { setSource(cr(cairo_), color); }
void CGContext::setLineWidth(double width) { cairo_set_line_width(cr(cairo_), width); }
void CGContext::setAlpha(double alpha) {
  // Applies to the colour last set: a colour's own alpha times `alpha`.
  cairo_pattern_t* source = cairo_get_source(cr(cairo_));
  double r = 0, g = 0, b = 0, a = 0;
  // Only a plain colour can be changed this way; a gradient, image or group as the source is left
  // alone. Repeated calls multiply: 0.5 twice on an opaque colour leaves 0.25.
  if (cairo_pattern_get_rgba(source, &r, &g, &b, &a) == CAIRO_STATUS_SUCCESS) {
    cairo_set_source_rgba(cr(cairo_), r, g, b, a * alpha);
  }
}

void CGContext::setBlendMode(CGBlendMode mode) {
  cairo_operator_t op = CAIRO_OPERATOR_OVER;
  switch (mode) {
    case CGBlendMode::Normal: op = CAIRO_OPERATOR_OVER; break;
    case CGBlendMode::Multiply: op = CAIRO_OPERATOR_MULTIPLY; break;
    // This operator and the next also clear what lies outside the drawn shape, as far as the clip
    // reaches, so callers should clip first if the rest must stay.
    case CGBlendMode::SourceIn: op = CAIRO_OPERATOR_IN; break;
    case CGBlendMode::DestinationIn: op = CAIRO_OPERATOR_DEST_IN; break;
    case CGBlendMode::Copy: op = CAIRO_OPERATOR_SOURCE; break;
  }
  cairo_set_operator(cr(cairo_), op);
}

void CGContext::fillRect(const CGRect& rect) {
  cairo_rectangle(cr(cairo_), rect.minX(), rect.minY(), rect.size.width, rect.size.height);
  cairo_fill(cr(cairo_));
}

void CGContext::fillLinearGradient(const CGRect& rect, CGPoint start, CGPoint end,
                                   const std::vector<CGGradientStop>& stops) {
  cairo_t* c = cr(cairo_);
  cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  for (const CGGradientStop& stop : stops) {
    // Stops without a colour are left out, and the gradient runs between the remaining ones.
    if (!stop.color) continue;
    cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.color->red(), stop.color->green(),
                                      stop.color->blue(), stop.color->alpha());
  }
  // Beyond the start and end points the outermost colours go on, so a rectangle larger than the
  // gradient line is still filled.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  // The save and restore give back the colour set before, which the gradient would otherwise
  // replace.
  cairo_save(c);
  cairo_set_source(c, pattern);
  cairo_rectangle(c, rect.minX(), rect.minY(), rect.size.width, rect.size.height);
  cairo_fill(c);
  cairo_restore(c);
  cairo_pattern_destroy(pattern);
}

void CGContext::strokeRect(const CGRect& rect) {
  // The line is centred on the rectangle's edge, so half its width falls outside.
  cairo_rectangle(cr(cairo_), rect.minX(), rect.minY(), rect.size.width, rect.size.height);
  cairo_stroke(cr(cairo_));
}

void CGContext::roundedRectPath(const CGRect& rect, double radius, unsigned corners) {
  cairo_t* c = cr(cairo_);
  // The radius is held to half the shorter side, so that opposite corners cannot overlap: 30 on a
  // 100 × 40 rectangle becomes 20.
  const double r = std::clamp(radius, 0.0, std::min(rect.size.width, rect.size.height) / 2);
  // The corner numbers are the UIRectCorner bits. A corner not asked for gets radius 0, and its
  // arc shrinks to the sharp corner point.
  const auto rr = [&](unsigned corner) { return (corners & corner) ? r : 0.0; };
  const double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
  // Starts afresh, or cairo would draw a line from any earlier current point to the first arc.
  cairo_new_sub_path(c);
  // The arcs go clockwise on screen from the top right corner, and cairo joins the end of each to
  // the start of the next with a straight edge.
  cairo_arc(c, x1 - rr(2), y0 + rr(2), rr(2), -kPi / 2, 0);
  cairo_arc(c, x1 - rr(8), y1 - rr(8), rr(8), 0, kPi / 2);
  cairo_arc(c, x0 + rr(4), y1 - rr(4), rr(4), kPi / 2, kPi);
  cairo_arc(c, x0 + rr(1), y0 + rr(1), rr(1), kPi, 3 * kPi / 2);
  cairo_close_path(c);
}

void CGContext::fillRoundedRect(const CGRect& rect, double radius, unsigned corners) {
  roundedRectPath(rect, radius, corners);
  cairo_fill(cr(cairo_));
}

void CGContext::strokeRoundedRect(const CGRect& rect, double radius, unsigned corners) {
  roundedRectPath(rect, radius, corners);
  cairo_stroke(cr(cairo_));
}

void CGContext::clipToRect(const CGRect& rect) {
  // A clip can only shrink: it is intersected with the one in force, and restoring an earlier
  // saved state is the way to widen it again.
  cairo_rectangle(cr(cairo_), rect.minX(), rect.minY(), rect.size.width, rect.size.height);
  cairo_clip(cr(cairo_));
}

void CGContext::clipToRoundedRect(const CGRect& rect, double radius, unsigned corners) {
  roundedRectPath(rect, radius, corners);
  cairo_clip(cr(cairo_));
}

void CGContext::clearRect(const CGRect& rect) {
  cairo_save(cr(cairo_));
  // Makes the pixels transparent whatever colour is set; the restore brings the caller's blend
  // mode back.
  cairo_set_operator(cr(cairo_), CAIRO_OPERATOR_CLEAR);
  fillRect(rect);
  cairo_restore(cr(cairo_));
}

void CGContext::drawImage(const UIImage& image, const CGRect& rect, double alpha) {
  const CGSize oriented = image.orientedPixelSize();
  if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0 || rect.size.width <= 0 || rect.size.height <= 0) return;
  cairo_t* c = cr(cairo_);
  cairo_surface_t* surface = surfaceOf(image);
  if (!surface) return;
  cairo_save(c);
  cairo_translate(c, rect.minX(), rect.minY());
  // The last matrix set acts first on a point: stored pixels are turned upright, then scaled to
  // the rectangle, then moved to its corner. The scale therefore uses the oriented size, such as
  // 300 × 400 for a picture stored as 400 × 300 on its side.
  cairo_scale(c, rect.size.width / oriented.width, rect.size.height / oriented.height);
  const cairo_matrix_t orientation = toCairo(image.orientationTransform());
  cairo_transform(c, &orientation);
  cairo_set_source_surface(c, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
  // Repeating the border pixels keeps smoothing from mixing transparency into the picture's edges.
  // It also makes the source endless, so the clip below is what confines the paint to the picture.
  cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
  cairo_rectangle(c, 0, 0, image.pixelWidth(), image.pixelHeight());
  cairo_clip(c);
  cairo_paint_with_alpha(c, std::clamp(alpha, 0.0, 1.0));
  cairo_restore(c);
  cairo_surface_destroy(surface);
}

void CGContext::drawText(const NSAttributedString& text, const CGRect& rect, size_t maxLines, bool singleLine,
                         bool centreVertically) {
  // A single line is laid out without a width limit so that it does not wrap, whatever maxLines
  // says; fitting it to the rectangle is left to fitLines.
  const TextLayout layout(text, singleLine ? TextLayout::kUnbounded : rect.size.width, singleLine ? 1 : maxLines);
  const std::vector<FittedLine> lines = fitLines(text, layout, rect.size);
  double top = rect.minY();
  const double used = lines.empty() ? 0 : lines.back().line->top + lines.back().line->height();
  // Text 20 high in a rectangle 40 high starts 10 lower; text that fills or exceeds the height
  // starts at the top.
  if (centreVertically && used < rect.size.height) top += (rect.size.height - used) / 2;
  cairo_t* c = cr(cairo_);
  cairo_save(c);
  clipToRect(rect);
  // All shadows go down before any glyph, so the shadow of one letter never covers its neighbour.
  drawTextShadows(text, lines, {rect.minX(), top}, rect);
  // Read after the clip to the rectangle, so lines and glyphs outside either that or the caller's
  // own clip are skipped.
  const CGRect visible = clipBounds();
  for (const FittedLine& line : lines) {
    const double baseline = top + line.line->top + line.line->ascent;
    if (!lineShows(*line.line, top, visible, 0)) continue;
    for (const FittedGlyph& glyph : line.glyphs) {
      const double pen = rect.minX() + glyph.x;
      if (!glyphShows(glyph, pen, line.line->height(), visible, 0)) continue;
      const TextAttributes attributes = text.attributesAtIndex(glyph.index);
      // An ellipsis may carry the index of an attachment it replaces; it is then drawn as text,
      // not as the picture.
      if (attributes.attachment && !glyph.ellipsis) {
        drawAttachment(*attributes.attachment, pen, baseline);
        continue;
      }
      setSource(c, attributes.foregroundColor ? attributes.foregroundColor : UIColor::blackColor());
      drawCluster(glyph, attributes.font, {pen, baseline}, false);
    }
  }
  cairo_restore(c);
}

CGRect CGContext::clipBounds() const {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // Cairo gives these extents in the current user space, so they compare directly with drawing
  // coordinates.
  cairo_clip_extents(cr(cairo_), &x1, &y1, &x2, &y2);
  return {{x1, y1}, {x2 - x1, y2 - y1}};
}

bool CGContext::lineShows(const TextLine& line, double top, const CGRect& visible, double reach) {
  // A glyph's ink may stand out of its line box by up to a line's height.
  const double margin = line.height() + reach;
  const double lineTop = top + line.top;
  return lineTop - margin < visible.maxY() && lineTop + line.height() + margin > visible.minY();
}

bool CGContext::glyphShows(const FittedGlyph& glyph, double pen, double lineHeight, const CGRect& visible,
                           double reach) {
  // A glyph's ink may stand out of its advance by up to a line's height.
  const double margin = lineHeight + reach;
  return pen - margin < visible.maxX() && pen + glyph.advance + margin > visible.minX();
}

void CGContext::drawCluster(const FittedGlyph& glyph, const UIFontPtr& font, CGPoint pen, bool asShadow) {
  // The ellipsis is shaped once, as any text is.
  static const std::shared_ptr<const ShapedText> ellipsis =
      TextShaper::shared().shape(std::u16string(1, static_cast<char16_t>(kEllipsis)), 0, 1);
  if (!glyph.ellipsis && glyph.cluster->space) return;  // spaces leave no ink
  const ShapedGlyph* glyphs = glyph.ellipsis ? ellipsis->glyphs.data() : glyph.cluster->glyphs;
  const size_t count = glyph.ellipsis ? ellipsis->glyphs.size() : glyph.cluster->glyphCount;
  const UIFontPtr f = font ? font : UIFont::systemFontOfSize(TextLayout::kDefaultFontSize);
  for (size_t i = 0; i < count; ++i) {
    const ShapedGlyph& shaped = glyphs[i];
    // Shaped offsets are fractions of the font size with y pointing up, hence the minus sign. An x
    // of 0.5 at 16 points moves the glyph 8 points to the right.
    drawGlyph(shaped, *f, {pen.x + shaped.x * f->pointSize(), pen.y - shaped.y * f->pointSize()}, asShadow);
  }
}

void CGContext::drawGlyph(const ShapedGlyph& shaped, const UIFont& font, CGPoint pen, bool asShadow) {
  const GlyphFaces::Glyph face = GlyphFaces::shared().glyphFor(shaped.face, shaped.index, font.isBold());
  cairo_t* c = cr(cairo_);
  if (face.picture) {
    // The colour picture, made at its face's one size, scaled to the font's.
    auto* picture = static_cast<cairo_surface_t*>(face.picture);
    // A picture made at 128 pixels per em is drawn at 0.125 for a 16 point font.
    const double scale = font.pointSize() / face.pixelsPerEm;
    cairo_save(c);
    cairo_translate(c, pen.x + face.left * scale, pen.y - face.top * scale);
    cairo_scale(c, scale, scale);
    if (asShadow) {
      // Used as a mask, the picture lends only its shape, filled with the shadow colour already
      // set as the source.
      cairo_mask_surface(c, picture, 0, 0);
    } else {
      cairo_set_source_surface(c, picture, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
      cairo_paint(c);
    }
    cairo_restore(c);
    return;
  }
  if (!face.face) return;
  cairo_set_font_face(c, static_cast<cairo_font_face_t*>(face.face));
  cairo_set_font_size(c, font.pointSize());
  cairo_glyph_t g{face.index, pen.x, pen.y};
  cairo_show_glyphs(c, &g, 1);
}

void CGContext::drawTextShadows(const NSAttributedString& text, const std::vector<FittedLine>& lines, CGPoint origin,
                                const CGRect& rect) {
  double reach = 0;
  bool any = false;
  for (const FittedLine& line : lines) {
    for (const FittedGlyph& glyph : line.glyphs) {
      if (const NSShadowPtr& shadow = text.attributesAtIndex(glyph.index).shadow) {
        any = true;
        // How far a shadow may stand from its glyph: a blur of 4 with offset (0, 2) gives 6. The
        // largest value over the whole text serves every line.
        reach = std::max({reach, shadow->shadowBlurRadius + std::abs(shadow->shadowOffset.width),
                          shadow->shadowBlurRadius + std::abs(shadow->shadowOffset.height)});
      }
    }
  }
  if (!any) return;
  // The shadows are drawn apart and blurred together, then laid under the text.
  const CGRect visible = clipBounds();
  cairo_t* c = cr(cairo_);
  cairo_push_group(c);
  double blur = 0;
  for (const FittedLine& line : lines) {
    const double baseline = origin.y + line.line->top + line.line->ascent;
    if (!lineShows(*line.line, origin.y, visible, reach)) continue;
    for (const FittedGlyph& glyph : line.glyphs) {
      if (!glyphShows(glyph, origin.x + glyph.x, line.line->height(), visible, reach)) continue;
      const TextAttributes attributes = text.attributesAtIndex(glyph.index);
      const NSShadowPtr& shadow = attributes.shadow;
      if (!shadow || (attributes.attachment && !glyph.ellipsis)) continue;
      // The group is blurred once as a whole, so the widest blur among the shadows drawn applies
      // to all of them.
      blur = std::max(blur, shadow->shadowBlurRadius);
      setSource(c, shadow->shadowColor ? shadow->shadowColor : UIColor::colorWithWhite(0, kDefaultShadowAlpha));
      drawCluster(glyph, attributes.font,
                  {origin.x + glyph.x + shadow->shadowOffset.width, baseline + shadow->shadowOffset.height}, true);
    }
  }
  // Must come before the pop, while the group holding only the shadows is still the drawing
  // target.
  blurDrawn(rect, blur);
  cairo_pop_group_to_source(c);
  cairo_paint(c);
}

void CGContext::drawAttachment(const NSTextAttachment& attachment, double pen, double baseline) {
  if (!attachment.image) return;
  // The bounds' origin is measured up from the baseline.
  const CGSize size = attachmentDisplaySize(attachment);
  // With an image 20 high, a bounds y of -4 and the baseline at 100, the box runs from 84 to 104,
  // that is 4 below the baseline.
  const CGRect box{{pen + attachment.bounds.minX(), baseline - attachment.bounds.minY() - size.height}, size};
  drawImage(*attachment.image, box);
}

// A push also saves the graphics state, so clip, matrix and colour changes made inside the layer
// end with it. Exactly one of the two end methods must follow.
void CGContext::beginTransparencyLayer() { cairo_push_group(cr(cairo_)); }

void CGContext::endTransparencyLayer(double alpha) {
  // The popped group stays the current source, so a colour has to be set again before the next
  // fill.
  cairo_pop_group_to_source(cr(cairo_));
  cairo_paint_with_alpha(cr(cairo_), std::clamp(alpha, 0.0, 1.0));
}

void CGContext::endTransparencyLayerWithShadow(const CGLayerShadow& shadow, const CGRect& extent, double alpha) {
  cairo_t* c = cr(cairo_);
  // The layer's content is kept as a pattern because it is used twice: as the mask that shapes the
  // shadow, then as the picture painted over it.
  cairo_pattern_t* content = cairo_pop_group(c);
  cairo_push_group(c);
  cairo_save(c);
  cairo_translate(c, shadow.offset.width, shadow.offset.height);
  setSource(c, shadow.color);
  cairo_mask(c, content);
  cairo_restore(c);
  const double reach = shadow.radius * 2;
  // The blurred region covers the content both in place and shifted, plus twice the radius around
  // it. For content from 0 to 50 in height, offset -3 and radius 4, it runs from -11 to 58.
  blurDrawn({{extent.minX() + std::min(0.0, shadow.offset.width) - reach,
              extent.minY() + std::min(0.0, shadow.offset.height) - reach},
             {extent.size.width + std::abs(shadow.offset.width) + 2 * reach,
              extent.size.height + std::abs(shadow.offset.height) + 2 * reach}},
            shadow.radius);
  cairo_pop_group_to_source(c);
  // The shadow is painted first so that it lies beneath the content, and fades with the layer:
  // opacity 0.5 at alpha 0.8 paints at 0.4.
  cairo_paint_with_alpha(c, std::clamp(shadow.opacity * alpha, 0.0, 1.0));
  cairo_set_source(c, content);
  cairo_paint_with_alpha(c, std::clamp(alpha, 0.0, 1.0));
  cairo_pattern_destroy(content);
}

void CGContext::blurBackdrop(const CGRect& rect, double radius, const UIColorPtr& tint) {
  // The blur comes first, so the tint lies evenly over the softened picture; a null tint leaves
  // just the blur.
  blurDrawn(rect, radius);
  cairo_t* c = cr(cairo_);
  cairo_save(c);
  setSource(c, tint);
  fillRect(rect);
  cairo_restore(c);
}

void CGContext::blurDrawn(const CGRect& rect, double radius) {
  if (radius <= 0) return;
  cairo_t* c = cr(cairo_);
  cairo_surface_t* target = cairo_get_group_target(c);
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // The matrix may rotate, so all four corners are mapped and their bounding box is blurred; for
    // a turned rectangle that is more than the rectangle itself.
    for (CGPoint p : {CGPoint{rect.minX(), rect.minY()}, CGPoint{rect.maxX(), rect.minY()},
                      CGPoint{rect.minX(), rect.maxY()}, CGPoint{rect.maxX(), rect.maxY()}}) {
      cairo_user_to_device(c, &p.x, &p.y);
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    double offsetX = 0, offsetY = 0;
    // A group's surface may cover just the clipped area, and this offset leads from device
    // coordinates to its own pixels: device x 120 with offset -100 is column 20.
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    // Rounding outwards takes in partly covered pixels, and the clamp keeps the region on the
    // surface; a rectangle wholly outside becomes empty and is skipped below.
    const int x0 = std::clamp(static_cast<int>(std::floor(minX + offsetX)), 0, width);
    const int y0 = std::clamp(static_cast<int>(std::floor(minY + offsetY)), 0, height);
    const int x1 = std::clamp(static_cast<int>(std::ceil(maxX + offsetX)), 0, width);
    const int y1 = std::clamp(static_cast<int>(std::ceil(maxY + offsetY)), 0, height);
    // The radius is shared among the passes, whose spreads add up: 6 points at scale 2 are 12
    // pixels, or 4 for each pass. At least 1, so a small radius still blurs.
    const int boxRadius = std::max(1, static_cast<int>(std::lround(radius * scale_ / kBlurPasses)));
    cairo_surface_flush(target);
    // A group cairo could not make has no pixels to blur.
    unsigned char* data = pixelsOf(target);
    if (data && x1 > x0 && y1 > y0) {
      // Cairo gives the stride in bytes, while boxBlurPass steps through four-byte pixels.
      const int stride = cairo_image_surface_get_stride(target) / 4;
      auto* pixels = reinterpret_cast<uint32_t*>(data) + static_cast<size_t>(y0) * stride + x0;
      for (int pass = 0; pass < kBlurPasses; ++pass) {
        boxBlurPass(pixels, stride, x1 - x0, y1 - y0, boxRadius, true);
        boxBlurPass(pixels, stride, x1 - x0, y1 - y0, boxRadius, false);
      }
      cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
    }
  }
}

UIImagePtr CGContext::makeImage() {
  if (!usable_) return nullptr;
  auto* surface = static_cast<cairo_surface_t*>(surface_);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Widened before multiplying, so a large picture does not overflow int.
  std::vector<uint8_t> rgba(static_cast<size_t>(pixelWidth_) * pixelHeight_ * UIImage::kChannels);
  uint8_t* out = rgba.data();
  for (int y = 0; y < pixelHeight_; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < pixelWidth_; ++x, out += UIImage::kChannels) {
      // Cairo keeps colour premultiplied by alpha; an image keeps it
      // straight. Most pixels of a drawing are opaque or clear, and need
      // no division.
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      uint32_t r = (p >> 16) & 0xFF;
      uint32_t g = (p >> 8) & 0xFF;
      uint32_t b = p & 0xFF;
      if (a != 0xFF && a != 0) {
        // Undoes the premultiplication with rounding: 100 at alpha 128 gives 25564 / 128 = 199.
        // The limit of 255 catches a channel that stands above its alpha.
        r = std::min(255u, (r * 255 + a / 2) / a);
        g = std::min(255u, (g * 255 + a / 2) / a);
        b = std::min(255u, (b * 255 + a / 2) / a);
      }
      out[0] = static_cast<uint8_t>(r);
      out[1] = static_cast<uint8_t>(g);
      out[2] = static_cast<uint8_t>(b);
      out[3] = static_cast<uint8_t>(a);
    }
  }
  // The fitted scale goes along with the pixels, not the one first asked for, since it is the one
  // they were drawn at.
  return std::make_shared<UIImage>(pixelWidth_, pixelHeight_, std::move(rgba), scale_);
}

bool CGContext::writePNG(const std::string& path) {
  if (!usable_) return false;
  auto* surface = static_cast<cairo_surface_t*>(surface_);
  // Finishes any drawing cairo still holds back before the surface is read; a file that cannot be
  // written gives false.
  cairo_surface_flush(surface);
  return cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace uikit
