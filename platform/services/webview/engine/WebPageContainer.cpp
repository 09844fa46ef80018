#include "platform/services/webview/engine/WebPageContainer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Unicode.h"
#include "platform/services/webview/engine/WebPageHtmlElements.h"
#include "platform/services/webview/engine/WebPageLimits.h"
#include "platform/services/webview/engine/WebPageMargins.h"
#include "platform/services/webview/engine/WebPageStyleFilter.h"
#include "platform/services/webview/engine/WebPageWords.h"
#include "platform/services/webview/engine/WebURL.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIColor.h"

namespace services {
namespace {

// Weights from this one are drawn bold (CSS "bold" is 700, "normal" 400).
constexpr int kBoldWeight = 600;
// The underline's place below the baseline and its thickness, in ems.
constexpr double kUnderlineOffsetEm = 0.1;
constexpr double kUnderlineThicknessEm = 0.06;
// The typeface has no italic of its own: italic text is drawn slanted
// (oblique), leaning this far right for each point above its baseline, as
// browsers slant a face that lacks one.
constexpr double kObliqueSlant = 0.2;
// The overrides (with no width) a run is drawn in, so the toolkit shows
// each of its characters in the direction its line gives it: reversed
// when right to left, whatever their own direction, as the algorithm
// shows an override's run, brackets mirrored and letters joined.
constexpr const char* kLeftToRightOverride = "\u202D";
constexpr const char* kRightToLeftOverride = "\u202E";
constexpr const char* kPopDirectionalFormatting = "\u202C";

// Whether `c` is an embedding, override or isolate, or a closer of one.
bool isExplicitControl(char32_t c) { return (c >= U'\u202A' && c <= U'\u202E') || (c >= U'\u2066' && c <= U'\u2069'); }

// `run` as the toolkit draws it all in one direction: its explicit
// controls, which gave the line its levels already, left out (so none
// turns part of it again), inside an override of that direction.
std::string forcedRun(const std::string& run, bool rightToLeft) {
  std::string forced = rightToLeft ? kRightToLeftOverride : kLeftToRightOverride;
  for (const char32_t c : foundation::UTF8::codePoints(run)) {
    if (!isExplicitControl(c)) foundation::UTF8::append(forced, c);
  }
  return forced + kPopDirectionalFormatting;
}

// The font families drawn monospaced: the generic one, the toolkit's
// monospaced face by its name, and the monospaced faces phones and
// computers have by theirs. Every other family is drawn with the system
// face, as a browser that has only these two faces draws it: it takes the
// first family a page names.
constexpr std::array kMonospaceFamilies{"monospace", "dejavu sans mono", "courier new", "courier",
                                        "menlo", "monaco", "consolas"};

// One name of a font-family list, without its quotes and white space, in lower case.
std::string familyName(std::string_view name) {
  constexpr std::string_view kTrimmed = " \t\n\r\f\"'";
  const size_t first = name.find_first_not_of(kTrimmed);
  if (first == std::string_view::npos) return {};
  name = name.substr(first, name.find_last_not_of(kTrimmed) - first + 1);
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// The toolkit's family for a font-family list: that of its first name.
uikit::FontFamily familyOf(std::string_view families) {
  while (!families.empty()) {
    const size_t comma = families.find(',');
    const std::string name = familyName(families.substr(0, comma));
    if (!name.empty()) {
      const bool monospaced = std::find(kMonospaceFamilies.begin(), kMonospaceFamilies.end(), name) !=
                              kMonospaceFamilies.end();
      return monospaced ? uikit::FontFamily::Monospace : uikit::FontFamily::System;
    }
    families = comma == std::string_view::npos ? std::string_view{} : families.substr(comma + 1);
  }
  return uikit::FontFamily::System;
}

// The toolkit's font of `family` at `points`.
uikit::UIFontPtr toolkitFont(uikit::FontFamily family, int points, bool bold) {
  if (family == uikit::FontFamily::Monospace) return uikit::UIFont::monospacedSystemFontOfSize(points, bold);
  return bold ? uikit::UIFont::boldSystemFontOfSize(points) : uikit::UIFont::systemFontOfSize(points);
}

uikit::UIColorPtr colorOf(const litehtml::web_color& color) {
  constexpr double kChannel = 255.0;
  return uikit::UIColor::colorWithRed(color.red / kChannel, color.green / kChannel, color.blue / kChannel,
                                      color.alpha / kChannel);
}

uikit::CGRect rectOf(const litehtml::position& pos) {
  return uikit::CGRectMake(pos.x, pos.y, pos.width, pos.height);
}

}  // namespace

WebPageContainer::WebPageContainer(std::string baseURL, PictureRequest requestPicture)
    : baseURL_(std::move(baseURL)), requestPicture_(std::move(requestPicture)) {}

WebPageContainer::~WebPageContainer() = default;

std::string WebPageContainer::resolve(const std::string& reference) const {
  return resolveWebURL(baseURL_, reference);
}

std::string WebPageContainer::resolveLink(const std::string& href) const { return resolveWebLink(baseURL_, href); }

// Fonts.

litehtml::uint_ptr WebPageContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                                 litehtml::font_style style, unsigned int decoration,
                                                 litehtml::font_metrics* fm) {
  // The toolkit's two families draw every page, italics slanted.
  const int points = std::max(1, size);
  uikit::UIFontPtr font = toolkitFont(familyOf(faceName ? faceName : ""), points, weight >= kBoldWeight);
  const bool sized = size >= kLeastShownFontSize;
  if (fm) {
    fm->ascent = sized ? pixelsOf(std::ceil(font->ascender())) : 0;
    fm->descent = sized ? pixelsOf(std::ceil(font->descender())) : 0;
    fm->height = sized ? pixelsOf(std::ceil(font->lineHeight())) : 0;
    fm->x_height = sized ? pixelsOf(std::round(font->pointSize() * kXHeightEm)) : 0;
    fm->draw_spaces = decoration != litehtml::font_decoration_none;
  }
  const litehtml::uint_ptr handle = nextFont_++;
  fonts_[handle] = Font{std::move(font), decoration, style == litehtml::fontStyleItalic, sized};
  return handle;
}

void WebPageContainer::delete_font(litehtml::uint_ptr hFont) { fonts_.erase(hFont); }

const WebPageContainer::Font* WebPageContainer::fontOf(litehtml::uint_ptr handle) const {
  const auto found = fonts_.find(handle);
  return found == fonts_.end() ? nullptr : &found->second;
}

int WebPageContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) {
  const Font* font = fontOf(hFont);
  if (!font || !font->sized || !text) return 0;
  return pixelsOf(std::ceil(font->font->advanceOfText(text)));
}

void WebPageContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                                 litehtml::web_color color, const litehtml::position& pos) {
  const Font* font = fontOf(hFont);
  if (!font || !font->sized || !text) return;
  uikit::CGContext& context = begin(hdc);
  const auto ordered = orderedWords_.find({pos.x, pos.y, text});
  if (ordered == orderedWords_.end()) {
    drawRun(context, *font, color, text, {static_cast<double>(pos.x), static_cast<double>(pos.y)}, pos.height);
  } else {
    const std::string& word = ordered->second.text;
    for (const WebPageWordRun& run : ordered->second.runs) {
      drawRun(context, *font, color, forcedRun(word.substr(run.begin, run.end - run.begin), run.rightToLeft),
              {pos.x + run.x, static_cast<double>(pos.y)}, pos.height);
    }
  }
  end(context);
}

void WebPageContainer::drawRun(uikit::CGContext& context, const Font& font, litehtml::web_color color,
                               const std::string& text, uikit::CGPoint origin, double height) {
  const uikit::UIFont& f = *font.font;
  // The text's box: as wide as it measures, a line high; its baseline lies
  // an ascent below the top, where litehtml put it.
  const double width = std::ceil(f.advanceOfText(text)) + 1;
  const uikit::CGRect box = uikit::CGRectMake(origin.x, origin.y, width, std::max(height, f.lineHeight()));
  if (font.italic) {
    const double baseline = origin.y + f.ascender();
    context.saveGState();
    context.translateCTM(0, baseline);
    context.concatCTM({1, 0, -kObliqueSlant, 1, 0, 0});
    context.translateCTM(0, -baseline);
  }
  context.drawText(uikit::NSAttributedString(text, {font.font, colorOf(color)}), box, 1, true, false);
  if (font.italic) context.restoreGState();
  if (font.decoration & litehtml::font_decoration_underline) {
    context.setFillColor(colorOf(color));
    const double thickness = std::max(1.0, f.pointSize() * kUnderlineThicknessEm);
    context.fillRect(uikit::CGRectMake(origin.x, origin.y + f.ascender() + f.pointSize() * kUnderlineOffsetEm,
                                       width - 1, thickness));
  }
}

int WebPageContainer::pt_to_px(int pt) const { return pixelsOf(std::round(pt * kPixelsPerPoint)); }

int WebPageContainer::pixelsOf(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, -WebPageLimits::kMostPixels, WebPageLimits::kMostPixels));
}

void WebPageContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  if (tt != litehtml::text_transform_uppercase && tt != litehtml::text_transform_lowercase) return;
  for (char& c : text) {
    if (c >= 'a' && c <= 'z' && tt == litehtml::text_transform_uppercase) c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z' && tt == litehtml::text_transform_lowercase) c = static_cast<char>(c - 'A' + 'a');
  }
}

void WebPageContainer::split_text(const char* text, const std::function<void(const litehtml::tchar_t*)>& on_word,
                                  const std::function<void(const litehtml::tchar_t*)>& on_space) {
  const std::string valid = foundation::UTF8::sanitized(text ? text : "");
  for (const WebPagePiece& piece : WebPageWords::of(valid, lineBreaker_)) {
    const std::string part = valid.substr(piece.begin, piece.end - piece.begin);
    (piece.space ? on_space : on_word)(part.c_str());
  }
}

// Pictures.

void WebPageContainer::set_base_url(const litehtml::tchar_t* base_url) {
  if (!base_url) return;
  if (std::string resolved = resolve(base_url); isWebAddress(resolved)) baseURL_ = std::move(resolved);
}

void WebPageContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
  if (!src) return;
  const std::string base = baseurl && *baseurl ? resolve(baseurl) : baseURL_;
  const std::string url = resolveWebURL(base, src);
  // Pages load web pictures only: never the phone's own files.
  if (!isWebAddress(url) || pictures_.count(url) != 0) return;
  if (static_cast<int>(pictures_.size()) >= WebPageLimits::kMostPictures) return;
  pictures_[url] = Picture{};
  if (requestPicture_) requestPicture_(url);
}

bool WebPageContainer::pictureArrived(const std::string& url, const uikit::UIImagePtr& image) {
  const auto found = pictures_.find(url);
  if (!image || found == pictures_.end() || found->second.image) return false;
  const std::int64_t bytes = static_cast<std::int64_t>(image->rgba().size());
  if (pictureBytes_ + bytes > WebPageLimits::kMostPictureBytes) return false;  // the page's pictures hold enough memory
  pictureBytes_ += bytes;
  found->second.image = image;
  return true;
}

const WebPageContainer::Picture* WebPageContainer::pictureAt(const litehtml::tchar_t* src,
                                                             const litehtml::tchar_t* baseurl) const {
  if (!src) return nullptr;
  const std::string base = baseurl && *baseurl ? resolve(baseurl) : baseURL_;
  const auto found = pictures_.find(resolveWebURL(base, src));
  return found == pictures_.end() || !found->second.image ? nullptr : &found->second;
}

void WebPageContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                      litehtml::size& sz) {
  const Picture* picture = pictureAt(src, baseurl);
  if (!picture) {
    sz.width = sz.height = 0;
    return;
  }
  const uikit::CGSize size = picture->image->size();
  sz.width = pixelsOf(std::round(size.width));
  sz.height = pixelsOf(std::round(size.height));
}

// Drawing.

uikit::CGContext& WebPageContainer::begin(litehtml::uint_ptr hdc) {
  auto& context = *reinterpret_cast<uikit::CGContext*>(hdc);
  context.saveGState();
  for (const litehtml::position& clip : clips_) context.clipToRect(rectOf(clip));
  return context;
}

void WebPageContainer::end(uikit::CGContext& context) { context.restoreGState(); }

void WebPageContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  uikit::CGContext& context = begin(hdc);
  context.clipToRect(rectOf(bg.clip_box));
  const double radius = bg.border_radius.top_left_x;
  if (bg.color.alpha > 0) {
    context.setFillColor(colorOf(bg.color));
    if (radius > 0) {
      context.fillRoundedRect(rectOf(bg.border_box), radius);
    } else {
      context.fillRect(rectOf(bg.clip_box));
    }
  }
  if (const auto gradient = WebPageStyleFilter::gradientOf(bg.image)) {
    if (radius > 0) context.clipToRoundedRect(rectOf(bg.border_box), radius);
    drawGradient(context, *gradient, rectOf(bg.origin_box), rectOf(bg.clip_box));
  }
  const Picture* picture = bg.image.empty() ? nullptr : pictureAt(bg.image.c_str(), bg.baseurl.c_str());
  if (picture && bg.image_size.width > 0 && bg.image_size.height > 0) {
    if (radius > 0) context.clipToRoundedRect(rectOf(bg.border_box), radius);
    const double w = bg.image_size.width;
    const double h = bg.image_size.height;
    const bool acrossX = bg.repeat == litehtml::background_repeat_repeat ||
                         bg.repeat == litehtml::background_repeat_repeat_x;
    const bool acrossY = bg.repeat == litehtml::background_repeat_repeat ||
                         bg.repeat == litehtml::background_repeat_repeat_y;
    // Tiles start left of and above the clip where the picture repeats.
    double startX = bg.position_x;
    double startY = bg.position_y;
    if (acrossX) startX -= std::ceil((startX - bg.clip_box.x) / w) * w;
    if (acrossY) startY -= std::ceil((startY - bg.clip_box.y) / h) * h;
    const uikit::CGRect clip = rectOf(bg.clip_box);
    const double endX = acrossX ? clip.maxX() : startX + w;
    const double endY = acrossY ? clip.maxY() : startY + h;
    int tiles = 0;
    for (double y = startY; y < endY && tiles < WebPageLimits::kMostTiles; y += h) {
      for (double x = startX; x < endX && tiles < WebPageLimits::kMostTiles; x += w, ++tiles) {
        context.drawImage(*picture->image, uikit::CGRectMake(x, y, w, h));
      }
    }
  }
  end(context);
}

void WebPageContainer::drawGradient(uikit::CGContext& context, const WebPageGradient& gradient,
                                    const uikit::CGRect& box, const uikit::CGRect& area) {
  // The gradient line runs through the box's centre at its angle (0 up,
  // clockwise), as long as the box seen along it.
  const double radians = gradient.angle * std::numbers::pi / 180;
  const double dx = std::sin(radians);
  const double dy = -std::cos(radians);
  const double half = (std::abs(box.size.width * dx) + std::abs(box.size.height * dy)) / 2;
  const uikit::CGPoint centre{box.midX(), box.midY()};
  // Stops without a location share the room between their neighbours'.
  std::vector<uikit::CGGradientStop> stops(gradient.stops.size());
  std::size_t known = 0;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    stops[i].color = colorOf(gradient.stops[i].color);
    const std::optional<double> location = gradient.stops[i].location;
    if (!location && i != 0 && i + 1 != stops.size()) continue;
    const double at = location.value_or(i == 0 ? 0 : 1);
    const double from = known < i ? stops[known].location : at;
    for (std::size_t j = known + 1; j < i; ++j) stops[j].location = from + (at - from) * (j - known) / (i - known);
    stops[i].location = std::max(at, i == 0 ? at : stops[known].location);
    known = i;
  }
  context.fillLinearGradient(area, {centre.x - dx * half, centre.y - dy * half},
                             {centre.x + dx * half, centre.y + dy * half}, stops);
}

void WebPageContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                    const litehtml::position& draw_pos, bool) {
  uikit::CGContext& context = begin(hdc);
  // Every visible style draws as a solid line of its width.
  const auto side = [&](const litehtml::border& border, const uikit::CGRect& rect) {
    if (border.width <= 0 || border.style == litehtml::border_style_none ||
        border.style == litehtml::border_style_hidden || border.color.alpha == 0) {
      return;
    }
    context.setFillColor(colorOf(border.color));
    context.fillRect(rect);
  };
  const uikit::CGRect p = rectOf(draw_pos);
  const double top = borders.top.width;
  const double bottom = borders.bottom.width;
  const double left = borders.left.width;
  const double right = borders.right.width;
  side(borders.top, uikit::CGRectMake(p.minX(), p.minY(), p.size.width, top));
  side(borders.bottom, uikit::CGRectMake(p.minX(), p.maxY() - bottom, p.size.width, bottom));
  side(borders.left, uikit::CGRectMake(p.minX(), p.minY(), left, p.size.height));
  side(borders.right, uikit::CGRectMake(p.maxX() - right, p.minY(), right, p.size.height));
  end(context);
}

void WebPageContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  if (marker.marker_type == litehtml::list_style_type_none) return;
  // litehtml asks for a marker of a counting kind when it has no letters
  // for the number: it is written in decimals, ending where they would.
  if (marker.marker_type >= litehtml::list_style_type_armenian) {
    const std::string text = std::to_string(marker.index) + ".";
    const int width = text_width(text.c_str(), marker.font);
    const litehtml::position box(marker.pos.right() - width, marker.pos.y, width, marker.pos.height);
    draw_text(hdc, text.c_str(), marker.font, marker.color, box);
    return;
  }
  uikit::CGContext& context = begin(hdc);
  const uikit::CGRect box = rectOf(marker.pos);
  context.setFillColor(colorOf(marker.color));
  context.setStrokeColor(colorOf(marker.color));
  switch (marker.marker_type) {
    case litehtml::list_style_type_square:
      context.fillRect(box);
      break;
    case litehtml::list_style_type_circle:
      context.strokeRoundedRect(box, box.size.width / 2);
      break;
    default:  // a disc stands for every other kind
      context.fillRoundedRect(box, box.size.width / 2);
      break;
  }
  end(context);
}

void WebPageContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) {
  clips_.push_back(pos);
}

void WebPageContainer::del_clip() {
  if (!clips_.empty()) clips_.pop_back();
}

void WebPageContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(pixelsOf(scrollOffset_.x), pixelsOf(scrollOffset_.y), pixelsOf(viewport_.width),
                              pixelsOf(viewport_.height));
}

std::shared_ptr<litehtml::element> WebPageContainer::create_element(const litehtml::tchar_t* tag_name,
                                                                   const litehtml::string_map&,
                                                                   const std::shared_ptr<litehtml::document>& doc) {
  if (tag_name && litehtml::t_strcasecmp(tag_name, "style") == 0) return filteredStyleElement(doc);
  if (auto element = htmlRulesElement(tag_name, doc)) return element;
  return marginCollapsingElement(tag_name, doc);
}

void WebPageContainer::get_media_features(litehtml::media_features& media) const {
  constexpr int kColourBits = 8;
  constexpr int kResolution = 96;
  media.type = litehtml::media_type_screen;
  media.width = media.device_width = pixelsOf(viewport_.width);
  media.height = media.device_height = pixelsOf(viewport_.height);
  media.color = kColourBits;
  media.monochrome = 0;
  media.color_index = 0;
  media.resolution = kResolution;
}

void WebPageContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "zh";
  culture = "zh-CN";
}

}  // namespace services
