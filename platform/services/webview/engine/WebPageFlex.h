#pragma once
// WebPageFlex: CSS flexible boxes over litehtml's element tree, which has
// no flex layout of its own and reads a `display` it does not know as
// inline. Every element kind the page engine builds is a WebPageFlexBox:
// it settles its `display` from its cascaded declarations with those
// litehtml cannot use dropped (as CSS drops a declaration it cannot use,
// so a div set to `display: grid` stacks as a block), and when that is
// `flex` or `inline-flex` it lays its children out as flex items (CSS
// Flexible Box Layout Level 1: direction, wrapping, justify-content,
// align-items/-self/-content, gaps, grow/shrink/basis and the `flex`
// shorthand, order, min and max sizes, auto margins, a right-to-left
// row's reversal); the outer box is a block or an inline block as
// litehtml knows them. Each contiguous run of text among a container's
// children becomes an anonymous block item; a run of white space alone is
// not laid out. Items are blockified and their floats dropped, as CSS
// does; an absolutely placed child stays where its box starts.
//
// Left out, as ordinary pages rarely lean on them: baseline alignment
// (taken as flex-start), `flex-basis: content` (read as auto), painting in
// `order` (items paint in document order), the collapse of a flex item's
// first child's margins through the item (litehtml's block layout keeps
// that, so the item's margin box holds the margins, as the browser's holds
// them inside it), `visibility: collapse` items, fragmentation, and a
// longhand losing to a later `flex`/`flex-flow`/`gap` shorthand (the
// longhand always wins here). A block item's max-content width is
// measured laid out kMaxContentProbe wide, so percentages inside it take
// that width where a browser would take them as auto.
//
// Each element measures its max-content and min-content widths once a
// layout pass (WebPageContainer::layoutPass), a flex container from its
// items' without laying them out, and a flex container or item keeps the
// inputs of its last layout: laid out again with the same inputs it moves
// instead, so nested containers cost time growing with their depth, not
// exponentially.
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace services {

// What a flex container asks of an element kind of ours it holds.
class WebPageFlexNode {
 public:
  virtual ~WebPageFlexNode() = default;
  // Whether it lays its children out as flex items.
  virtual bool isFlexContainer() const = 0;
  // Made a flex item (true) of its parent, or not.
  virtual void setFlexItem(bool item) = 0;
  virtual bool isFlexItem() const = 0;
  // The content-box height a flex container gives it, which its layout
  // and its children's percentages take as definite; none: its style's.
  virtual void setDefiniteHeight(std::optional<int> height) = 0;
  // Its max-content and min-content widths, margins included, each found
  // once a layout pass.
  virtual int maxContentWidth() = 0;
  virtual int minContentWidth() = 0;
};

namespace webPageFlex {

// The width an element is laid out in to find its max-content width.
inline constexpr int kMaxContentProbe = 1 << 20;
// The largest flex grow or shrink factor: any larger is taken as this, so
// every sum of factors and sizes stays finite.
inline constexpr double kMostFlexFactor = 1e9;

// The display an element settles on: litehtml's, and whether it is a
// flex container (its outer display then a block or an inline block).
struct Display {
  litehtml::style_display display = litehtml::display_inline;
  bool flex = false;
};

// `tag`'s display, litehtml having read `read`: when its declared value
// is one neither litehtml nor the flex layout can use, that of its
// declarations in cascade order (the rules it matched, then its style
// attribute) the last usable one wins, else the initial inline.
Display settle(const litehtml::html_tag& tag, const litehtml::used_selector::vector& matched,
               litehtml::style_display read);

// Puts each run of text among a flex container's children into an
// anonymous item of its own, before the children's styles are parsed.
void wrapTextRuns(litehtml::html_tag& container);
// Blockifies a flex container's children once their styles are parsed.
void blockifyItems(litehtml::html_tag& container);

// Lays `container` out as a flex container at (x, y) of its parent's
// content box within `maxWidth`; answers the width it needs, as litehtml's
// render does.
int layOut(litehtml::html_tag& container, int x, int y, int maxWidth, std::optional<int> definiteHeight);

// The width of `element`'s content at its narrowest, margins included,
// whatever width its style sets: laid out with its width auto in the
// least room.
int measureMinContent(litehtml::element& element);

// A flex container's max-content (or, `narrowest`, min-content) width,
// margins included, found from its items' without laying it out.
int intrinsicWidth(litehtml::html_tag& container, bool narrowest);

// The page's layout pass now (WebPageContainer::layoutPass).
int layoutPass(const litehtml::element& element);

}  // namespace webPageFlex

template <class Element>
class WebPageFlexBox : public Element, public WebPageFlexNode {
 public:
  using Element::Element;

  void parse_styles(bool is_reparse) override {
    Element::parse_styles(true);
    settleDisplay(this->get_display());
    if (!is_reparse) {
      if (flex_) webPageFlex::wrapTextRuns(*this);
      for (auto& child : this->m_children) child->parse_styles();
    }
    if (flex_) webPageFlex::blockifyItems(*this);
  }

  int render(int x, int y, int max_width, bool second_pass) override {
    const Inputs inputs{webPageFlex::layoutPass(*this), max_width, second_pass, definiteHeight_, cssWidth(),
                        parentHeight()};
    if (lastInputs_ == inputs && (flex_ || item_)) {
      this->m_pos.x = x + this->content_margins_left();
      this->m_pos.y = y + this->content_margins_top();
      return lastWidth_;
    }
    lastWidth_ = flex_ ? webPageFlex::layOut(*this, x, y, max_width, definiteHeight_)
                       : Element::render(x, y, max_width, second_pass);
    lastInputs_ = inputs;
    return lastWidth_;
  }

  bool is_floats_holder() const override { return flex_ || item_ || Element::is_floats_holder(); }

  bool get_predefined_height(int& height) const override {
    if (!definiteHeight_) return Element::get_predefined_height(height);
    height = *definiteHeight_;
    return true;
  }

  // WebPageFlexNode
  bool isFlexContainer() const override { return flex_; }
  void setFlexItem(bool item) override { item_ = item; }
  bool isFlexItem() const override { return item_; }
  void setDefiniteHeight(std::optional<int> height) override { definiteHeight_ = height; }
  int maxContentWidth() override {
    return measured(maxContent_, [this] {
      return flex_ ? webPageFlex::intrinsicWidth(*this, false)
                   : this->render(0, 0, webPageFlex::kMaxContentProbe, false);
    });
  }
  int minContentWidth() override {
    return measured(minContent_, [this] {
      return flex_ ? webPageFlex::intrinsicWidth(*this, true) : webPageFlex::measureMinContent(*this);
    });
  }

 private:
  // A layout's inputs: the pass, the width, litehtml's second pass, the
  // height given, the width its style or its container sets and the
  // height its percentages take. Only a flex container's or item's layout
  // is kept (each lays its content out on its own, wherever it stands).
  using Inputs =
      std::tuple<int, int, bool, std::optional<int>, std::tuple<float, int, bool>, std::optional<int>>;

  // A width measured once a layout pass: {pass, width}.
  using Measure = std::pair<int, int>;
  template <class Measuring>
  int measured(Measure& measure, Measuring measuring) {
    const int pass = webPageFlex::layoutPass(*this);
    if (measure.first != pass) measure = {pass, measuring()};
    return measure.second;
  }

  std::optional<int> parentHeight() const {
    const litehtml::element::ptr parent = this->parent();
    int height = 0;
    if (!parent || !parent->get_predefined_height(height)) return std::nullopt;
    return height;
  }

  std::tuple<float, int, bool> cssWidth() const {
    const litehtml::css_length width = this->get_css_width();
    return {width.val(), static_cast<int>(width.units()), width.is_predefined()};
  }

  // Settles the display litehtml read (`read`) as CSS would.
  void settleDisplay(litehtml::style_display read) {
    const webPageFlex::Display display = webPageFlex::settle(*this, this->m_used_styles, read);
    flex_ = display.flex;
    if (display.display == read) return;
    this->m_display = display.display;
    // What litehtml's parse does to a display it read: a float and an
    // absolutely placed inline box are blocks.
    const bool placed = this->m_el_position == litehtml::element_position_absolute ||
                        this->m_el_position == litehtml::element_position_fixed;
    if (this->m_display != litehtml::display_none && (this->m_float != litehtml::float_none || placed) &&
        this->m_display != litehtml::display_table) {
      this->m_display = litehtml::display_block;
    }
  }

  bool flex_ = false;
  bool item_ = false;
  std::optional<int> definiteHeight_;
  std::optional<Inputs> lastInputs_;
  int lastWidth_ = 0;
  Measure maxContent_{-1, 0};
  Measure minContent_{-1, 0};
};

}  // namespace services
