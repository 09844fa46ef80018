#include "platform/services/webview/engine/WebPageHtmlElements.h"

#include <litehtml/el_break.h>
#include <litehtml/el_table.h>
#include <litehtml/el_td.h>
#include <litehtml/el_text.h>
#include <litehtml/num_cvt.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/services/webview/engine/WebPageLimits.h"
#include "platform/services/webview/engine/WebPageStyleFilter.h"

namespace services {
namespace {

// Roman numerals count from one to this; a number outside is written in
// decimals, as browsers write it.
constexpr long kMostRomanNumber = 3999;
// A list's numbers stay within this either side of zero, whatever the page
// writes: a number is written out for each item.
constexpr long kMostListNumber = 1'000'000'000;
// A line break first in inline elements starts a line when each of them
// is first in the next, up to this many levels, each found among the
// first few of its siblings: a page's breaks cost no more than its
// elements.
constexpr int kMostInlineLevels = 8;
constexpr std::size_t kMostSiblingsLookedAt = 8;
// The disclosure triangles a summary starts with, and the space after them.
constexpr const char* kClosedMarker = "\u25B6 ";
constexpr const char* kOpenMarker = "\u25BC ";
// Levels from a cell up to its table: row, row group, table.
constexpr int kCellToTableLevels = 3;
// A text field is as wide as its `size` in characters of its face's
// average width, and a little more, in ems of its font, as browsers size
// one (`size` 20, the default, at 13.333px: 171px inside its padding); a
// text area as wide as its `cols` in characters of its monospaced face
// and the gutter a browser keeps for its scroll bar, and as tall as its
// `rows` in lines of it. Each counts within the limit.
constexpr long kDefaultFieldSize = 20;
constexpr double kFieldCharEms = 0.525;
constexpr double kFieldExtraEms = 2.325;
constexpr long kDefaultAreaCols = 20;
constexpr long kDefaultAreaRows = 2;
constexpr double kAreaCharEms = 0.6;
constexpr double kAreaGutterEms = 1.2;
constexpr double kAreaLineEms = 1.35;
constexpr long kMostFieldCharacters = 1000;
// The colour a placeholder is shown in.
constexpr const char* kPlaceholderColour = "#757575";
// What an empty text field holds, so it keeps a line's height, as a
// browser's field does.
constexpr const char* kNoBreakSpace = "\u00A0";

bool isTag(const litehtml::element::ptr& element, const char* tag) {
  const char* name = element ? element->get_tagName() : nullptr;
  return name && litehtml::t_strcasecmp(name, tag) == 0;
}

// The integer an attribute starts with (as HTML reads one), within
// [-limit, limit]; none when it holds no digits.
std::optional<long> integerAttribute(const litehtml::element& element, const char* name, long limit) {
  const char* text = element.get_attr(name);
  if (!text) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text) return std::nullopt;
  return std::clamp(value, -limit, limit);
}

// How many characters or lines attribute `name` asks a form control for:
// `fallback` when it asks for none or fewer than one.
long fieldCount(const litehtml::element& element, const char* name, long fallback) {
  const long count = integerAttribute(element, name, kMostFieldCharacters).value_or(fallback);
  return count >= 1 ? count : fallback;
}

std::string ems(double count) { return std::to_string(count) + "em"; }

bool isRoman(litehtml::list_style_type type) {
  return type == litehtml::list_style_type_lower_roman || type == litehtml::list_style_type_upper_roman;
}

// The list style a list's or list item's `type` attribute names; null for
// none it knows.
const char* listStyleOfType(const char* type) {
  if (!type) return nullptr;
  const std::string exact = type;
  if (exact == "1") return "decimal";
  if (exact == "a") return "lower-alpha";
  if (exact == "A") return "upper-alpha";
  if (exact == "i") return "lower-roman";
  if (exact == "I") return "upper-roman";
  for (const char* bullet : {"disc", "circle", "square", "none"}) {
    if (litehtml::t_strcasecmp(type, bullet) == 0) return bullet;
  }
  return nullptr;
}

void styleListByType(litehtml::style& style, const litehtml::element& element) {
  if (const char* listStyle = listStyleOfType(element.get_attr("type"))) {
    style.add_property("list-style-type", listStyle, nullptr, false, &element);
  }
}

// A length attribute (`width="300"`, `height="50%"`) as CSS: pixels, or a
// percentage; none when it starts with no digits.
std::optional<std::string> lengthAttribute(const litehtml::element& element, const char* name) {
  const std::optional<long> value = integerAttribute(element, name, static_cast<long>(WebPageLimits::kMostPixels));
  if (!value || *value < 0) return std::nullopt;
  const std::string text = element.get_attr(name);
  const bool percent = text.find('%') != std::string::npos;
  return std::to_string(*value) + (percent ? "%" : "px");
}

// A line break. One after text is litehtml's break (which, after another,
// makes a blank line); one that starts a block's content (first in it,
// after a block, or first in inline elements that are) makes a line of its
// own, as tall as a line of its text, so a blank line written as a break
// alone keeps its height.
class WebPageBreak final : public litehtml::el_break {
 public:
  using litehtml::el_break::el_break;

  // Siblings before it have their display by now, in document order.
  void parse_styles(bool isReparse) override {
    el_break::parse_styles(isReparse);
    if (index_ < 0) placeBreaksOf(parent());
    blankLine_ = startsLine();
    if (blankLine_) m_display = litehtml::display_block;
  }
  bool is_break() const override { return !blankLine_; }
  int render(int x, int y, int maxWidth, bool secondPass) override {
    const int width = el_break::render(x, y, maxWidth, secondPass);
    if (blankLine_) m_pos.height = line_height();
    return width;
  }

 private:
  // Whether a sibling takes a place in its parent's flow.
  static bool inFlow(const litehtml::element::ptr& element) {
    return !element->is_white_space() && !element->is_comment() && element->get_display() != litehtml::display_none &&
           element->in_normal_flow();
  }
  static bool isInlineLevel(const litehtml::element::ptr& element) {
    const litehtml::style_display display = element->get_display();
    return display == litehtml::display_inline || display == litehtml::display_inline_text ||
           display == litehtml::display_inline_block;
  }

  // Tells each break among `parent`'s children where it stands, in one
  // pass, so no break looks for itself among many siblings.
  static void placeBreaksOf(const litehtml::element::ptr& parent) {
    if (!parent) return;
    for (std::size_t i = 0; i < parent->get_children_count(); ++i) {
      if (auto* lineBreak = dynamic_cast<WebPageBreak*>(parent->get_child(static_cast<int>(i)).get())) {
        lineBreak->index_ = static_cast<int>(i);
      }
    }
  }

  bool startsLine() const {
    const litehtml::element::ptr parent = this->parent();
    if (!parent || index_ < 0) return false;
    for (int i = index_ - 1; i >= 0; --i) {
      const litehtml::element::ptr before = parent->get_child(i);
      if (inFlow(before)) return !isInlineLevel(before);
    }
    return firstOfItsBlock(parent);
  }

  // Whether `element` (holding only what takes no place before the break)
  // starts its block: a block itself, or inline elements each first in
  // flow in the next. Only the first few siblings of each are looked at.
  static bool firstOfItsBlock(litehtml::element::ptr element) {
    for (int level = 0; level < kMostInlineLevels; ++level) {
      if (element->get_display() != litehtml::display_inline) return true;
      const litehtml::element::ptr parent = element->parent();
      if (!parent) return true;
      const std::size_t count = std::min<std::size_t>(parent->get_children_count(), kMostSiblingsLookedAt);
      litehtml::element::ptr first;
      for (std::size_t i = 0; i < count && !first; ++i) {
        const litehtml::element::ptr sibling = parent->get_child(static_cast<int>(i));
        if (inFlow(sibling)) first = sibling;
      }
      if (first != element) return false;
      element = parent;
    }
    return false;
  }

  int index_ = -1;  // among its parent's children; -1 until placed
  bool blankLine_ = false;
};

// A table cell: spans kept within their limit, borders and padding from
// its table's attributes, its style attribute filtered as every element's.
class WebPageTableCell final : public FilteredStyles<litehtml::el_td> {
 public:
  using FilteredStyles<litehtml::el_td>::FilteredStyles;

  void set_attr(const litehtml::tchar_t* name, const litehtml::tchar_t* val) override {
    if (name && val && (litehtml::t_strcasecmp(name, "colspan") == 0 || litehtml::t_strcasecmp(name, "rowspan") == 0)) {
      const long span = std::strtol(val, nullptr, 10);
      if (span > WebPageLimits::kMostTableSpan) {
        FilteredStyles::set_attr(name, std::to_string(WebPageLimits::kMostTableSpan).c_str());
        return;
      }
    }
    FilteredStyles::set_attr(name, val);
  }

  void parse_attributes() override {
    if (const litehtml::element::ptr table = tableOf()) {
      if (integerAttribute(*table, "border", 1).value_or(0) > 0) {
        m_style.add_property("border", "1px inset gray", nullptr, false, this);
      }
      if (const std::optional<std::string> padding = lengthAttribute(*table, "cellpadding")) {
        m_style.add_property("padding", padding->c_str(), nullptr, false, this);
      }
    }
    FilteredStyles::parse_attributes();
  }

 private:
  litehtml::element::ptr tableOf() const {
    litehtml::element::ptr ancestor = parent();
    for (int level = 0; ancestor && level < kCellToTableLevels; ++level, ancestor = ancestor->parent()) {
      if (isTag(ancestor, "table")) return ancestor;
    }
    return nullptr;
  }
};

// A table whose first header group is drawn first and first footer group
// last; whose `border` draws its own border too; and that takes its whole
// box's width in a cell.
class WebPageTable final : public litehtml::el_table {
 public:
  using litehtml::el_table::el_table;

  // Called once the markup is read, before litehtml builds the table's grid.
  void parse_attributes() override {
    const auto first = [&](const char* tag) {
      return std::find_if(m_children.begin(), m_children.end(), [&](const auto& child) { return isTag(child, tag); });
    };
    if (const auto head = first("thead"); head != m_children.end()) std::rotate(m_children.begin(), head, head + 1);
    if (const auto foot = first("tfoot"); foot != m_children.end()) std::rotate(foot, foot + 1, m_children.end());
    if (integerAttribute(*this, "border", 1).value_or(0) > 0) {
      m_style.add_property("border-style", "outset", nullptr, false, this);
    }
    el_table::parse_attributes();
  }

  // litehtml answers a table's width without its own border and padding,
  // so a cell holding a bordered table was sized too narrow for it and
  // broke its words: the answer is the whole box.
  int render(int x, int y, int maxWidth, bool secondPass) override {
    const int width = el_table::render(x, y, maxWidth, secondPass);
    placeCaptions();
    return std::max(width,
                    m_pos.width + content_margins_left() + content_margins_right() + m_margins.left + m_margins.right);
  }

 private:
  static bool isBottomCaption(const litehtml::element& caption) {
    const litehtml::tchar_t* side = caption.get_style_property("caption-side", true, "top");
    return side && litehtml::t_strcasecmp(side, "bottom") == 0;
  }

  // litehtml stacks every caption above the rows and moves the rows down by
  // the captions' height as it moves their cells, though a row keeps no
  // place of its own: a cell's place read through its row (get_placement:
  // its box, its links) lay the captions' height too low. The rows go back.
  // When every caption's caption-side is bottom, the rows and cells go up
  // and the captions below them, in their order; captions on both sides
  // stay above.
  void placeCaptions() {
    if (!m_grid || m_grid->captions().empty()) return;
    const int captionsHeight = m_grid->captions_height();
    std::set<litehtml::element*> rows;
    std::set<litehtml::element*> cells;
    for (int r = 0; r < m_grid->rows_count(); ++r) {
      rows.insert(m_grid->row(r).el_row.get());
      for (int c = 0; c < m_grid->cols_count(); ++c) cells.insert(m_grid->cell(c, r)->el.get());
    }
    rows.erase(nullptr);
    cells.erase(nullptr);
    for (litehtml::element* row : rows) row->get_position().y -= captionsHeight;
    const litehtml::elements_vector& captions = m_grid->captions();
    if (!std::all_of(captions.begin(), captions.end(), [](const auto& caption) { return isBottomCaption(*caption); })) {
      return;
    }
    for (litehtml::element* cell : cells) cell->get_position().y -= captionsHeight;
    for (const auto& caption : captions) caption->get_position().y += m_pos.height - captionsHeight;
  }
};

// An <input>: a text field shows its value, else its placeholder greyed;
// a button its value, else the label a browser gives it.
class WebPageInput final : public litehtml::html_tag {
 public:
  using litehtml::html_tag::html_tag;

  void parse_attributes() override {
    const std::string type = typeOf();
    const char* value = get_attr("value");
    std::string shown = value ? value : "";
    if (type == "submit" && !value) shown = "Submit";
    if (type == "reset" && !value) shown = "Reset";
    const bool field = type != "submit" && type != "reset" && type != "button";
    if (field && shown.empty()) {
      if (const char* placeholder = get_attr("placeholder")) {
        shown = placeholder;
        m_style.add_property("color", kPlaceholderColour, nullptr, false, this);
      }
    }
    const bool showsText = type != "checkbox" && type != "radio" && type != "hidden" && type != "image";
    if (field && showsText) {
      const double size = static_cast<double>(fieldCount(*this, "size", kDefaultFieldSize));
      m_style.add_property("width", ems(size * kFieldCharEms + kFieldExtraEms).c_str(), nullptr, false, this);
      if (shown.empty()) shown = kNoBreakSpace;
    }
    if (showsText && !shown.empty()) {
      html_tag::appendChild(std::make_shared<litehtml::el_text>(shown.c_str(), get_document()));
    }
    html_tag::parse_attributes();
  }

 private:
  // Its type, in lower case ("text" when it names none).
  std::string typeOf() const {
    const char* type = get_attr("type");
    std::string lower = type ? type : "text";
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
  }
};

// A <textarea>: as wide as its `cols` and as tall as its `rows`; empty, it
// shows its placeholder greyed.
class WebPageTextArea final : public litehtml::html_tag {
 public:
  using litehtml::html_tag::html_tag;

  void parse_attributes() override {
    const double cols = static_cast<double>(fieldCount(*this, "cols", kDefaultAreaCols));
    const double rows = static_cast<double>(fieldCount(*this, "rows", kDefaultAreaRows));
    m_style.add_property("width", ems(cols * kAreaCharEms + kAreaGutterEms).c_str(), nullptr, false, this);
    m_style.add_property("height", ems(rows * kAreaLineEms).c_str(), nullptr, false, this);
    const char* placeholder = get_attr("placeholder");
    if (m_children.empty() && placeholder && *placeholder) {
      html_tag::appendChild(std::make_shared<litehtml::el_text>(placeholder, get_document()));
      m_style.add_property("color", kPlaceholderColour, nullptr, false, this);
    }
    html_tag::parse_attributes();
  }
};

// A <select> shows its chosen option alone: the last one marked selected,
// else the first.
class WebPageSelect final : public litehtml::html_tag {
 public:
  using litehtml::html_tag::html_tag;

  void parse_attributes() override {
    std::vector<litehtml::element::ptr> options;
    for (const litehtml::element::ptr& child : m_children) {
      if (isTag(child, "option")) options.push_back(child);
      if (!isTag(child, "optgroup")) continue;
      for (std::size_t i = 0; i < child->get_children_count(); ++i) {
        if (const auto option = child->get_child(static_cast<int>(i)); isTag(option, "option"))
          options.push_back(option);
      }
    }
    const auto selected =
        std::find_if(options.rbegin(), options.rend(), [](const auto& option) { return option->get_attr("selected"); });
    const litehtml::element::ptr chosen =
        selected != options.rend() ? *selected : (options.empty() ? nullptr : options.front());
    m_children.clear();
    if (chosen) html_tag::appendChild(chosen);
    html_tag::parse_attributes();
  }
};

// Embedded content (<iframe>): a box of the size its attributes give; the
// markup inside it is never drawn.
class WebPageEmbedded final : public litehtml::html_tag {
 public:
  using litehtml::html_tag::html_tag;

  bool appendChild(const litehtml::element::ptr&) override { return false; }

  void parse_attributes() override {
    for (const char* side : {"width", "height"}) {
      if (const std::optional<std::string> length = lengthAttribute(*this, side)) {
        m_style.add_property(side, length->c_str(), nullptr, false, this);
      }
    }
    html_tag::parse_attributes();
  }
};

}  // namespace

std::string listNumberText(long number, litehtml::list_style_type type) {
  const bool romanFits = number >= 1 && number <= kMostRomanNumber;
  const int value = static_cast<int>(number);
  switch (type) {
    case litehtml::list_style_type_none:
      return "";
    case litehtml::list_style_type_lower_roman:
      return romanFits ? litehtml::num_cvt::to_roman_lower(value) : std::to_string(number);
    case litehtml::list_style_type_upper_roman:
      return romanFits ? litehtml::num_cvt::to_roman_upper(value) : std::to_string(number);
    case litehtml::list_style_type_lower_alpha:
    case litehtml::list_style_type_lower_latin:
      return number >= 1 ? litehtml::num_cvt::to_latin_lower(value) : std::to_string(number);
    case litehtml::list_style_type_upper_alpha:
    case litehtml::list_style_type_upper_latin:
      return number >= 1 ? litehtml::num_cvt::to_latin_upper(value) : std::to_string(number);
    default:
      return std::to_string(number);
  }
}

void WebPageList::parse_attributes() {
  styleListByType(m_style, *this);
  html_tag::parse_attributes();
}

void WebPageListItem::parse_attributes() {
  styleListByType(m_style, *this);
  html_tag::parse_attributes();
}

int WebPageListItem::render(int x, int y, int maxWidth, bool secondPass) {
  if (!numbered_) numberList();
  // Styles may be read again (a hover), so the check holds at each layout.
  if (isRoman(m_list_style_type)) {
    const long number = integerAttribute(*this, "list_index", kMostListNumber).value_or(0);
    if (number < 1 || number > kMostRomanNumber) m_list_style_type = litehtml::list_style_type_decimal;
  }
  return html_tag::render(x, y, maxWidth, secondPass);
}

void WebPageListItem::numberList() {
  numbered_ = true;
  const litehtml::element::ptr list = parent();
  if (!list) return;
  std::vector<WebPageListItem*> items;
  for (std::size_t i = 0; i < list->get_children_count(); ++i) {
    auto* item = dynamic_cast<WebPageListItem*>(list->get_child(static_cast<int>(i)).get());
    if (item && item->get_display() == litehtml::display_list_item) items.push_back(item);
  }
  const bool reversed = list->get_attr("reversed") != nullptr;
  const long first = reversed ? static_cast<long>(items.size()) : 1;
  long number = integerAttribute(*list, "start", kMostListNumber).value_or(first);
  for (WebPageListItem* item : items) {
    number = integerAttribute(*item, "value", kMostListNumber).value_or(number);
    item->set_attr("list_index", std::to_string(number).c_str());
    item->numbered_ = true;
    number += reversed ? -1 : 1;
  }
}

bool WebPageDetails::appendChild(const litehtml::element::ptr& element) {
  const bool summary = !hasSummary_ && isTag(element, "summary");
  const bool open = get_attr("open") != nullptr;
  if (!summary && !open) return false;
  if (summary) {
    hasSummary_ = true;
    // Its disclosure triangle, pointing down when open, before its text.
    if (const auto tag = std::dynamic_pointer_cast<litehtml::html_tag>(element)) {
      const auto marker = std::make_shared<litehtml::el_text>(open ? kOpenMarker : kClosedMarker, get_document());
      marker->parent(tag);
      tag->children().insert(tag->children().begin(), marker);
    }
  }
  return html_tag::appendChild(element);
}

std::shared_ptr<litehtml::element> htmlRulesElement(const litehtml::tchar_t* tag,
                                                    const std::shared_ptr<litehtml::document>& document) {
  if (!tag) return nullptr;
  const auto is = [&](const char* name) { return litehtml::t_strcasecmp(tag, name) == 0; };
  if (is("br")) return std::make_shared<WebPageBreak>(document);
  if (is("td") || is("th")) return std::make_shared<WebPageTableCell>(document);
  if (is("table")) return std::make_shared<WebPageTable>(document);
  if (is("input")) return std::make_shared<WebPageInput>(document);
  if (is("textarea")) return std::make_shared<WebPageTextArea>(document);
  if (is("select")) return std::make_shared<WebPageSelect>(document);
  if (is("iframe")) return std::make_shared<WebPageEmbedded>(document);
  return nullptr;
}

}  // namespace services
