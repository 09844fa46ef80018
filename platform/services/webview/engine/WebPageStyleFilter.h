#pragma once
// WebPageStyleFilter: a page's CSS as the engine can use it, as a browser
// treats what it cannot: a declaration whose value holds a function or a
// unit litehtml lacks is dropped, so the one before it (or the inherited
// or initial value) holds, never a value litehtml misreads (black for a
// colour it cannot parse, no width for a unit it cannot compute). Two
// that ordinary pages use most are kept and drawn: a linear-gradient
// background (written as a picture address of the engine's own, which the
// container draws with cairo) and calc() of lengths and percentages in a
// width (computed against the containing block when the element is laid
// out). Style sheets in <style> and style attributes both pass through it.
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/webview/engine/WebPageLimits.h"

namespace services {

// A length litehtml cannot compute itself (calc() of lengths and
// percentages, or a length in viewport units), as the sum of its parts.
struct WebPageCalcLength {
  double percent = 0;
  double pixels = 0;
  double ems = 0;
  double rems = 0;
  double viewportWidths = 0;   // hundredths of the viewport's width
  double viewportHeights = 0;  // hundredths of its height
  // What the element it is computed for stands in.
  struct Room {
    double base = 0;  // the containing block's width
    double fontSize = 0;
    double rootFontSize = 0;
    double viewportWidth = 0;
    double viewportHeight = 0;
  };
  double at(const Room& room) const {
    constexpr double kHundredth = 0.01;
    return (percent * room.base + viewportWidths * room.viewportWidth + viewportHeights * room.viewportHeight) *
               kHundredth +
           pixels + ems * room.fontSize + rems * room.rootFontSize;
  }
};

// A linear gradient: its direction (degrees, 180 down) and colour stops,
// each at its location from 0 to 1, or spread evenly where none is given.
struct WebPageGradient {
  struct Stop {
    std::optional<double> location;
    litehtml::web_color color;
  };
  double angle = 180;
  std::vector<Stop> stops;
};

class WebPageStyleFilter {
 public:
  // A style sheet with every declaration block filtered.
  static std::string sheet(std::string_view css);
  // A declaration list (a style attribute, a rule's body) filtered.
  static std::string declarations(std::string_view list);
  // `value` read as calc() of lengths and percentages, or as a length in
  // viewport units.
  static std::optional<WebPageCalcLength> calcLength(std::string_view value);
  // The gradient a picture address the filter wrote stands for.
  static std::optional<WebPageGradient> gradientOf(std::string_view address);
};

// An element whose style attribute is filtered and whose width may be a
// calc() the element computes when it is laid out.
template <class Element>
class FilteredStyles : public Element {
 public:
  using Element::Element;

  void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val) override {
    if (name && val && litehtml::t_strcasecmp(name, "style") == 0) {
      Element::set_attr(name, WebPageStyleFilter::declarations(val).c_str());
      return;
    }
    Element::set_attr(name, val);
  }

  void parse_styles(bool isReparse = false) override {
    Element::parse_styles(isReparse);
    width_ = calcOf("width");
    minWidth_ = calcOf("min-width");
    maxWidth_ = calcOf("max-width");
  }

  int render(int x, int y, int maxWidth, bool secondPass = false) override {
    apply(width_, this->m_css_width, maxWidth);
    apply(minWidth_, this->m_css_min_width, maxWidth);
    apply(maxWidth_, this->m_css_max_width, maxWidth);
    return Element::render(x, y, maxWidth, secondPass);
  }

 private:
  std::optional<WebPageCalcLength> calcOf(const char* property) const {
    const char* value = this->get_style_property(property, false, nullptr);
    return value ? WebPageStyleFilter::calcLength(value) : std::nullopt;
  }

  void apply(const std::optional<WebPageCalcLength>& calc, litehtml::css_length& length, int base) const {
    if (!calc) return;
    litehtml::document_container* const container = this->get_document()->container();
    litehtml::media_features viewport;
    container->get_media_features(viewport);
    const double pixels = calc->at({static_cast<double>(base), static_cast<double>(this->get_font_size()),
                                    static_cast<double>(container->get_default_font_size()),
                                    static_cast<double>(viewport.width), static_cast<double>(viewport.height)});
    length.set_value(static_cast<float>(std::clamp(pixels, 0.0, WebPageLimits::kMostPixels)), litehtml::css_units_px);
  }

  std::optional<WebPageCalcLength> width_;
  std::optional<WebPageCalcLength> minWidth_;
  std::optional<WebPageCalcLength> maxWidth_;
};

// The <style> element, its sheet filtered.
std::shared_ptr<litehtml::element> filteredStyleElement(const std::shared_ptr<litehtml::document>& document);

}  // namespace services
