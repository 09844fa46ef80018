/*
 * Lays out flex containers within litehtml's tree of boxes, following the CSS flex steps and
 * leaving the inside of each item to its own render. settle decides whether a tag is a flex
 * container; wrapTextRuns and blockifyItems make its children into items. layOut and
 * intrinsicWidth each build a Layout for one pass, and a full pass collects the items, sizes them
 * along and across the main axis and then writes positions into the boxes. Nested containers are
 * reached through WebPageFlexNode, which answers their content widths and takes the height settled
 * on above them.
 */
#include "platform/services/webview/engine/WebPageFlex.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/webview/engine/WebPageContainer.h"

namespace services {
namespace webPageFlex {
namespace {

using litehtml::element;

// Stands for "no maximum", so std::min and std::clamp need no special case for an unset max size.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// litehtml keeps an element's display and float to itself; CSS sets a flex
// item's (blockified, never floating), so they are set through its type.
class TagFields : public litehtml::html_tag {
 public:
  // No object is made: the class exists for its access to html_tag's protected fields.
  TagFields() = delete;
  // A member pointer named through TagFields still belongs to html_tag, so it applies to a tag
  // that is no TagFields, without a cast.
  static void display(litehtml::html_tag& tag, litehtml::style_display value) { tag.*(&TagFields::m_display) = value; }
  static void noFloat(litehtml::html_tag& tag) { tag.*(&TagFields::m_float) = litehtml::float_none; }
};

// Null counts as empty. For blank text the first erase removes everything, and the second then
// erases from npos + 1, which is 0, so the result is empty as well.
std::string lowered(const char* text) {
  std::string value = text ? text : "";
  value.erase(0, value.find_first_not_of(" \t\r\n\f"));
  value.erase(value.find_last_not_of(" \t\r\n\f") + 1);
  // std::tolower is undefined for negative values, so each char passes through unsigned char
  // first.
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return value;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> list;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) list.push_back(word);
  return list;
}

// The display `value` names, if litehtml or the flex layout can use it.
std::optional<Display> displayOf(const char* value) {
  // A flex container is a block or an inline-block to the boxes around it; the flag alone says
  // that its inside is laid out as flex.
  const std::string name = lowered(value);
  if (name == "flex" || name == "-webkit-flex") return Display{litehtml::display_block, true};
  if (name == "inline-flex" || name == "-webkit-inline-flex") return Display{litehtml::display_inline_block, true};
  const int known = litehtml::value_index(name, style_display_strings, -1);
  // The inline-text display is litehtml's own mark for text, not a value a style may name, so it
  // is refused like an unknown word.
  if (known < 0 || known == litehtml::display_inline_text) return std::nullopt;
  return Display{static_cast<litehtml::style_display>(known), false};
}

// A style property as written (lower case, trimmed); empty when unset.
std::string property(const element& e, const char* name) { return lowered(e.get_style_property(name, false, nullptr)); }

// An unset property reads as empty, so a margin nobody set is not auto.
bool isAuto(const element& e, const char* name) { return property(e, name) == "auto"; }

// `text` as a length in pixels; a percentage of `base` (none: indefinite).
std::optional<double> lengthOf(const element& e, const std::string& text, std::optional<double> base) {
  if (text.empty()) return std::nullopt;
  litehtml::css_length length;
  // These keywords are no lengths: they end as nullopt, and the caller falls back on its own rule
  // for an unset size.
  length.fromString(text, "auto;none;normal;content;max-content;min-content;fit-content");
  if (length.is_predefined()) return std::nullopt;
  if (length.units() == litehtml::css_units_percentage) {
    // With no base a percentage counts as unset, as with "height: 50%" in a container whose height
    // follows its content.
    if (!base) return std::nullopt;
    return static_cast<double>(length.val()) * *base / 100.0;
  }
  // Units relative to the font, such as em, take the element's own font size.
  return static_cast<double>(e.get_document()->cvt_units(length, e.get_font_size()));
}

// A factor of `flex` (grow or shrink): a number, never negative; the
// largest keeps every sum of them finite.
std::optional<double> factorOf(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be the number, so "10px" is refused and can be read as a basis instead.
  // Writing the test as !(value >= 0) turns away NaN along with negatives.
  if (end != text.c_str() + text.size() || !(value >= 0)) return std::nullopt;
  return std::min(value, kMostFlexFactor);
}

bool isNumber(const std::string& text) { return factorOf(text).has_value(); }

// The order matters: the values after Stretch share out room between boxes, and containerStyleOf
// tells them apart with a plain comparison.
enum class Place { Start, End, Center, Stretch, SpaceBetween, SpaceAround, SpaceEvenly };

// Unset and unknown values give `fallback`, which is how "align-self: auto" ends up with the
// container's align-items. The baseline values are handled as Start.
Place placeOf(const std::string& value, Place fallback) {
  if (value == "flex-start" || value == "start" || value == "self-start" || value == "left" || value == "baseline" ||
      value == "first baseline" || value == "last baseline") {
    return Place::Start;
  }
  if (value == "flex-end" || value == "end" || value == "self-end" || value == "right") return Place::End;
  if (value == "center") return Place::Center;
  if (value == "stretch") return Place::Stretch;
  if (value == "space-between") return Place::SpaceBetween;
  if (value == "space-around") return Place::SpaceAround;
  if (value == "space-evenly") return Place::SpaceEvenly;
  return fallback;
}

// Whether the element's text runs right to left: its own CSS direction,
// else its dir attribute, else its parent's.
bool rightToLeft(const element* e) {
  // The nearest element that states a direction wins. A value other than rtl or ltr, "inherit" for
  // one, is passed over and the search goes on with the parent; with none found up to the root the
  // text runs left to right.
  for (; e; e = e->parent().get()) {
    const std::string css = property(*e, "direction");
    if (css == "rtl" || css == "ltr") return css == "rtl";
    const std::string dir = lowered(e->get_attr("dir"));
    if (dir == "rtl" || dir == "ltr") return dir == "rtl";
  }
  return false;
}

struct ContainerStyle {
  bool row = true;
  bool reverse = false;
  bool wrap = false;
  bool wrapReverse = false;
  Place justify = Place::Start;
  Place alignItems = Place::Stretch;
  Place alignContent = Place::Stretch;
  // Gaps stay as text because a percentage needs the container's inner size, which run works out
  // later.
  std::string rowGap;
  std::string columnGap;
  bool rightToLeft = false;
};

ContainerStyle containerStyleOf(const element& e) {
  ContainerStyle style;
  const std::vector<std::string> flow = words(property(e, "flex-flow"));
  std::string direction = property(e, "flex-direction");
  std::string wrap = property(e, "flex-wrap");
  // The shorthand only fills what the longhands left empty, so flex-direction and flex-wrap win
  // over flex-flow whichever was written last. "column wrap" gives a column that wraps; the words
  // may come in either order.
  for (const std::string& word : flow) {
    if (direction.empty() && word.rfind("row", 0) == 0) direction = word;
    if (direction.empty() && word.rfind("column", 0) == 0) direction = word;
    if (wrap.empty() && (word == "wrap" || word == "nowrap" || word == "wrap-reverse")) wrap = word;
  }
  // Only a direction that begins with "column" makes a column, so unset and unknown values are
  // rows.
  style.row = direction.rfind("column", 0) != 0;
  style.reverse = direction == "row-reverse" || direction == "column-reverse";
  style.wrap = wrap == "wrap" || wrap == "wrap-reverse";
  style.wrapReverse = wrap == "wrap-reverse";
  style.justify = placeOf(property(e, "justify-content"), Place::Start);
  // Stretch has no meaning along the main axis, where growing is up to the flex factors, so it
  // acts as Start.
  if (style.justify == Place::Stretch) style.justify = Place::Start;
  style.alignItems = placeOf(property(e, "align-items"), Place::Stretch);
  // Sharing values such as space-between do not apply to single items and fall back to Stretch.
  if (style.alignItems > Place::Stretch) style.alignItems = Place::Stretch;
  style.alignContent = placeOf(property(e, "align-content"), Place::Stretch);
  const std::vector<std::string> gap = words(property(e, "gap"));
  style.rowGap = property(e, "row-gap");
  style.columnGap = property(e, "column-gap");
  // The first word of `gap` is the row gap and the second the column gap; one word serves both.
  // "10px 20px" gives rows 10 apart and columns 20 apart.
  if (style.rowGap.empty() && !gap.empty()) style.rowGap = gap[0];
  if (style.columnGap.empty() && !gap.empty()) style.columnGap = gap.size() > 1 ? gap[1] : gap[0];
  style.rightToLeft = rightToLeft(&e);
  return style;
}

// An item's flex factors and basis (`flex` and its longhands).
struct Flex {
  // The defaults are those of an unset `flex`: no growing, shrinking allowed, and the basis left
  // to the item's own size.
  double grow = 0;
  double shrink = 1;
  std::string basis = "auto";
};

Flex flexOf(const element& e) {
  Flex flex;
  const std::vector<std::string> parts = words(property(e, "flex"));
  if (parts.size() == 1 && parts[0] == "none") {
    flex.shrink = 0;
  } else if (parts.size() == 1 && parts[0] == "auto") {
    flex.grow = 1;
  } else if (!parts.empty() && parts[0] != "initial") {
    // A number first is the grow factor, a second number the shrink
    // factor; a length is the basis, 0 when a number comes alone.
    std::size_t at = 0;
    // "1" gives grow 1, shrink 1 and basis 0%; "2 0 100px" gives grow 2, shrink 0 and basis 100px.
    if (const auto grow = factorOf(parts[0])) {
      flex.grow = *grow;
      // A percentage rather than 0px: in a column without a definite height it has no base, so
      // baseSizes goes on to the item's own height or content and the item does not collapse.
      flex.basis = "0%";
      ++at;
      if (at < parts.size() && isNumber(parts[at])) flex.shrink = *factorOf(parts[at++]);
    }
    if (at < parts.size()) flex.basis = parts[at];
  }
  // The longhands are read last and override the shorthand's part; factorOf answers nothing for an
  // unset or invalid one, which leaves that part as it was.
  if (const auto grow = factorOf(property(e, "flex-grow"))) flex.grow = *grow;
  if (const auto shrink = factorOf(property(e, "flex-shrink"))) flex.shrink = *shrink;
  if (const std::string basis = property(e, "flex-basis"); !basis.empty()) flex.basis = basis;
  return flex;
}

// One item's figures along the main and cross axes: border-box sizes,
// margins outside them.
struct Item {
  element::ptr box;
  // The same object as `box`, which keeps it alive; null when the child is not one of our boxes.
  WebPageFlexNode* node = nullptr;
  int order = 0;
  Flex flex;
  Place align = Place::Stretch;
  bool borderBox = false;
  // Margins (0 where auto) and which are auto: main start, main end,
  // cross start, cross end.
  double margin[4] = {};
  bool autoMargin[4] = {};
  double paddingBorderMain = 0;
  double paddingBorderCross = 0;
  // Both sizes are border-box sizes whatever the item's box-sizing, and empty when the style sets
  // none or a percentage has no base.
  std::optional<double> sizeMain;  // the width or height its style sets
  std::optional<double> sizeCross;
  double minMain = 0;
  double maxMain = kUnbounded;
  double minCross = 0;
  double maxCross = kUnbounded;
  bool autoMinimum = false;  // min-width/height auto on a visible item
  // Kept once found, since measuring it can mean laying the item out again.
  std::optional<double> contentMinimum;
  // Set when neither a basis nor a size gave `base`, so that it is the content's own size.
  bool baseFromContent = false;
  double base = 0;
  // `base` held within the min and max sizes. Lines are broken by it, and it decides whether a
  // line grows or shrinks.
  double hypothetical = 0;
  // The main size once resolve has shared out the line's room.
  double target = 0;
  // Used within resolve: a frozen item keeps its target while the others go on sharing.
  bool frozen = false;
  bool minViolated = false;
  bool maxViolated = false;
  double cross = 0;
  double mainAt = 0;  // border box, from the content box's main start
  double crossAt = 0;

  double marginsMain() const { return margin[0] + margin[1]; }
  double marginsCross() const { return margin[2] + margin[3]; }
};

// Items from `begin` up to but not including `end`, as indexes into the sorted items. `cross` is
// the line's thickness and `at` its distance from the container's cross start.
struct Line {
  std::size_t begin = 0;
  std::size_t end = 0;
  double cross = 0;
  double at = 0;
};

// An element laid out `width` wide at the content box's origin: what its
// render answers.
int renderAt(const element::ptr& box, int width) { return box->render(0, 0, width); }

// Like maxContentOf, this counts the item's margins, which is why callers take them off to get a
// border-box size. Either one may lay the box out afresh, so it must not follow the item's final
// layout.
int minContentOf(Item& item) {
  return item.node ? item.node->minContentWidth() : measureMinContent(*item.box);
}

int maxContentOf(Item& item) {
  return item.node ? item.node->maxContentWidth() : renderAt(item.box, kMaxContentProbe);
}

int clampedPixels(double value) { return WebPageContainer::pixelsOf(value); }

// Good for a single call of run or intrinsicWidth: both add to items_ through collect, which does
// not clear it first. The container is held by reference and must outlive the object.
class Layout {
 public:
  Layout(litehtml::html_tag& container, std::optional<int> definiteHeight)
      : container_(container), style_(containerStyleOf(container)), givenHeight_(definiteHeight) {}

  // The container's max-content (or, `narrowest`, min-content) width,
  // margins included, from its items' without laying them out: a nest of
  // containers measures each once.
  int intrinsicWidth(bool narrowest) {
    // Margins, padding and borders have to be worked out before content_margins_left and its like
    // are read below.
    container_.calc_outlines(kMaxContentProbe);
    collect();
    const double margins = container_.content_margins_left() + container_.content_margins_right();
    const litehtml::css_length set = container_.get_css_width();
    // A percentage width has nothing to be a percentage of here, so it counts as unset and the
    // items decide.
    if (!set.is_predefined() && set.units() != litehtml::css_units_percentage) {
      // With border-box the set width already holds the padding and borders, which `margins` holds
      // too, so they come off once. Width 200, padding 10 and margin 5 on each side: 200 + 30 - 20
      // = 210.
      return container_.calc_width(kMaxContentProbe) + static_cast<int>(margins) -
             (borderBox() ? static_cast<int>(paddingBorderWidth()) : 0);
    }
    return clampedPixels(itemsWidth(narrowest) + margins);
  }

  // The items' max-content (or min-content) widths together: side by side
  // in a row (that does not wrap, for the min-content), else the widest.
  double itemsWidth(bool narrowest) {
    // Without a base a percentage gap counts as 0 when widths are only being measured.
    const double gap = lengthOf(container_, style_.row ? style_.columnGap : style_.rowGap, std::nullopt).value_or(0);
    // A row that wraps can give each item a line of its own, so at its narrowest it needs just its
    // widest item.
    const bool sideBySide = style_.row && !(narrowest && style_.wrap);
    double width = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const double outer = narrowest ? minContentOf(items_[i]) : maxContentOf(items_[i]);
      // Items 50 and 30 wide with a gap of 10 need 90 side by side, but 50 when stacked.
      width = sideBySide ? width + outer + (i > 0 ? gap : 0) : std::max(width, outer);
    }
    return width;
  }

  // Answers the width the container needs with its margins, padding and borders, as an element's
  // render does. The order counts: the width comes first, since percentages and the items' heights
  // depend on it.
  int run(int x, int y, int maxWidth) {
    container_.calc_outlines(maxWidth);
    collect();
    // Measured as their content makes them, before any height given.
    for (Item& item : items_) {
      if (item.node) item.node->setDefiniteHeight(std::nullopt);
    }
    // The margins may be wider than the room offered; the content box then gets 0, not a negative
    // width.
    const double available = std::max(0, maxWidth - container_.content_margins_left() - container_.content_margins_right());
    innerWidth_ = widthOf(available, maxWidth);
    innerHeight_ = heightOf();
    // Both gaps wait for the inner sizes their percentages refer to; a percentage row gap is 0
    // while the height is indefinite.
    const double columnGap = lengthOf(container_, style_.columnGap, innerWidth_).value_or(0);
    const double rowGap = lengthOf(container_, style_.rowGap, innerHeight_).value_or(0);
    mainGap_ = style_.row ? columnGap : rowGap;
    crossGap_ = style_.row ? rowGap : columnGap;
    // Measured before the items are laid out where they go: measuring
    // lays them out again.
    const double needed = neededWidth();
    const double height = style_.row ? layOutRow() : layOutColumn();
    place();
    litehtml::position& pos = container_.get_position();
    pos.width = clampedPixels(innerWidth_);
    pos.height = clampedPixels(height);
    // Auto margins share what the final width leaves of maxWidth, so they come after pos.width and
    // before the margins are read for pos.x.
    container_.calc_auto_margins(maxWidth);
    pos.x = x + container_.content_margins_left();
    pos.y = y + container_.content_margins_top();
    return clampedPixels(needed) + container_.content_margins_left() + container_.content_margins_right();
  }

 private:
  // The in-flow children as items, in `order`; the rest laid out where
  // they stand (absolutely placed children at the content box's start).
  void collect() {
    for (const element::ptr& child : container_.children()) {
      if (child->get_display() == litehtml::display_none || child->is_white_space() || child->is_comment()) {
        // Blanks and comments between the items are marked as skipped and make no items; otherwise
        // the spaces in the markup would take up gaps of their own.
        child->skip(child->get_display() != litehtml::display_none);
        continue;
      }
      const litehtml::element_position position = child->get_element_position();
      // Children out of the flow take no room and no gap; place lays them out at the end.
      if (position == litehtml::element_position_absolute || position == litehtml::element_position_fixed) {
        placed_.push_back(child);
        continue;
      }
      Item item;
      item.box = child;
      item.node = dynamic_cast<WebPageFlexNode*>(child.get());
      // An unset or unreadable order gives 0, the initial value.
      item.order = std::atoi(property(*child, "order").c_str());
      item.flex = flexOf(*child);
      item.align = placeOf(property(*child, "align-self"), style_.alignItems);
      item.borderBox = property(*child, "box-sizing") == "border-box";
      items_.push_back(std::move(item));
    }
    // The sort must be stable, so that items of equal order keep their document order.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
  }

  // True for the boxes CSS makes only as wide as their content needs: inline-flex (held as
  // inline-block), floats, and absolute or fixed ones.
  bool shrinksToFit() const {
    const litehtml::element_position position = container_.get_element_position();
    return container_.get_display() == litehtml::display_inline_block ||
           container_.get_float() != litehtml::float_none || position == litehtml::element_position_absolute ||
           position == litehtml::element_position_fixed;
  }

  double paddingBorderWidth() const {
    return container_.padding_left() + container_.padding_right() + container_.border_left() +
           container_.border_right();
  }
  double paddingBorderHeight() const {
    return container_.padding_top() + container_.padding_bottom() + container_.border_top() +
           container_.border_bottom();
  }
  bool borderBox() const { return property(container_, "box-sizing") == "border-box"; }

  // The content box's width: its style's, else all there is (shrunk to
  // its content where litehtml shrinks a block), within its min and max.
  double widthOf(double available, int maxWidth) {
    // Under border-box a set size includes padding and borders: 200 with 10 of padding on each
    // side leaves a content box of 180.
    const double adjust = borderBox() ? paddingBorderWidth() : 0;
    const auto contentSize = [&](const char* name) -> std::optional<double> {
      const auto size = lengthOf(container_, property(container_, name), maxWidth);
      if (!size) return std::nullopt;
      return std::max(0.0, *size - adjust);
    };
    double width = available;
    // Its width as litehtml holds it: its style's, or one a flex
    // container above set.
    if (litehtml::css_length set = container_.get_css_width(); !set.is_predefined()) {
      width = std::max(0.0, container_.calc_width(maxWidth) - adjust);
      // Remembered so that neededWidth asks for all of a set width, even when the items need less.
      widthSet_ = true;
    } else if (shrinksToFit()) {
      // The content's width where it fits, else the room there is.
      width = std::min(available, maxContentInner());
    }
    // The minimum is applied after the maximum, so it wins when the two conflict.
    if (const auto most = contentSize("max-width")) width = std::min(width, *most);
    if (const auto least = contentSize("min-width")) width = std::max(width, *least);
    return width;
  }

  // The content box's height when definite: given by a flex container
  // above, or set by its style.
  std::optional<double> heightOf() {
    // A given height is the content box's already, so no padding or border comes off.
    if (givenHeight_) return *givenHeight_;
    const std::string set = property(container_, "height");
    int height = 0;
    // Where litehtml cannot work the height out it counts as indefinite, and the content decides.
    if (set.empty() || set == "auto" || !container_.get_predefined_height(height)) return std::nullopt;
    return std::max(0.0, height - (borderBox() ? paddingBorderHeight() : 0));
  }

  // For heights that come from the content. Percentages have no base here and are ignored, and the
  // minimum again has the last word.
  double clampHeight(double height) const {
    const double adjust = borderBox() ? paddingBorderHeight() : 0;
    if (const auto most = lengthOf(container_, property(container_, "max-height"), std::nullopt)) {
      height = std::min(height, *most - adjust);
    }
    if (const auto least = lengthOf(container_, property(container_, "min-height"), std::nullopt)) {
      height = std::max(height, *least - adjust);
    }
    return std::max(0.0, height);
  }

  // Margins, padding, borders and the size properties of each item along
  // the two axes, for a container `innerWidth_` wide.
  void measureBoxes() {
    for (Item& item : items_) {
      element& box = *item.box;
      // Resolves the margins and padding, percentages included, against the container's width; the
      // reads below depend on it.
      box.calc_outlines(clampedPixels(innerWidth_));
      const double horizontal[2] = {static_cast<double>(box.margin_left()), static_cast<double>(box.margin_right())};
      const double vertical[2] = {static_cast<double>(box.margin_top()), static_cast<double>(box.margin_bottom())};
      const bool autoHorizontal[2] = {isAuto(box, "margin-left"), isAuto(box, "margin-right")};
      const bool autoVertical[2] = {isAuto(box, "margin-top"), isAuto(box, "margin-bottom")};
      const double paddingWidth = box.padding_left() + box.padding_right() + box.border_left() + box.border_right();
      const double paddingHeight = box.padding_top() + box.padding_bottom() + box.border_top() + box.border_bottom();
      // Turns a size property into a border-box size, which cannot be less than the padding and
      // borders. With 10 of padding on each side, 100 becomes 120 under content-box and stays 100
      // under border-box, where 15 would be raised to 20.
      const auto sized = [&](const char* name, std::optional<double> base, double paddingBorder) {
        const auto size = lengthOf(box, property(box, name), base);
        if (!size) return size;
        return std::optional<double>(std::max(paddingBorder, item.borderBox ? *size : *size + paddingBorder));
      };
      const std::optional<double> width = innerWidth_;
      const std::optional<double> height = innerHeight_;
      const bool row = style_.row;
      // Maps the physical sides onto the axes: entries 0 and 1 lie along the main axis, 2 and 3
      // along the cross axis.
      for (int side = 0; side < 2; ++side) {
        item.margin[side] = row ? horizontal[side] : vertical[side];
        item.margin[2 + side] = row ? vertical[side] : horizontal[side];
        item.autoMargin[side] = row ? autoHorizontal[side] : autoVertical[side];
        item.autoMargin[2 + side] = row ? autoVertical[side] : autoHorizontal[side];
      }
      // Auto margins count as nothing while sizes are worked out; arrange and crossOffset give
      // them what room is left over.
      for (int side = 0; side < 4; ++side) {
        if (item.autoMargin[side]) item.margin[side] = 0;
      }
      item.paddingBorderMain = row ? paddingWidth : paddingHeight;
      item.paddingBorderCross = row ? paddingHeight : paddingWidth;
      const char* mainName = row ? "width" : "height";
      const char* crossName = row ? "height" : "width";
      item.sizeMain = sized(mainName, row ? width : height, item.paddingBorderMain);
      item.sizeCross = sized(crossName, row ? height : width, item.paddingBorderCross);
      item.minMain = sized(row ? "min-width" : "min-height", row ? width : height, item.paddingBorderMain)
                         .value_or(item.paddingBorderMain);
      item.maxMain =
          std::max(item.minMain, sized(row ? "max-width" : "max-height", row ? width : height, item.paddingBorderMain)
                                     .value_or(kUnbounded));
      item.minCross = sized(row ? "min-height" : "min-width", row ? height : width, item.paddingBorderCross)
                          .value_or(item.paddingBorderCross);
      // Raising the maximum to at least the minimum lets the minimum win, and std::clamp, used on
      // this pair later, is undefined when its bounds are the wrong way round.
      item.maxCross = std::max(
          item.minCross,
          sized(row ? "max-height" : "max-width", row ? height : width, item.paddingBorderCross).value_or(kUnbounded));
      const std::string least = property(box, row ? "min-width" : "min-height");
      item.autoMinimum = (least.empty() || least == "auto") && property(box, "overflow").empty();
    }
  }

  // Clamps a main size within the item's min and max, its automatic
  // minimum (its content's, or its size if smaller) found when needed.
  double clampMain(Item& item, double size) {
    double least = item.minMain;
    // An item sized by its content is already wide enough for that content until it shrinks below
    // its base, so the measurement is put off until then.
    if (item.autoMinimum && (size < item.base || !item.baseFromContent)) {
      if (!item.contentMinimum) item.contentMinimum = contentMinimum(item);
      // A set size caps the automatic minimum: content that needs 80 in an item set to 50 gives a
      // minimum of 50.
      least = std::max(least, std::min(*item.contentMinimum, item.sizeMain.value_or(kUnbounded)));
    }
    return std::max(least, std::min(size, std::max(least, item.maxMain)));
  }

  // A row item's min-content width (a column item's is its height laid
  // out, found before its base size).
  double contentMinimum(Item& item) { return std::max(0.0, minContentOf(item) - item.marginsMain()); }

  // The flex base size: the basis, else the size its style sets, else
  // its content's.
  void baseSizes(std::optional<double> mainSpace) {
    for (Item& item : items_) {
      std::optional<double> basis;
      if (item.flex.basis != "auto" && item.flex.basis != "content") {
        // A percentage basis is taken of the container's main size; when that is indefinite there
        // is no basis and the next choice applies.
        basis = lengthOf(*item.box, item.flex.basis, mainSpace);
        if (basis) basis = std::max(item.paddingBorderMain, item.borderBox ? *basis : *basis + item.paddingBorderMain);
      }
      if (!basis) basis = item.sizeMain;
      item.baseFromContent = !basis;
      item.base = basis ? *basis : contentMain(item);
      item.hypothetical = item.base;
      // clampMain reads `base` and `baseFromContent`, so both have to be set by now.
      item.hypothetical = clampMain(item, item.base);
    }
  }

  // The main size an item's content takes.
  double contentMain(Item& item) {
    // A column item's height is just read off its box below, which holds because layOutColumn lays
    // each item out before it asks for base sizes.
    if (style_.row) return std::max(item.paddingBorderMain, maxContentOf(item) - item.marginsMain());
    const litehtml::element& box = *item.box;
    return box.height() - box.margin_top() - box.margin_bottom();
  }

  // Lines of items, each as many as fit in `mainSpace` (one line when the
  // container does not wrap).
  std::vector<Line> breakLines(double mainSpace) const {
    std::vector<Line> lines;
    Line line;
    double used = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const double outer = items_[i].hypothetical + items_[i].marginsMain();
      // The first item of a line stays there even when it is too wide, so no line comes out empty
      // and the loop moves on. With 300 of room and a gap of 10, items of 140 go two to a line:
      // 290 fits, 440 does not.
      if (style_.wrap && i > line.begin && used + mainGap_ + outer > mainSpace) {
        line.end = i;
        lines.push_back(line);
        line = Line{i, i, 0, 0};
        used = 0;
      }
      used += (i > line.begin ? mainGap_ : 0) + outer;
    }
    // The last line is added even when there are no items, so there is at least one line;
    // crossSizes relies on that for front() and for its count of gaps.
    line.end = items_.size();
    lines.push_back(line);
    return lines;
  }

  // Grows or shrinks a line's items to fill `mainSpace`, freezing those
  // their min or max sizes stop.
  void resolve(const Line& line, double mainSpace) {
    const std::size_t count = line.end - line.begin;
    // Gaps do not flex, so they come off before the items share the room.
    const double space = mainSpace - mainGap_ * static_cast<double>(count > 0 ? count - 1 : 0);
    double hypothetical = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) hypothetical += items_[i].hypothetical + items_[i].marginsMain();
    // Decided once for the whole line, by the clamped sizes: a line either grows or shrinks and
    // does not switch between rounds.
    const bool growing = hypothetical < space;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      Item& item = items_[i];
      item.target = item.hypothetical;
      const double factor = growing ? item.flex.grow : item.flex.shrink;
      // Frozen from the start are the items that cannot move: those with no factor, those whose
      // maximum already holds them below their base in a growing line, and those whose minimum
      // holds them above it in a shrinking one.
      item.frozen = factor == 0 || (growing && item.base > item.hypothetical) ||
                    (!growing && item.base < item.hypothetical);
    }
    const double initialFree = freeSpace(line, space);
    // A round that does not end the loop freezes at least one item, so `count` rounds are enough
    // and one more is harmless.
    for (std::size_t round = 0; round <= count; ++round) {
      double factors = 0;
      double scaled = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        if (items_[i].frozen) continue;
        factors += growing ? items_[i].flex.grow : items_[i].flex.shrink;
        scaled += items_[i].flex.shrink * items_[i].base;
      }
      if (factors == 0 && scaled == 0) break;
      double free = freeSpace(line, space);
      // Factors that add up to less than 1 take only that part of the room: a lone item with grow
      // 0.5 and 100 free takes 50.
      if (factors < 1 && std::abs(initialFree * factors) < std::abs(free)) free = initialFree * factors;
      double violation = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items_[i];
        if (item.frozen) continue;
        double size = item.base;
        // With 100 free, grow factors 1 and 3 take 25 and 75.
        if (growing && factors > 0) size += free * item.flex.grow / factors;
        // Shrinking is weighted by the base size, so small items do not vanish first. `free` is
        // negative here: 100 too much over bases 300 and 100 with equal factors takes off 75 and
        // 25.
        if (!growing && scaled > 0) size += free * item.flex.shrink * item.base / scaled;
        item.target = clampMain(item, size);
        violation += item.target - size;
        item.minViolated = item.target > size;
        item.maxViolated = item.target < size;
      }
      bool any = false;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items_[i];
        if (item.frozen) continue;
        // The clamped items on the heavier side freeze, and the rest share again. Two items of
        // base 0 and grow 1 in 300 get 150 each; if the first has a maximum of 100 the violation
        // is -50, it freezes at 100, and the second takes 200 in the next round. A sum of 0
        // freezes them all.
        if (violation == 0 || (violation > 0 && item.minViolated) || (violation < 0 && item.maxViolated)) {
          item.frozen = true;
          any = true;
        }
      }
      if (!any) break;
    }
  }

  // Frozen items count with their target and the others with their base, so each round shares out
  // afresh instead of adding to the last one. Negative when the line overflows.
  double freeSpace(const Line& line, double space) const {
    double used = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
      const Item& item = items_[i];
      used += (item.frozen ? item.target : item.base) + item.marginsMain();
    }
    return space - used;
  }

  // Lays an item out with its border box `width` wide (and, when given,
  // its content box `height` high), as its container places it: its width
  // set through its style, the container's width the one its percentages
  // (of margins, padding, min and max widths) take.
  void layOutItem(Item& item, double width, std::optional<double> height) {
    element& box = *item.box;
    const double paddingBorder = box.padding_left() + box.padding_right() + box.border_left() + box.border_right();
    // Put back after the render, since later measuring must see the style's own width, not the one
    // forced here.
    litehtml::css_length saved = box.get_css_width();
    litehtml::css_length forced;
    // The width is put in the terms of the box's own box-sizing: without border-box, padding and
    // borders come off first.
    forced.set_value(static_cast<float>(clampedPixels(item.borderBox ? width : width - paddingBorder)),
                     litehtml::css_units_px);
    box.set_css_width(forced);
    // Set before the render, so the box is laid out at this height, and cleared when there is
    // none, so that a height from an earlier layout does not linger.
    if (item.node) item.node->setDefiniteHeight(height ? std::optional<int>(clampedPixels(*height)) : std::nullopt);
    renderAt(item.box, clampedPixels(innerWidth_));
    box.set_css_width(saved);
    // A plain box works out its height as it renders, so ours is written over it afterwards.
    if (height && !item.node) box.get_position().height = clampedPixels(*height);
  }

  // An element's height() counts its margins, while the sizes here are border-box sizes.
  double borderHeight(const Item& item) const {
    const element& box = *item.box;
    return box.height() - box.margin_top() - box.margin_bottom();
  }

  // Sets an item's border-box height to `height`: a flex container of
  // ours is laid out again at it, any other box keeps its content.
  void setHeight(Item& item, double height, double width) {
    // Boxes hold whole pixels, so a smaller difference is just rounding and not worth another
    // layout.
    if (std::abs(height - borderHeight(item)) < 0.5) return;
    const double content = std::max(0.0, height - (item.box->padding_top() + item.box->padding_bottom() +
                                                   item.box->border_top() + item.box->border_bottom()));
    if (item.node && item.node->isFlexContainer()) {
      layOutItem(item, width, content);
    } else {
      item.box->get_position().height = clampedPixels(content);
    }
  }

  // In a row the widths are settled first, because an item's height follows from the width its
  // content is laid out in.
  double layOutRow() {
    measureBoxes();
    baseSizes(innerWidth_);
    lines_ = breakLines(innerWidth_);
    for (const Line& line : lines_) resolve(line, innerWidth_);
    for (Item& item : items_) {
      layOutItem(item, item.target, std::nullopt);
      item.cross = std::clamp(borderHeight(item), item.minCross, item.maxCross);
    }
    const double height = crossSizes(innerHeight_);
    for (const Line& line : lines_) {
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items_[i];
        if (stretches(item)) item.cross = std::clamp(line.cross - item.marginsCross(), item.minCross, item.maxCross);
        // Runs for every item, stretched or not, as a minimum or maximum height may have moved it
        // away from its content's height.
        setHeight(item, item.cross, item.target);
      }
    }
    arrange(innerWidth_, height);
    return height;
  }

  // A column goes the other way round from a row: the cross sizes, which are widths, come first
  // and each item is laid out at its own, because the heights to flex are read from those layouts.
  double layOutColumn() {
    measureBoxes();
    for (Item& item : items_) {
      const double room = std::max(0.0, innerWidth_ - item.marginsCross());
      double width = 0;
      if (item.sizeCross) {
        width = *item.sizeCross;
      } else if (stretches(item)) {
        width = room;
      } else {
        // An item that does not stretch is as wide as its content, but no wider than the room
        // beside its margins.
        width = std::min(room, maxContentOf(item) - item.marginsCross());
      }
      item.cross = std::clamp(width, item.minCross, item.maxCross);
      layOutItem(item, item.cross, std::nullopt);
      // Filled in before baseSizes, so that clampMain finds it and does not call contentMinimum,
      // which measures widths.
      item.contentMinimum = borderHeight(item);
    }
    baseSizes(innerHeight_);
    double mainSpace = 0;
    if (innerHeight_) {
      mainSpace = *innerHeight_;
      lines_ = breakLines(mainSpace);
    } else {
      // Without a definite height there is nothing to break against, so all items go on one line,
      // even when the container may wrap.
      Line line{0, items_.size(), 0, 0};
      double used = 0;
      for (std::size_t i = 0; i < items_.size(); ++i) {
        used += items_[i].hypothetical + items_[i].marginsMain() + (i > 0 ? mainGap_ : 0);
      }
      // The min and max heights can still leave room to flex: items that add up to 80 under a
      // min-height of 200 have 120 to share.
      mainSpace = clampHeight(used);
      lines_ = {line};
    }
    for (const Line& line : lines_) resolve(line, mainSpace);
    // Waits for resolve, since only then is the target height known; a nested flex container may
    // be laid out again here.
    for (Item& item : items_) setHeight(item, item.target, item.cross);
    // Called for what it writes into the lines; the answer would only be the width passed in.
    crossSizes(innerWidth_);
    arrange(mainSpace, innerWidth_);
    return mainSpace;
  }

  // A set cross size or an auto margin across the axis rules out stretching: the first is kept,
  // and the second takes the spare room.
  bool stretches(const Item& item) const {
    return item.align == Place::Stretch && !item.sizeCross && !item.autoMargin[2] && !item.autoMargin[3];
  }

  // Each line's cross size, and the lines' places across the container:
  // answers the container's cross size (its content box's).
  double crossSizes(std::optional<double> definiteCross) {
    double total = 0;
    for (Line& line : lines_) {
      line.cross = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        line.cross = std::max(line.cross, items_[i].cross + items_[i].marginsCross());
      }
      total += line.cross;
    }
    total += crossGap_ * static_cast<double>(lines_.size() - 1);
    // A column passes its width in, so only a row's height can come from its lines here, within
    // the min and max heights.
    const double crossSpace = definiteCross ? *definiteCross : (style_.row ? clampHeight(total) : total);
    if (!style_.wrap) {
      // A container that does not wrap has one line, as thick as the container itself, so that
      // items stretch and align over its whole cross size; align-content plays no part.
      lines_.front().cross = crossSpace;
      return crossSpace;
    }
    const double free = crossSpace - total;
    const double count = static_cast<double>(lines_.size());
    double offset = 0;
    double between = crossGap_;
    if (style_.alignContent == Place::Stretch && free > 0) {
      // Two lines of 40 in a height of 100 without a gap have 20 left over, and so become 50 each.
      for (Line& line : lines_) line.cross += free / count;
    } else {
      // Reached by Stretch as well when there is nothing to add; spread then leaves the lines
      // packed at the start.
      spread(style_.alignContent, free, count, offset, between);
    }
    for (Line& line : lines_) {
      line.at = offset;
      offset += line.cross + between;
    }
    return crossSpace;
  }

  // Where the first of `count` boxes starts and what comes between them,
  // sharing `free` room as `place` says.
  static void spread(Place place, double free, double count, double& offset, double& between) {
    // Sharing needs room. When the boxes overflow, space-between packs them from the start, and
    // the other two centre them so that they stick out equally on both sides.
    if (free < 0 && place == Place::SpaceBetween) place = Place::Start;
    if (free < 0 && (place == Place::SpaceAround || place == Place::SpaceEvenly)) place = Place::Center;
    // `between` arrives holding the gap and is only added to. With 120 free and three boxes,
    // space-between adds 60 to each gap; space-around starts at 20 and adds 40; space-evenly
    // starts at 30 and adds 30.
    switch (place) {
      case Place::End:
        offset = free;
        break;
      case Place::Center:
        offset = free / 2;
        break;
      case Place::SpaceBetween:
        // A single box has nothing between it and another, and the check avoids dividing by zero.
        if (count > 1) between += free / (count - 1);
        break;
      case Place::SpaceAround:
        offset = free / count / 2;
        between += free / count;
        break;
      case Place::SpaceEvenly:
        offset = free / (count + 1);
        between += free / (count + 1);
        break;
      default:
        break;
    }
  }

  // Places the items along each line (`mainSpace` long) and across it.
  void arrange(double mainSpace, double crossSpace) {
    for (const Line& line : lines_) {
      double used = mainGap_ * static_cast<double>(line.end - line.begin - 1);
      int autoMargins = 0;
      for (std::size_t i = line.begin; i < line.end; ++i) {
        used += items_[i].target + items_[i].marginsMain();
        autoMargins += items_[i].autoMargin[0] + items_[i].autoMargin[1];
      }
      const double free = mainSpace - used;
      double offset = 0;
      double between = mainGap_;
      // Auto margins take the free room in equal parts before justify-content sees it: with 90
      // free, a lone auto margin on the left pushes its item 90 to the right.
      const double share = free > 0 && autoMargins > 0 ? free / autoMargins : 0;
      // Once auto margins have used up the room nothing is left to justify. When the line is full
      // or overflows they stay at 0, and justify-content applies.
      if (autoMargins == 0 || free <= 0) {
        spread(style_.justify, free, static_cast<double>(line.end - line.begin), offset, between);
      }
      for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items_[i];
        offset += item.margin[0] + (item.autoMargin[0] ? share : 0);
        // Reversing mirrors the place within the line: in 300, an item 100 long at offset 0 ends
        // up at 200.
        item.mainAt = style_.reverse ? mainSpace - offset - item.target : offset;
        offset += item.target + item.margin[1] + (item.autoMargin[1] ? share : 0) + between;
        item.crossAt = line.at + item.margin[2] + crossOffset(item, line);
        // Flipped after the alignment is done, so wrap-reverse turns round both the order of the
        // lines and the items' places in them.
        if (style_.wrapReverse) item.crossAt = crossSpace - item.crossAt - item.cross;
      }
    }
  }

  static double crossOffset(const Item& item, const Line& line) {
    const double free = line.cross - item.cross - item.marginsCross();
    if (item.autoMargin[2] || item.autoMargin[3]) {
      // Auto margins only take room that exists; an item too big for its line stays at the line's
      // start.
      if (free <= 0) return 0;
      // Two auto margins centre the item. A lone one takes all the room: before the item it pushes
      // it to the end, after it the item stays put.
      return item.autoMargin[2] && item.autoMargin[3] ? free / 2 : (item.autoMargin[2] ? free : 0);
    }
    switch (item.align) {
      case Place::End:
        return free;
      case Place::Center:
        // May be negative: an item of 70 centred in a line of 50 starts at -10 and sticks out on
        // both sides.
        return free / 2;
      default:
        return 0;
    }
  }

  // Moves each item's box where it was placed, in its container's content
  // box (a right-to-left row from its right), and lays out the children
  // placed absolutely where the content box starts.
  void place() {
    const int width = clampedPixels(innerWidth_);
    for (Item& item : items_) {
      double x = style_.row ? item.mainAt : item.crossAt;
      const double y = style_.row ? item.crossAt : item.mainAt;
      const double boxWidth = style_.row ? item.target : item.cross;
      // Mirrors a column's cross axis too, since x runs from the right there as well.
      if (style_.rightToLeft) x = innerWidth_ - x - boxWidth;
      element& box = *item.box;
      litehtml::position& pos = box.get_position();
      // litehtml's position is that of the content box, while ours is the border box's, so padding
      // and border are added; the margins are already in x and y.
      pos.x = clampedPixels(x) + box.padding_left() + box.border_left();
      pos.y = clampedPixels(y) + box.padding_top() + box.border_top();
      // Comes last, since a relative shift moves the box from its final place, which the lines
      // above overwrite.
      box.apply_relative_shift(width);
    }
    for (const element::ptr& child : placed_) renderAt(child, width);
  }

  // The content's width at its widest: its items side by side in a row,
  // the widest of them in a column.
  double maxContentInner() {
    // Kept after the first time, as widthOf and neededWidth may both ask and each measurement can
    // lay out every item.
    if (!maxContentInner_) maxContentInner_ = itemsWidth(false);
    return *maxContentInner_;
  }

  // Without a set width the container reports only what its items need, so that a box around it
  // which shrinks to fit does not take all the width on offer.
  double neededWidth() { return widthSet_ ? innerWidth_ : std::min(innerWidth_, maxContentInner()); }

  litehtml::html_tag& container_;
  ContainerStyle style_;
  std::optional<int> givenHeight_;
  std::vector<Item> items_;
  std::vector<element::ptr> placed_;
  std::vector<Line> lines_;
  double innerWidth_ = 0;
  // Empty while the height is indefinite, that is, when the content decides it.
  std::optional<double> innerHeight_;
  double mainGap_ = 0;
  double crossGap_ = 0;
  bool widthSet_ = false;
  std::optional<double> maxContentInner_;
};

bool isTextRun(const element::ptr& child) { return child->get_display() == litehtml::display_inline_text; }

}  // namespace

Display settle(const litehtml::html_tag& tag, const litehtml::used_selector::vector& matched,
               litehtml::style_display read) {
  // Asked for without inheritance, because display is not an inherited property.
  const char* declared = tag.get_style_property("display", false, nullptr);
  if (!declared) return {read, false};
  // For a plain value litehtml's own reading stands; only flex has to be put in its place.
  if (const auto usable = displayOf(declared)) return usable->flex ? *usable : Display{read, false};
  // The winning value is one neither side can use, so it is treated as if it had not been written.
  // The rules are read again in order and the last usable display counts: "flex" in one rule and
  // "grid" in a later one give flex.
  std::optional<Display> last;
  const auto consider = [&](const litehtml::style& style) {
    if (const auto usable = displayOf(style.get_property("display"))) last = usable;
  };
  for (const auto& used : matched) {
    // Selectors that matched but are not in use add nothing to the style.
    if (!used->m_used) continue;
    litehtml::style style;
    style.add(used->m_selector->m_style.c_str(), used->m_selector->m_baseurl.c_str(), &tag);
    consider(style);
  }
  // Read after the rules because the style attribute outranks them.
  if (const char* attribute = tag.get_attr("style")) {
    litehtml::style style;
    style.add(attribute, nullptr, &tag);
    consider(style);
  }
  // With no usable declaration left, display has its initial value, inline.
  return last.value_or(Display{litehtml::display_inline, false});
}

// Gathers each unbroken run of text directly inside the container into one box, as CSS does with
// anonymous flex items. Without it each piece of text would be an item of its own and flex apart
// from its neighbours.
void wrapTextRuns(litehtml::html_tag& container) {
  litehtml::elements_vector& children = container.children();
  litehtml::elements_vector kept;
  litehtml::elements_vector run;
  const auto endRun = [&] {
    // Also true for an empty run, so endRun may be called when no text is waiting; it then adds
    // nothing. Runs of spaces alone are kept unwrapped, and Layout's collect skips them.
    const bool blank = std::all_of(run.begin(), run.end(), [](const element::ptr& e) { return e->is_white_space(); });
    if (blank) {
      kept.insert(kept.end(), run.begin(), run.end());
    } else {
      // One of our own boxes rather than a plain tag, so that Layout can treat it as a node.
      auto item = std::make_shared<WebPageFlexBox<litehtml::html_tag>>(container.get_document());
      item->parent(container.shared_from_this());
      for (const element::ptr& text : run) item->appendChild(text);
      kept.push_back(item);
    }
    run.clear();
  };
  for (const element::ptr& child : children) {
    if (isTextRun(child)) {
      run.push_back(child);
      continue;
    }
    endRun();
    kept.push_back(child);
  }
  // Text at the very end has no child after it to close its run.
  endRun();
  // Replaced only now, because the loop above was still going over the old list.
  children = std::move(kept);
}

void blockifyItems(litehtml::html_tag& container) {
  for (const element::ptr& child : container.children()) {
    if (auto* node = dynamic_cast<WebPageFlexNode*>(child.get())) node->setFlexItem(true);
    auto* tag = dynamic_cast<litehtml::html_tag*>(child.get());
    // Text and other children that are not tags have no such fields to set.
    if (!tag) continue;
    TagFields::noFloat(*tag);
    switch (tag->get_display()) {
      case litehtml::display_none:
      case litehtml::display_block:
      case litehtml::display_table:
      case litehtml::display_list_item:
        break;
      case litehtml::display_inline_table:
        TagFields::display(*tag, litehtml::display_table);
        break;
      default:
        // Other values, such as inline and inline-block, become block. An inline-flex child, held
        // as inline-block, becomes a block on the outside as well.
        TagFields::display(*tag, litehtml::display_block);
        break;
    }
  }
}

// Leaves the box laid out one pixel wide, so it has to be laid out again before its position or
// height is used.
int measureMinContent(litehtml::element& element) {
  litehtml::css_length saved = element.get_css_width();
  litehtml::css_length automatic;
  automatic.fromString("auto", "auto");
  // A set width would be answered in place of the content's, so it is auto for the measurement and
  // restored afterwards.
  element.set_css_width(automatic);
  // At one pixel the content breaks wherever it can, and what the render still needs is its widest
  // unbreakable part.
  const int width = element.render(0, 0, 1);
  element.set_css_width(saved);
  return width;
}

int intrinsicWidth(litehtml::html_tag& container, bool narrowest) {
  return Layout(container, std::nullopt).intrinsicWidth(narrowest);
}

// `definiteHeight` is the content box's height as settled by a flex container above; nullopt
// leaves the height to the style or the content.
int layOut(litehtml::html_tag& container, int x, int y, int maxWidth, std::optional<int> definiteHeight) {
  return Layout(container, definiteHeight).run(x, y, maxWidth);
}

// Answers 0 when the document's container is not a WebPageContainer, as that has no pass to
// report.
int layoutPass(const litehtml::element& element) {
  const auto* container = dynamic_cast<const WebPageContainer*>(element.get_document()->container());
  return container ? container->layoutPass() : 0;
}

}  // namespace webPageFlex

}  // namespace services
