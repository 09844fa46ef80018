#include "platform/services/webview/engine/WebPageMargins.h"

#include <litehtml/el_body.h>
#include <litehtml/el_div.h>
#include <litehtml/el_para.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string>

#include "platform/services/webview/engine/WebPageFlex.h"

namespace services {
namespace {

// What every margin-collapsing element answers: its top margin collapsed
// with its chain of first children, laid out in a block `width` wide.
class CollapsedTop {
 public:
  virtual ~CollapsedTop() = default;
  virtual int collapsedTopMargin(int width) = 0;
};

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

template <class Element>
class CollapsingMargins final : public Element, public CollapsedTop {
 public:
  using Element::Element;

  // litehtml computes the margins here before it places the element (and
  // again when it lays it out): the top margin it then reads is the
  // collapsed one.
  void calc_outlines(int parentWidth) override {
    Element::calc_outlines(parentWidth);
    collapse(parentWidth);
    collapsedFor_ = parentWidth;
    collapsedTop_ = this->m_margins.top;
  }

  // Kept for the width it was found at: each block of a deep chain finds
  // the chain below it once, not once for every block above it.
  int collapsedTopMargin(int width) override {
    if (width != collapsedFor_) calc_outlines(width);
    return collapsedTop_;
  }

 private:
  void collapse(int parentWidth) {
    const litehtml::style_display display = this->get_display();
    if ((display != litehtml::display_block && display != litehtml::display_list_item) ||
        this->get_overflow() != litehtml::overflow_visible || this->keepsMarginsApart() ||
        !this->collapse_top_margin()) {
      return;
    }
    if (holdsNothing()) {
      collapseThrough();
      return;
    }
    const litehtml::element::ptr first = firstInFlow();
    if (!first || !isBlockLevel(first)) return;
    auto* const collapsing = dynamic_cast<CollapsedTop*>(first.get());
    const int childTop = collapsing ? collapsing->collapsedTopMargin(contentWidth(parentWidth)) : first->margin_top();
    this->m_margins.top = std::max(this->m_margins.top, childTop);
  }

  litehtml::element::ptr firstInFlow() const {
    for (std::size_t i = 0; i < this->get_children_count(); ++i) {
      litehtml::element::ptr child = this->get_child(static_cast<int>(i));
      if (!takesNoPlace(child)) return child;
    }
    return nullptr;
  }

  int contentWidth(int parentWidth) const {
    return parentWidth - this->m_margins.left - this->m_margins.right - this->m_padding.width() -
           this->m_borders.width();
  }

  // An empty block: no height of its own, nothing in its flow, no padding
  // or border above or below to keep its margins apart.
  bool holdsNothing() const {
    if (this->m_padding.top || this->m_padding.bottom || this->m_borders.top || this->m_borders.bottom) return false;
    const litehtml::css_length height = this->get_css_height();
    if ((!height.is_predefined() && height.val() != 0) || this->m_css_min_height.val() != 0) return false;
    return !firstInFlow();
  }

  // Its two margins are one: the larger, above it, which litehtml then
  // collapses with the margin before it.
  void collapseThrough() {
    if (this->m_margins.bottom < 0) return;
    this->m_margins.top = std::max(this->m_margins.top, this->m_margins.bottom);
    this->m_margins.bottom = 0;
  }

  int collapsedFor_ = -1;
  int collapsedTop_ = 0;
};

bool isOneOf(const std::string& tag, std::initializer_list<const char*> tags) {
  return std::any_of(tags.begin(), tags.end(), [&](const char* t) { return tag == t; });
}

}  // namespace

std::shared_ptr<litehtml::element> marginCollapsingElement(const litehtml::tchar_t* tag,
                                                           const std::shared_ptr<litehtml::document>& document) {
  if (!tag) return nullptr;
  std::string name(tag);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "div") return std::make_shared<CollapsingMargins<WebPageFlexBox<litehtml::el_div>>>(document);
  if (name == "p") return std::make_shared<CollapsingMargins<WebPageFlexBox<litehtml::el_para>>>(document);
  if (name == "body") return std::make_shared<CollapsingMargins<WebPageFlexBox<litehtml::el_body>>>(document);
  // litehtml's own kinds of element.
  if (isOneOf(name, {"html", "br", "img", "table", "td", "th", "tr", "link", "title", "a", "style", "base", "script",
                     "font"})) {
    return nullptr;
  }
  return std::make_shared<CollapsingMargins<WebPageFlexBox<litehtml::html_tag>>>(document);
}

}  // namespace services
