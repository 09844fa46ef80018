#pragma once
// WebPagePaintOrder: what litehtml paints out of the order CSS 2.1
// Appendix E gives. An inline element's background goes under its
// content; where a block sits inside an inline element (a link around a
// card or a picture shown as a block), litehtml counted the block's box as
// one of the inline element's and painted the inline background over the
// block, drawn before it: a link's background hid the picture it wraps.
// Here an inline element's boxes leave out its block children's, as a
// browser splits the inline around the block.
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

#include <algorithm>

namespace services {

template <class Element>
class BlocksOverInlineBackground : public Element {
 public:
  using Element::Element;

  void get_inline_boxes(litehtml::position::vector& boxes) override {
    Element::get_inline_boxes(boxes);
    if (this->get_display() != litehtml::display_inline) return;
    for (std::size_t i = 0; i < this->get_children_count(); ++i) {
      const litehtml::element::ptr child = this->get_child(static_cast<int>(i));
      const litehtml::style_display display = child->get_display();
      const bool block = display == litehtml::display_block || display == litehtml::display_list_item ||
                         display == litehtml::display_table;
      if (block && child->in_normal_flow() && child->get_float() == litehtml::float_none) leaveOut(*child, boxes);
    }
  }

 private:
  // Drops the box litehtml made of `block`: the one that spans its margin
  // box and this element's padding and border above and below.
  void leaveOut(const litehtml::element& block, litehtml::position::vector& boxes) const {
    const int top = block.top() - this->padding_top() - this->border_top();
    const int bottom = block.bottom() + this->padding_bottom() + this->border_bottom();
    boxes.erase(
        std::remove_if(boxes.begin(), boxes.end(),
                       [&](const litehtml::position& box) { return box.y >= top && box.y + box.height <= bottom; }),
        boxes.end());
  }
};

}  // namespace services
