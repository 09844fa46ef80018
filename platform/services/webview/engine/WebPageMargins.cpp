#include "platform/services/webview/engine/WebPageMargins.h"

#include <litehtml/el_anchor.h>
#include <litehtml/el_body.h>
#include <litehtml/el_div.h>
#include <litehtml/el_para.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/services/webview/engine/WebPageFlex.h"
#include "platform/services/webview/engine/WebPageHtmlElements.h"
#include "platform/services/webview/engine/WebPageLimits.h"
#include "platform/services/webview/engine/WebPagePaintOrder.h"
#include "platform/services/webview/engine/WebPageStyleFilter.h"

namespace services {
namespace {

// A page may set its geometry near the integer limit: sums of it are
// taken wide and handed back to litehtml within WebPageLimits::kMostPixels.
int clamped(std::int64_t value) {
  constexpr auto kMost = static_cast<std::int64_t>(WebPageLimits::kMostPixels);
  return static_cast<int>(std::clamp(value, -kMost, kMost));
}

// Where a box ends, its bottom margin included.
std::int64_t bottomOf(const litehtml::box& box) { return std::int64_t{box.top()} + box.height(); }

// Where an element's border box ends, in its parent's content box.
std::int64_t borderBottomOf(litehtml::element& element) {
  const litehtml::position& pos = element.get_position();
  return std::int64_t{pos.y} + pos.height + element.padding_bottom() + element.border_bottom();
}

// Margins that adjoin, as one: the largest positive one plus the most
// negative one.
class AdjoiningMargins {
 public:
  void add(int margin) {
    largest_ = std::max(largest_, margin);
    smallest_ = std::min(smallest_, margin);
  }
  void add(const AdjoiningMargins& other) {
    add(other.largest_);
    add(other.smallest_);
  }
  int collapsed() const { return largest_ + smallest_; }

 private:
  int largest_ = 0;
  int smallest_ = 0;
};

// The margins that adjoin a block's top from before it: those of the
// empty blocks back to the last block that holds something (whose border
// box ends at `bottom`) or to the parent's start.
struct MarginsBefore {
  AdjoiningMargins margins;
  std::int64_t bottom = 0;
  bool fromStart = false;
};

// What every margin-collapsing element tells its parent and its siblings.
class CollapsingBlock {
 public:
  virtual ~CollapsingBlock() = default;
  // Its top margin collapsed with its chain of first children, laid out in
  // a block `width` wide.
  virtual int collapsedTopMargin(int width) = 0;
  // Whether its margins collapse through it: an empty block.
  virtual bool collapsesThrough() const = 0;
  // Its own margins as its style gives them.
  virtual const litehtml::margins& ownMargins() const = 0;
  // For an empty block, the margins that adjoin the next block's top from
  // before it, its own among them.
  virtual const MarginsBefore& marginsThrough() const = 0;
};

// litehtml keeps a block's boxes (its lines and blocks, as placed) to
// itself; a child reads its parent's here to find what it follows.
struct BoxesOf : litehtml::html_tag {
  static const litehtml::box::vector& of(const litehtml::html_tag& tag) { return tag.*(&BoxesOf::m_boxes); }
};

litehtml::element::ptr elementOf(litehtml::box& box) {
  litehtml::elements_vector elements;
  box.get_elements(elements);
  return elements.empty() ? nullptr : elements.front();
}

// A line of white space alone, which litehtml drops between two blocks.
bool isWhiteSpaceLine(litehtml::box& box) {
  if (box.get_type() != litehtml::box_line) return false;
  litehtml::elements_vector elements;
  box.get_elements(elements);
  return std::all_of(elements.begin(), elements.end(), [](const auto& e) { return e && e->is_white_space(); });
}

// The box litehtml places a block after in `parent`: before it is laid
// out, the parent's last box (or the white space line before it); while
// it is, the one before its own box (made first, holding nothing yet).
litehtml::box* boxBefore(const litehtml::html_tag& parent) {
  const litehtml::box::vector& boxes = BoxesOf::of(parent);
  std::size_t count = boxes.size();
  if (count > 0 && boxes[count - 1]->get_type() == litehtml::box_block && !elementOf(*boxes[count - 1])) --count;
  if (count > 0 && isWhiteSpaceLine(*boxes[count - 1])) --count;
  return count > 0 ? boxes[count - 1].get() : nullptr;
}

// Whether `element` makes no box in its parent's flow (white space at a
// block's start makes none either).
bool takesNoPlace(const litehtml::element::ptr& element) {
  return element->is_white_space() || element->is_comment() || element->get_display() == litehtml::display_none ||
         !element->in_normal_flow() || element->get_float() != litehtml::float_none;
}

bool isBlockLevel(const litehtml::element::ptr& element) {
  const litehtml::style_display display = element->get_display();
  return display == litehtml::display_block || display == litehtml::display_list_item ||
         display == litehtml::display_table;
}

// Whether `element` is a flex container or a flex item: the container lays
// its items out itself, and neither its margins nor its items' collapse.
bool inFlexLayout(const litehtml::element& element) {
  const auto* const node = dynamic_cast<const WebPageFlexNode*>(&element);
  return node && (node->isFlexContainer() || node->isFlexItem());
}

// Whether `element` lays its children out in a formatting context of its
// own, whose margins never collapse with theirs.
bool startsFormattingContext(const litehtml::element& element) {
  const litehtml::style_display display = element.get_display();
  return inFlexLayout(element) || element.get_overflow() != litehtml::overflow_visible || display == litehtml::display_inline_block ||
         display == litehtml::display_table_cell || element.get_float() != litehtml::float_none ||
         !element.in_normal_flow();
}

// Whether a block's top margin adjoins its first in-flow child's.
bool adjoinsFirstChild(const litehtml::element& element) {
  const litehtml::style_display display = element.get_display();
  return (display == litehtml::display_block || display == litehtml::display_list_item) && element.have_parent() &&
         element.padding_top() == 0 && element.border_top() == 0 && element.margin_top() >= 0 &&
         !startsFormattingContext(element);
}

template <class Element>
class CollapsingMargins final : public Element, public CollapsingBlock {
 public:
  using Element::Element;

  // litehtml computes the margins here before it places the element (and
  // again when it lays it out): the top margin it then reads is the one
  // that puts the border box where CSS does.
  void calc_outlines(int parentWidth) override {
    Element::calc_outlines(parentWidth);
    own_ = this->m_margins;
    collapseWithChildren(parentWidth);
    collapsedFor_ = parentWidth;
    collapsedTop_ = this->m_margins.top;
    placeAfterPrevious();
    placedTop_ = this->m_margins.top;
  }

  int render(int x, int y, int maxWidth, bool secondPass = false) override {
    const int width = Element::render(x, y, maxWidth, secondPass);
    // A second pass runs inside the first, which mends what both did.
    if (!secondPass) mendAfterLayout();
    return width;
  }

  // Kept for the width it was found at: each block of a deep chain finds
  // the chain below it once, not once for every block above it.
  int collapsedTopMargin(int width) override {
    if (width != collapsedFor_) calc_outlines(width);
    return collapsedTop_;
  }
  bool collapsesThrough() const override { return holdsNothing(); }
  const litehtml::margins& ownMargins() const override { return own_; }
  const MarginsBefore& marginsThrough() const override { return through_; }

 private:
  // Its top margin collapsed with those of its first in-flow children:
  // the empty blocks it starts with and the first block after them, with
  // that block's own chain.
  void collapseWithChildren(int parentWidth) {
    if (!adjoinsFirstChild(*this)) return;
    if (holdsNothing()) {
      collapseThrough();
      return;
    }
    AdjoiningMargins margins;
    margins.add(this->m_margins.top);
    for (std::size_t i = 0; i < this->get_children_count(); ++i) {
      const litehtml::element::ptr child = this->get_child(static_cast<int>(i));
      if (takesNoPlace(child)) continue;
      if (!isBlockLevel(child)) break;
      auto* const collapsing = dynamic_cast<CollapsingBlock*>(child.get());
      if (collapsing && collapsing->collapsesThrough()) {
        collapsing->collapsedTopMargin(contentWidth(parentWidth));
        margins.add(collapsing->ownMargins().top);
        margins.add(collapsing->ownMargins().bottom);
        continue;
      }
      margins.add(collapsing ? collapsing->collapsedTopMargin(contentWidth(parentWidth)) : child->margin_top());
      break;
    }
    this->m_margins.top = margins.collapsed();
  }

  // Where CSS puts the border box of a block that follows another in its
  // parent's flow: below the last block before it that holds something,
  // by the margins that adjoin between (its own top, that block's bottom,
  // padding or border inside it or not, and those of every empty block
  // between), or past the floats it clears. The top margin handed to
  // litehtml is the one that puts it there by litehtml's own sum: the
  // previous box's bottom, cleared of floats, less the smaller of that
  // box's bottom margin and this top margin when neither is negative.
  void placeAfterPrevious() {
    if (this->get_display() != litehtml::display_block || takesNoPlace(this->shared_from_this()) ||
        this->isFlexItem()) {
      return;
    }
    const litehtml::element::ptr parentElement = this->parent();
    const auto* const parent = dynamic_cast<const litehtml::html_tag*>(parentElement.get());
    if (!parent) return;
    litehtml::box* const previous = boxBefore(*parent);
    const litehtml::element::ptr before =
        previous && previous->get_type() == litehtml::box_block ? elementOf(*previous) : nullptr;
    MarginsBefore above;
    auto* const collapsing = dynamic_cast<CollapsingBlock*>(before.get());
    if (!previous) {
      above.fromStart = true;
    } else if (!before) {
      above.bottom = bottomOf(*previous);  // a line: no margin of its own
    } else if (collapsing && collapsing->collapsesThrough()) {
      above = collapsing->marginsThrough();
    } else {
      above.margins.add(before->margin_bottom());
      above.bottom = borderBottomOf(*before);
    }
    through_ = above;
    through_.margins.add(own_.top);
    through_.margins.add(own_.bottom);
    if (before) placeBelow(*parent, *previous, above);
  }

  // Hands litehtml the top margin that puts the border box below `above`
  // as CSS puts it.
  void placeBelow(const litehtml::html_tag& parent, litehtml::box& previous, const MarginsBefore& above) {
    AdjoiningMargins margins = above.margins;
    // An empty block's top edge lies where its top margin alone puts it.
    margins.add(holdsNothing() ? own_.top : this->m_margins.top);
    std::int64_t top = above.bottom + margins.collapsed();
    if (above.fromStart && adjoinsFirstChild(*this->parent())) top = 0;
    const int lineTop = clamped(bottomOf(previous));
    const int cleared = parent.get_cleared_top(this->shared_from_this(), lineTop);
    if (cleared > lineTop) top = std::max<std::int64_t>(top, cleared);
    const std::int64_t beyond = top - cleared;
    this->m_margins.top = clamped(beyond >= 0 ? beyond + previous.bottom_margin() : beyond);
  }

  // What litehtml did after laying the children out that CSS does not.
  void mendAfterLayout() {
    const litehtml::style_display display = this->get_display();
    if (display != litehtml::display_block && display != litehtml::display_list_item &&
        display != litehtml::display_inline_block) {
      return;
    }
    keepPlacedTop();
    if (this->m_boxes.empty()) return;
    if (startsFormattingContext(*this)) {
      separateFromChildren();
    } else if (!this->get_css_height().is_predefined()) {
      // A fixed height keeps the last child's bottom margin inside.
      this->m_margins.bottom = own_.bottom;
    } else {
      collapseBottomThroughTrail();
    }
  }

  // litehtml collapses the top margin with the first box's again after
  // laying the children out, over the one that placed the element.
  void keepPlacedTop() {
    const int grown = clamped(std::int64_t{this->m_margins.top} - placedTop_);
    if (grown == 0) return;
    this->m_margins.top = placedTop_;
    this->m_pos.y = clamped(std::int64_t{this->m_pos.y} - grown);
    this->update_floats(-grown, this->shared_from_this());
  }

  // A new formatting context: litehtml moved its first block up over that
  // block's top margin and cut its last block's bottom margin off; both
  // stay inside, as its own margins stay its own.
  void separateFromChildren() {
    const litehtml::box::vector& boxes = this->m_boxes;
    int down = 0;
    if (this->collapse_top_margin() && boxes.front()->get_type() == litehtml::box_block) {
      if (const litehtml::element::ptr first = elementOf(*boxes.front())) down = std::max(0, first->margin_top());
    }
    if (down > 0) {
      for (const auto& box : boxes) box->y_shift(down);
      for (auto* floats : {&this->m_floats_left, &this->m_floats_right}) {
        for (litehtml::floated_box& floated : *floats) {
          floated.pos.y = clamped(std::int64_t{floated.pos.y} + down);
          int& y = floated.el->get_position().y;
          y = clamped(std::int64_t{y} + down);
        }
      }
      this->m_cache_line_left.invalidate();
      this->m_cache_line_right.invalidate();
    }
    if (this->get_css_height().is_predefined()) {
      this->m_pos.height = std::max({this->m_pos.height, clamped(bottomOf(*boxes.back())), this->get_floats_height()});
    }
    this->m_margins.bottom = own_.bottom;
  }

  // The bottom margin collapsed with the last child's, through the empty
  // blocks that end it and whatever padding the last child has inside.
  void collapseBottomThroughTrail() {
    if (!this->collapse_bottom_margin() || this->m_css_min_height.val() != 0) return;
    AdjoiningMargins margins;
    margins.add(own_.bottom);
    for (auto box = this->m_boxes.rbegin(); box != this->m_boxes.rend(); ++box) {
      const litehtml::element::ptr last = elementOf(**box);
      if ((*box)->get_type() != litehtml::box_block || !last) return;
      auto* const collapsing = dynamic_cast<CollapsingBlock*>(last.get());
      if (collapsing && collapsing->collapsesThrough()) {
        margins.add(collapsing->ownMargins().top);
        margins.add(collapsing->ownMargins().bottom);
        continue;
      }
      margins.add(last->margin_bottom());
      int height = clamped(borderBottomOf(*last));
      if (this->is_floats_holder()) height = std::max(height, this->get_floats_height());
      this->m_pos.height = height;
      this->m_margins.bottom = margins.collapsed();
      return;
    }
  }

  int contentWidth(int parentWidth) const {
    return parentWidth - this->m_margins.left - this->m_margins.right - this->m_padding.width() -
           this->m_borders.width();
  }

  litehtml::element::ptr firstInFlow() const {
    for (std::size_t i = 0; i < this->get_children_count(); ++i) {
      litehtml::element::ptr child = this->get_child(static_cast<int>(i));
      if (!takesNoPlace(child)) return child;
    }
    return nullptr;
  }

  // An empty block: no height of its own, nothing in its flow, no padding
  // or border above or below to keep its margins apart.
  bool holdsNothing() const {
    if (this->m_padding.top || this->m_padding.bottom || this->m_borders.top || this->m_borders.bottom) return false;
    if (startsFormattingContext(*this)) return false;
    const litehtml::css_length height = this->get_css_height();
    if ((!height.is_predefined() && height.val() != 0) || this->m_css_min_height.val() != 0) return false;
    return !firstInFlow();
  }

  // Its two margins are one, above it.
  void collapseThrough() {
    AdjoiningMargins margins;
    margins.add(this->m_margins.top);
    margins.add(this->m_margins.bottom);
    this->m_margins.top = margins.collapsed();
    this->m_margins.bottom = 0;
  }

  litehtml::margins own_;
  MarginsBefore through_;
  int collapsedFor_ = -1;
  int collapsedTop_ = 0;
  int placedTop_ = 0;
};

// The engine's elements: margins collapsing, styles filtered, laid out as
// flex containers where they are, blocks painted over the inline elements
// around them.
template <class Base>
using PageElement = CollapsingMargins<FilteredStyles<WebPageFlexBox<BlocksOverInlineBackground<Base>>>>;

bool isOneOf(const std::string& tag, std::initializer_list<const char*> tags) {
  return std::any_of(tags.begin(), tags.end(), [&](const char* t) { return tag == t; });
}

}  // namespace

std::shared_ptr<litehtml::element> marginCollapsingElement(const litehtml::tchar_t* tag,
                                                           const std::shared_ptr<litehtml::document>& document) {
  if (!tag) return nullptr;
  std::string name(tag);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "div") return std::make_shared<PageElement<litehtml::el_div>>(document);
  if (name == "p") return std::make_shared<PageElement<litehtml::el_para>>(document);
  if (name == "body") return std::make_shared<PageElement<litehtml::el_body>>(document);
  if (name == "a") return std::make_shared<PageElement<litehtml::el_anchor>>(document);
  if (name == "ol" || name == "ul") return std::make_shared<PageElement<WebPageList>>(document);
  if (name == "li") return std::make_shared<PageElement<WebPageListItem>>(document);
  if (name == "details") return std::make_shared<PageElement<WebPageDetails>>(document);
  // litehtml's own kinds of element.
  if (isOneOf(name,
              {"html", "br", "img", "table", "td", "th", "tr", "link", "title", "style", "base", "script", "font"})) {
    return nullptr;
  }
  return std::make_shared<PageElement<litehtml::html_tag>>(document);
}

}  // namespace services
