#pragma once
// WebPageHtmlElements: the kinds of element whose rendering the HTML
// standard gives by more than a style sheet can say, where litehtml leaves
// it out. The default style sheet (WebPageLayout) gives the rest.
// - A list's `type` (and a list item's) sets its list style, its letters
//   matched in their case ("a" and "A" differ).
// - A list item numbers itself as its list counts: from its list's `start`
//   (or, when the list is `reversed`, from its count of items, down), a
//   `value` setting its own number and those after it; litehtml draws the
//   number in the item's list style.
// - A line break that starts a line makes a line as tall as one of text,
//   so a blank line written as a break alone keeps its height.
// - A closed <details> holds only its first <summary>; what it hides is
//   neither drawn nor listed. The summary starts with a disclosure
//   triangle, pointing right when closed and down when open.
// - A table puts its first <thead> first and its first <tfoot> last,
//   whatever their order in the markup; its `border` attribute draws the
//   cells' borders and `cellpadding` pads them (litehtml maps the table's
//   own `border` and `cellspacing`). A cell's spans stay within
//   WebPageLimits::kMostTableSpan, whatever the page (or a script writing
//   into it) asks.
//   Its captions go below its rows when every one's caption-side is
//   bottom (litehtml puts them all on top); captions on both sides stay on top.
// - Form controls show as a browser draws them at rest: a text field its
//   value or, greyed, its placeholder, as wide as its `size` asks and a
//   line high even when empty; a text area as its `cols` and `rows` ask,
//   its placeholder greyed; a button input its label; a select its chosen
//   option alone. Embedded content (<iframe>, <object>) is a
//   box of its size; what it holds as fallback never shows.
//
// Thread safety: one thread (the page engine's).

#include <litehtml.h>

#include <memory>
#include <string>

namespace services {

class WebPageList : public litehtml::html_tag {
 public:
  using litehtml::html_tag::html_tag;
  void parse_attributes() override;
};

class WebPageListItem : public litehtml::html_tag {
 public:
  using litehtml::html_tag::html_tag;
  void parse_attributes() override;
  int render(int x, int y, int maxWidth, bool secondPass) override;

 private:
  // Numbers every list item of this one's list, once.
  void numberList();

  bool numbered_ = false;
};

class WebPageDetails : public litehtml::html_tag {
 public:
  using litehtml::html_tag::html_tag;
  bool appendChild(const litehtml::element::ptr& element) override;

 private:
  bool hasSummary_ = false;
};

// `number` written in a list style as a list item's marker writes it
// (without the marker's dot): roman past its range and styles without
// numerals in decimals; none writes nothing.
std::string listNumberText(long number, litehtml::list_style_type type);

// The element of `tag` that this file builds; null for every other tag.
// Blocks that collapse margins (lists, their items, details) are built by
// WebPageMargins over the classes above.
std::shared_ptr<litehtml::element> htmlRulesElement(const litehtml::tchar_t* tag,
                                                    const std::shared_ptr<litehtml::document>& document);

}  // namespace services
