#include "platform/services/webview/engine/WebPageStyleFilter.h"

#include <litehtml/el_style.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "platform/services/webview/engine/WebPageLimits.h"

namespace services {
namespace {

// The picture address a gradient is written as: the scheme, its angle,
// then each stop as RRGGBBAA, with "@" and its location where it has one.
constexpr std::string_view kGradientScheme = "webpage-gradient:";
// Functions litehtml reads in any value.
constexpr std::string_view kKnownFunctions[] = {"rgb", "rgba", "url"};
// Units litehtml parses but computes as nothing (viewport widths and
// heights the element computes itself in the properties it computes).
constexpr std::string_view kUnknownUnits[] = {"vw", "vh", "vmin", "vmax", "ch", "vi", "vb"};
// Properties whose calc() the element computes.
constexpr std::string_view kCalcProperties[] = {"width", "min-width", "max-width"};
constexpr double kDegreesPerTurn = 360;
constexpr double kPixelsPerPoint = 96.0 / 72.0;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

template <std::size_t N>
bool isOneOf(std::string_view word, const std::string_view (&words)[N]) {
  for (const std::string_view w : words) {
    if (w == word) return true;
  }
  return false;
}

// `text` cut at each `separator` outside parentheses and quotes.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  int depth = 0;
  char quote = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      depth = std::max(0, depth - 1);
    } else if (c == separator && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Where the parenthesis opened at `open` closes; npos when it does not.
std::size_t closing(std::string_view text, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// A number and the unit written after it.
struct Dimension {
  double value = 0;
  std::string unit;
};

std::optional<Dimension> dimensionOf(std::string_view text) {
  text = trim(text);
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end == copy.c_str() || !std::isfinite(value)) return std::nullopt;
  return Dimension{value, lower(copy.substr(static_cast<std::size_t>(end - copy.c_str())))};
}

// Reads calc()'s sums and products of lengths and percentages.
class CalcReader {
 public:
  explicit CalcReader(std::string_view text) : text_(text) {}

  std::optional<WebPageCalcLength> read() {
    auto sum = readSum();
    skipSpace();
    if (!sum || at_ != text_.size()) return std::nullopt;
    return sum;
  }

 private:
  std::optional<WebPageCalcLength> readSum() {
    auto sum = readProduct();
    while (sum) {
      skipSpace();
      if (at_ >= text_.size() || (text_[at_] != '+' && text_[at_] != '-')) break;
      const double sign = text_[at_++] == '-' ? -1 : 1;
      const auto term = readProduct();
      if (!term) return std::nullopt;
      add(*sum, *term, sign);
    }
    return sum;
  }

  // A product of factors, at most one of them a length (a plain number
  // alone is no length).
  std::optional<WebPageCalcLength> readProduct() {
    auto product = readFactor();
    while (product) {
      skipSpace();
      if (at_ >= text_.size() || (text_[at_] != '*' && text_[at_] != '/')) break;
      const bool divide = text_[at_++] == '/';
      auto factor = readFactor();
      if (!factor) return std::nullopt;
      if (factor->number) {
        if (divide && *factor->number == 0.0) return std::nullopt;
        const double by = divide ? 1 / *factor->number : *factor->number;
        scale(*product, by);
        if (product->number) *product->number *= by;
      } else if (product->number && !divide) {
        scale(*factor, *product->number);
        product = factor;
      } else {
        return std::nullopt;
      }
    }
    if (product && product->number && *product->number != 0.0) return std::nullopt;
    return product;
  }

  struct Factor : WebPageCalcLength {
    std::optional<double> number;  // a plain number, with no unit
  };

  std::optional<Factor> readFactor() {
    skipSpace();
    if (at_ < text_.size() && text_[at_] == '(') {
      if (depth_ >= WebPageLimits::kMostCalcNesting) return std::nullopt;
      ++at_;
      ++depth_;
      const auto inner = readSum();
      --depth_;
      skipSpace();
      if (!inner || at_ >= text_.size() || text_[at_] != ')') return std::nullopt;
      ++at_;
      return Factor{*inner, std::nullopt};
    }
    std::size_t end = at_;
    while (end < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '.' ||
                                  text_[end] == '%' || (end == at_ && text_[end] == '-'))) {
      ++end;
    }
    const auto dimension = dimensionOf(text_.substr(at_, end - at_));
    at_ = end;
    if (!dimension) return std::nullopt;
    Factor factor;
    const std::string& unit = dimension->unit;
    if (unit.empty()) {
      factor.number = dimension->value;
    } else if (unit == "%") {
      factor.percent = dimension->value;
    } else if (unit == "px") {
      factor.pixels = dimension->value;
    } else if (unit == "pt") {
      factor.pixels = dimension->value * kPixelsPerPoint;
    } else if (unit == "em") {
      factor.ems = dimension->value;
    } else if (unit == "rem") {
      factor.rems = dimension->value;
    } else if (unit == "vw") {
      factor.viewportWidths = dimension->value;
    } else if (unit == "vh") {
      factor.viewportHeights = dimension->value;
    } else {
      return std::nullopt;
    }
    return factor;
  }

  static void add(WebPageCalcLength& sum, const WebPageCalcLength& term, double sign) {
    sum.percent += sign * term.percent;
    sum.pixels += sign * term.pixels;
    sum.ems += sign * term.ems;
    sum.rems += sign * term.rems;
    sum.viewportWidths += sign * term.viewportWidths;
    sum.viewportHeights += sign * term.viewportHeights;
  }

  static void scale(WebPageCalcLength& length, double by) {
    length.percent *= by;
    length.pixels *= by;
    length.ems *= by;
    length.rems *= by;
    length.viewportWidths *= by;
    length.viewportHeights *= by;
  }

  void skipSpace() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int depth_ = 0;
};

// A gradient's direction: an angle, or "to" a side or corner.
std::optional<double> directionOf(std::string_view text) {
  const std::string word = lower(trim(text));
  if (word.rfind("to ", 0) == 0) {
    const std::string side = std::string(trim(std::string_view(word).substr(3)));
    static const std::pair<std::string_view, double> kSides[] = {
        {"top", 0},           {"right", 90},        {"bottom", 180},       {"left", 270},
        {"top right", 45},    {"right top", 45},    {"bottom right", 135}, {"right bottom", 135},
        {"bottom left", 225}, {"left bottom", 225}, {"top left", 315},     {"left top", 315}};
    for (const auto& [name, angle] : kSides) {
      if (side == name) return angle;
    }
    return std::nullopt;
  }
  const auto dimension = dimensionOf(word);
  if (!dimension) return std::nullopt;
  if (dimension->unit == "deg") return dimension->value;
  if (dimension->unit == "turn") return dimension->value * kDegreesPerTurn;
  if (dimension->unit == "rad") return dimension->value * kDegreesPerTurn / (2 * std::numbers::pi);
  return std::nullopt;
}

bool isColourText(std::string_view text) {
  const std::string word = lower(trim(text));
  if (word.empty()) return false;
  if (word[0] == '#') return word.size() == 4 || word.size() == 7;
  if (word.rfind("rgb", 0) == 0) return true;
  return std::all_of(word.begin(), word.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }) &&
         word != "currentcolor";
}

// A stop: a colour, and perhaps its location as a percentage.
std::optional<WebPageGradient::Stop> stopOf(std::string_view text) {
  text = trim(text);
  std::string_view colour = text;
  std::optional<double> location;
  const std::size_t space = text.find_last_of(" \t");
  const std::size_t paren = text.rfind(')');
  if (space != std::string_view::npos && (paren == std::string_view::npos || space > paren)) {
    const auto dimension = dimensionOf(text.substr(space + 1));
    if (!dimension || dimension->unit != "%") return std::nullopt;
    location = dimension->value / 100;
    colour = text.substr(0, space);
  }
  if (!isColourText(colour)) return std::nullopt;
  const std::string copy(trim(colour));
  return WebPageGradient::Stop{location, litehtml::web_color::from_string(copy.c_str(), nullptr)};
}

std::optional<WebPageGradient> gradientOfArguments(std::string_view arguments) {
  const std::vector<std::string_view> parts = split(arguments, ',');
  WebPageGradient gradient;
  std::size_t first = 0;
  if (const auto angle = directionOf(parts.front())) {
    gradient.angle = *angle;
    first = 1;
  }
  for (std::size_t i = first; i < parts.size(); ++i) {
    const auto stop = stopOf(parts[i]);
    if (!stop) return std::nullopt;
    gradient.stops.push_back(*stop);
  }
  if (gradient.stops.size() < 2) return std::nullopt;
  return gradient;
}

std::string addressOf(const WebPageGradient& gradient) {
  std::string address(kGradientScheme);
  address += std::to_string(gradient.angle);
  for (const WebPageGradient::Stop& stop : gradient.stops) {
    char colour[16];
    std::snprintf(colour, sizeof colour, ",%02x%02x%02x%02x", stop.color.red, stop.color.green, stop.color.blue,
                  stop.color.alpha);
    address += colour;
    if (stop.location) address += "@" + std::to_string(*stop.location);
  }
  return address;
}

// `value` with each linear-gradient() written as the picture address that
// stands for it; none when one cannot be read.
std::optional<std::string> withGradientsAsPictures(std::string_view value) {
  static constexpr std::string_view kFunction = "linear-gradient(";
  std::string out;
  std::size_t from = 0;
  const std::string lowered = lower(value);
  for (std::size_t at = lowered.find(kFunction); at != std::string::npos; at = lowered.find(kFunction, from)) {
    const std::size_t open = at + kFunction.size() - 1;
    const std::size_t close = closing(value, open);
    if (close == std::string_view::npos) return std::nullopt;
    const auto gradient = gradientOfArguments(value.substr(open + 1, close - open - 1));
    if (!gradient) return std::nullopt;
    out.append(value.substr(from, at - from));
    out += "url(" + addressOf(*gradient) + ")";
    from = close + 1;
  }
  out.append(value.substr(from));
  return out;
}

// Whether litehtml can use `value` of `property` as it is.
bool usable(const std::string& property, std::string_view value) {
  if (isOneOf(property, kCalcProperties) && WebPageStyleFilter::calcLength(value)) return true;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '#' || c == '"' || c == '\'') {
      // A colour's digits, or a quoted name, are no number.
      const char quote = c == '#' ? 0 : c;
      for (++i; i < value.size() && (quote ? value[i] != quote : isNameChar(value[i])); ++i) {
      }
      continue;
    }
    if (!isNameChar(c) || (i > 0 && isNameChar(value[i - 1]))) continue;
    std::size_t end = i;
    while (end < value.size() && isNameChar(value[end])) ++end;
    const std::string word = lower(value.substr(i, end - i));
    if (end < value.size() && value[end] == '(') {
      if (!isOneOf(word, kKnownFunctions)) return false;
      if (word == "url") {
        const std::size_t close = closing(value, end);
        if (close == std::string_view::npos) return false;
        end = close;
      }
    } else if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-') {
      std::size_t unit = 0;
      while (unit < word.size() && !std::isalpha(static_cast<unsigned char>(word[unit]))) ++unit;
      if (unit > 0 && isOneOf(std::string_view(word).substr(unit), kUnknownUnits)) return false;
    } else if (word == "currentcolor") {
      return false;  // the colour of the text, which the filter does not know
    }
    i = end;
  }
  return true;
}

// Whether `value` is a length of 0.
bool isZeroLength(std::string_view value) {
  const auto dimension = dimensionOf(value);
  return dimension && dimension->value == 0.0 &&
         (dimension->unit.empty() || dimension->unit == "px" || dimension->unit == "em" || dimension->unit == "%" ||
          dimension->unit == "pt" || dimension->unit == "rem");
}

// One declaration as the engine uses it; empty when it is dropped.
std::string filtered(std::string_view declaration) {
  const std::size_t colon = declaration.find(':');
  if (colon == std::string_view::npos) return std::string(declaration);
  const std::string property = lower(trim(declaration.substr(0, colon)));
  std::string_view value = declaration.substr(colon + 1);
  // Generated content reads its own functions (counters, attributes).
  if (property == "content" || property.rfind("--", 0) == 0) return std::string(declaration);
  std::string rewritten(value);
  // litehtml reads a font size of 0 as its parent's or its default: the
  // page engine draws its smallest, one pixel, as nothing.
  if (property == "font-size" && isZeroLength(value)) rewritten = "1px";
  if (property == "background" || property == "background-image") {
    const auto pictures = withGradientsAsPictures(value);
    if (!pictures) return {};
    rewritten = *pictures;
  }
  if (!usable(property, rewritten)) return {};
  return std::string(declaration.substr(0, colon + 1)) + rewritten;
}

}  // namespace

std::string WebPageStyleFilter::declarations(std::string_view list) {
  std::string out;
  for (const std::string_view declaration : split(list, ';')) {
    if (trim(declaration).empty()) continue;
    const std::string kept = filtered(declaration);
    if (kept.empty()) continue;
    if (!out.empty()) out += ';';
    out += kept;
  }
  return out;
}

std::string WebPageStyleFilter::sheet(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  // Where each open block's body starts in `out`, and whether it holds
  // blocks of its own (an at-rule's), whose declarations are theirs.
  std::vector<std::pair<std::size_t, bool>> open;
  char quote = 0;
  for (std::size_t i = 0; i < css.size(); ++i) {
    const char c = css[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      const std::size_t end = css.find("*/", i + 2);
      i = end == std::string_view::npos ? css.size() : end + 1;
      continue;
    } else if (c == '{') {
      if (!open.empty()) open.back().second = true;
      out += c;
      open.emplace_back(out.size(), false);
      continue;
    } else if (c == '}' && !open.empty()) {
      const auto [start, holdsBlocks] = open.back();
      open.pop_back();
      if (!holdsBlocks) out.replace(start, std::string::npos, declarations(std::string_view(out).substr(start)));
    }
    out += c;
  }
  return out;
}

std::optional<WebPageCalcLength> WebPageStyleFilter::calcLength(std::string_view value) {
  value = trim(value);
  static constexpr std::string_view kCalc = "calc(";
  if (const auto dimension = dimensionOf(value); dimension && (dimension->unit == "vw" || dimension->unit == "vh")) {
    return CalcReader(value).read();
  }
  if (value.size() <= kCalc.size() || lower(value.substr(0, kCalc.size())) != kCalc || value.back() != ')' ||
      closing(value, kCalc.size() - 1) != value.size() - 1) {
    return std::nullopt;
  }
  return CalcReader(value.substr(kCalc.size(), value.size() - kCalc.size() - 1)).read();
}

std::optional<WebPageGradient> WebPageStyleFilter::gradientOf(std::string_view address) {
  if (address.rfind(kGradientScheme, 0) != 0) return std::nullopt;
  const std::vector<std::string_view> parts = split(address.substr(kGradientScheme.size()), ',');
  WebPageGradient gradient;
  const auto angle = dimensionOf(parts.front());
  if (!angle || !angle->unit.empty()) return std::nullopt;
  gradient.angle = angle->value;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    constexpr std::size_t kHexDigits = 8;
    if (part.size() < kHexDigits) return std::nullopt;
    const unsigned long rgba = std::strtoul(std::string(part.substr(0, kHexDigits)).c_str(), nullptr, 16);
    WebPageGradient::Stop stop;
    stop.color = litehtml::web_color(static_cast<litehtml::byte>(rgba >> 24), static_cast<litehtml::byte>(rgba >> 16),
                                     static_cast<litehtml::byte>(rgba >> 8), static_cast<litehtml::byte>(rgba));
    if (part.size() > kHexDigits + 1 && part[kHexDigits] == '@') {
      const auto location = dimensionOf(part.substr(kHexDigits + 1));
      if (location) stop.location = location->value;
    }
    gradient.stops.push_back(stop);
  }
  if (gradient.stops.size() < 2) return std::nullopt;
  return gradient;
}

namespace {

// The <style> element: litehtml keeps its text children to itself, so
// they are kept here too and the sheet they make is filtered.
class FilteredStyleElement final : public litehtml::el_style {
 public:
  using litehtml::el_style::el_style;

  bool appendChild(const ptr& el) override {
    if (el) texts_.push_back(el);
    return litehtml::el_style::appendChild(el);
  }

  void parse_attributes() override {
    litehtml::tstring text;
    for (const ptr& child : texts_) child->get_text(text);
    get_document()->add_stylesheet(WebPageStyleFilter::sheet(text).c_str(), nullptr, get_attr("media"));
  }

 private:
  litehtml::elements_vector texts_;
};

}  // namespace

std::shared_ptr<litehtml::element> filteredStyleElement(const std::shared_ptr<litehtml::document>& document) {
  return std::make_shared<FilteredStyleElement>(document);
}

}  // namespace services
