#include "platform/services/webview/engine/WebPageLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/foundation/Unicode.h"
#include "platform/services/webview/engine/WebPageCounters.h"
#include "platform/services/webview/engine/WebPageLimits.h"
#include "platform/services/webview/engine/WebPageLineOrder.h"
#include "platform/uikit/BidiLevels.h"
#include "platform/uikit/CGContext.h"

namespace services {
namespace {

// The look of elements that pages do not style themselves. A list under
// two lists takes its square as `ul ul ul, li li ul` rather than each mix
// of kinds spelled out: litehtml matches a three-part descendant selector
// that fails by walking the ancestors again for each candidate, which a
// deep nest of one kind makes quadratic.
constexpr const char* kDefaultStyle = R"(
html, body, address, article, aside, blockquote, center, dd, details, dialog, div, dl, dt, fieldset, figcaption,
figure, footer, form, header, hgroup, hr, legend, main, menu, nav, ol, p, pre, search, section, summary, ul,
h1, h2, h3, h4, h5, h6, listing, plaintext, xmp { display: block; }
head, script, style, title, meta, link, base, noscript, template, area, datalist, param, rp, dialog:not([open]),
input[type="hidden"], [hidden] { display: none; }
body { margin: 8px; color: #000000; }
h1, h2, h3, h4, h5, h6, b, strong, th { font-weight: bold; }
h1 { font-size: 2em; margin: 0.67em 0; }
h2 { font-size: 1.5em; margin: 0.83em 0; }
h3 { font-size: 1.17em; margin: 1em 0; }
h4 { margin: 1.33em 0; }
h5 { font-size: 0.83em; margin: 1.67em 0; }
h6 { font-size: 0.67em; margin: 2.33em 0; }
p, dl, pre, ul, ol, menu, listing, xmp, plaintext { margin: 1em 0; }
blockquote, figure { margin: 1em 40px; }
dd { margin-left: 40px; }
fieldset { margin: 0 2px; padding: 0.35em 0.75em 0.625em; border: 2px groove #c0c0c0; }
ul, ol, menu { padding-left: 40px; }
ul ul, ul ol, ol ul, ol ol { margin-top: 0; margin-bottom: 0; }
ul, menu { list-style-type: disc; }
ol { list-style-type: decimal; }
ul ul, ol ul, ul menu, ol menu { list-style-type: circle; }
ul ul ul, li li ul { list-style-type: square; }
li { display: list-item; }
i, em, cite, var, dfn, address { font-style: italic; }
pre, code, kbd, samp, tt, listing, xmp, plaintext { font-family: monospace; }
pre, listing, xmp, plaintext { white-space: pre; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.2em; }
sub, sup { font-size: 0.83em; position: relative; }
sub { top: 0.3em; }
sup { top: -0.4em; }
center { text-align: center; }
br { display: inline-block; vertical-align: top; }
hr { border-top: 1px solid #c0c0c0; margin: 0.5em 0; }
a[href] { color: #0645ad; text-decoration: underline; }
img { display: inline-block; }
table { display: table; border-spacing: 2px; border-color: gray; }
caption { display: table-caption; text-align: center; }
thead, tbody, tfoot { display: table-row-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; padding: 1px; vertical-align: inherit; }
th { text-align: center; }
input, select, button, textarea { display: inline-block; font-size: 13.333px; margin: 0; color: #000000;
  white-space: pre; overflow: hidden; }
input { padding: 1px 2px; border: 2px inset #767676; }
input[type="checkbox"], input[type="radio"] { width: 13px; height: 13px; padding: 0; margin: 3px 3px 3px 4px;
  border: 1px solid #767676; vertical-align: middle; }
input[type="radio"] { border-radius: 7px; margin-left: 5px; }
input[type="checkbox"][checked], input[type="radio"][checked] { background-color: #0075ff; border-color: #0075ff; }
input[type="submit"], input[type="reset"], input[type="button"], button { width: auto; padding: 1px 6px;
  border: 2px outset #767676; background-color: #efefef; }
select { padding: 0 18px 0 4px; border: 1px solid #767676; background-color: #efefef; }
textarea { padding: 2px; border: 1px solid #767676; font-family: monospace;
  white-space: pre-wrap; }
iframe { display: inline-block; width: 300px; height: 150px; border: 2px inset #767676; }
)";

// Rows of one link closer than this (points) count as one line.
constexpr int kRowSlack = 2;

// The text a person reads: white space collapsed, ends trimmed, cut (on a
// character's boundary) to what a link's text may hold.
std::string readableText(const std::string& text) {
  std::string readable;
  bool space = false;
  for (const char c : text) {
    if (readable.size() >= WebPageWireLimits::kMostLinkTextBytes) break;
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
      space = !readable.empty();
      continue;
    }
    if (space) readable += ' ';
    space = false;
    readable += c;
  }
  return cutText(std::move(readable), WebPageWireLimits::kMostLinkTextBytes);
}

// Whether litehtml places `display` in no box of its own: a table's rows
// and their groups, whose cells hold the places.
bool placedByItsCells(litehtml::style_display display) {
  return display == litehtml::display_table_row || display == litehtml::display_table_row_group ||
         display == litehtml::display_table_header_group || display == litehtml::display_table_footer_group;
}

uikit::CGRect unionOf(const uikit::CGRect& a, const uikit::CGRect& b) {
  if (a.size.width <= 0 && a.size.height <= 0) return b;
  if (b.size.width <= 0 && b.size.height <= 0) return a;
  const double left = std::min(a.minX(), b.minX());
  const double top = std::min(a.minY(), b.minY());
  return uikit::CGRectMake(left, top, std::max(a.maxX(), b.maxX()) - left, std::max(a.maxY(), b.maxY()) - top);
}

// The border box of an element laid out in a box of its own (not inline),
// in page points (as doubles: a page may place a box near the integer
// limit, where litehtml's own sums of its edges overflow); that of a table
// row or row group is the union of its cells'.
uikit::CGRect borderBoxOf(const litehtml::element::ptr& element) {
  if (placedByItsCells(element->get_display())) {
    uikit::CGRect box{};
    for (std::size_t i = 0; i < element->get_children_count(); ++i) {
      const litehtml::element::ptr child = element->get_child(static_cast<int>(i));
      if (child->get_display() != litehtml::display_none) box = unionOf(box, borderBoxOf(child));
    }
    return box;
  }
  const litehtml::position box = element->get_placement();
  const double left = static_cast<double>(box.x) - element->padding_left() - element->border_left();
  const double top = static_cast<double>(box.y) - element->padding_top() - element->border_top();
  const double width = static_cast<double>(box.width) + element->padding_left() + element->border_left() +
                       element->padding_right() + element->border_right();
  const double height = static_cast<double>(box.height) + element->padding_top() + element->border_top() +
                        element->padding_bottom() + element->border_bottom();
  return uikit::CGRectMake(left, top, width, height);
}

// Whether `element` draws the boxes it is laid out in: litehtml keeps the
// visibility of text on the element that holds it.
bool drawsItsBoxes(const litehtml::element::ptr& element) {
  const litehtml::element::ptr parent = element->parent();
  const bool text = element->get_display() == litehtml::display_inline_text;
  return (text && parent ? parent : element)->get_visibility() == litehtml::visibility_visible;
}

// Merges the boxes an element draws into its lines: its text and pictures,
// and the whole border box of each element in it laid out in a box of its
// own (a block link styled as a button, a card in a link), which a tap
// anywhere in reaches. What is not shown (display none, or visibility not
// visible) draws no box. Boxes come in document order, a line after
// another, so each box joins the last line or starts the next; past
// kMostLinkRows lines the rest join the last one.
class LinkRows {
 public:
  LinkRows() = default;
  // Rows moved by `shift` (from the page's points to the view's, in a fixed box).
  explicit LinkRows(uikit::CGPoint shift) : shift_(shift) {}
  void collect(const litehtml::element::ptr& element) {
    const litehtml::style_display display = element->get_display();
    if (display == litehtml::display_none) return;
    const std::size_t count = element->get_children_count();
    if (count == 0) {
      if (element->is_white_space() || !drawsItsBoxes(element)) return;
      const litehtml::position box = element->get_placement();
      if (box.width > 0 && box.height > 0) add(uikit::CGRectMake(box.x, box.y, box.width, box.height));
      return;
    }
    if (display != litehtml::display_inline && drawsItsBoxes(element)) {
      if (const uikit::CGRect box = borderBoxOf(element); box.size.width > 0 && box.size.height > 0) add(box);
    }
    for (std::size_t i = 0; i < count; ++i) collect(element->get_child(static_cast<int>(i)));
  }
  std::vector<uikit::CGRect> take() { return std::move(rows_); }

 private:
  void add(uikit::CGRect box) {
    box.origin = {box.minX() + shift_.x, box.minY() + shift_.y};
    const bool sameLine = !rows_.empty() && box.minY() < rows_.back().maxY() - kRowSlack &&
                          box.maxY() > rows_.back().minY() + kRowSlack;
    if (!sameLine && rows_.size() < WebPageWireLimits::kMostLinkRows) {
      rows_.push_back(box);
      return;
    }
    rows_.back() = unionOf(rows_.back(), box);
  }

  uikit::CGPoint shift_{};
  std::vector<uikit::CGRect> rows_;
};

bool isFixed(const litehtml::element::ptr& element) {
  return element->get_element_position() == litehtml::element_position_fixed;
}

// How far a box fixed in the view is drawn, with the view at the page's top
// left, from where the page places it: litehtml draws it from the top left
// of the view, not from its parents'.
uikit::CGPoint fixedShift(const litehtml::element::ptr& fixed) {
  const litehtml::position placed = fixed->get_placement();
  const litehtml::position& drawn = fixed->get_position();
  return {static_cast<double>(drawn.x) - placed.x, static_cast<double>(drawn.y) - placed.y};
}

// The outermost boxes fixed in the view that are shown, in document order
// (those within them are drawn with them).
void collectFixedBoxes(const litehtml::element::ptr& element, std::vector<litehtml::element::ptr>& boxes) {
  if (element->get_display() == litehtml::display_none) return;
  if (isFixed(element)) {
    boxes.push_back(element);
    return;
  }
  const std::size_t count = element->get_children_count();
  for (std::size_t i = 0; i < count; ++i) collectFixedBoxes(element->get_child(static_cast<int>(i)), boxes);
}

// Leaves out of the page the tables nested in more than kMostTableNesting
// tables and the floats past the first kMostFloats, as litehtml styled
// them (a page makes any element a table or a float).
class CostlyBoxes {
 public:
  // True when it left a box out.
  bool leaveOut(const litehtml::element::ptr& root) {
    visit(root, 0);
    return leftOut_;
  }

 private:
  void visit(const litehtml::element::ptr& element, int tables) {
    for (std::size_t i = 0; i < element->get_children_count();) {
      const litehtml::element::ptr child = element->get_child(static_cast<int>(i));
      const litehtml::style_display display = child->get_display();
      const bool table = display == litehtml::display_table || display == litehtml::display_inline_table;
      const bool floating = child->get_float() != litehtml::float_none;
      if ((table && tables >= WebPageLimits::kMostTableNesting) ||
          (floating && ++floats_ > WebPageLimits::kMostFloats)) {
        element->removeChild(child);
        leftOut_ = true;
        continue;
      }
      visit(child, tables + (table ? 1 : 0));
      ++i;
    }
  }

  int floats_ = 0;
  bool leftOut_ = false;
};

// The page's links that are shown, in document order: a link laid out in
// no box (display none, under a closed or hidden element, every box of it
// invisible) is no link a person can reach. A link within a box fixed in
// the view (`fixedIn`) lies in the view's points.
void collectLinks(const litehtml::element::ptr& element, const WebPageContainer& container,
                  std::vector<WebPageLink>& links, const litehtml::element::ptr& fixedIn = nullptr) {
  if (links.size() >= WebPageWireLimits::kMostLinks || element->get_display() == litehtml::display_none) return;
  const litehtml::element::ptr fixed = !fixedIn && isFixed(element) ? element : fixedIn;
  const char* tag = element->get_tagName();
  const char* href = element->get_attr("href");
  if (tag && litehtml::t_strcasecmp(tag, "a") == 0 && href && *href) {
    WebPageLink link;
    link.address = container.resolveLink(href);
    if (link.address.empty() || link.address.size() > WebPageWireLimits::kMostAddressBytes) return;
    LinkRows rows(fixed ? fixedShift(fixed) : uikit::CGPoint{});
    rows.collect(element);
    link.rows = rows.take();
    link.fixed = fixed != nullptr;
    if (link.rows.empty()) return;
    litehtml::tstring text;
    element->get_text(text);
    link.text = readableText(text);
    if (link.text.empty()) {
      if (const char* title = element->get_attr("title")) link.text = readableText(title);
    }
    links.push_back(std::move(link));
    return;
  }
  const std::size_t count = element->get_children_count();
  for (std::size_t i = 0; i < count; ++i) {
    collectLinks(element->get_child(static_cast<int>(i)), container, links, fixed);
  }
}

// The box an element draws as laid out: for an inline element, the union
// of its lines' boxes.
uikit::CGRect drawnBoxOf(const litehtml::element::ptr& element) {
  if (element->get_display() != litehtml::display_inline) return borderBoxOf(element);
  LinkRows rows;
  rows.collect(element);
  uikit::CGRect box{};
  for (const uikit::CGRect& row : rows.take()) box = unionOf(box, row);
  return box;
}

// The top left of an element's border box as laid out; for an inline
// element, of its first line.
uikit::CGPoint originOf(const litehtml::element::ptr& element) {
  if (element->get_display() == litehtml::display_inline) {
    LinkRows rows;
    rows.collect(element);
    if (const std::vector<uikit::CGRect> lines = rows.take(); !lines.empty()) return lines.front().origin;
  }
  return borderBoxOf(element).origin;
}

// The first element, in document order, whose id is `id`.
litehtml::element::ptr elementWithId(const litehtml::element::ptr& element, const std::string& id) {
  const char* own = element->get_attr("id");
  if (own && id == own) return element;
  for (std::size_t i = 0; i < element->get_children_count(); ++i) {
    if (auto found = elementWithId(element->get_child(static_cast<int>(i)), id)) return found;
  }
  return nullptr;
}

// Collects a page's named places in document order, each name once. The
// limit counts elements, not names: an element named by both its id and
// its <a name> is one anchor, reached by either.
class AnchorList {
 public:
  // Every element's `attribute`, or only that of `tag` elements.
  void collect(const litehtml::element::ptr& element, const char* attribute, const char* tag) {
    const char* name = element->get_attr(attribute);
    const char* elementTag = element->get_tagName();
    if (name && *name && std::strlen(name) <= WebPageWireLimits::kMostAnchorNameBytes &&
        (!tag || (elementTag && litehtml::t_strcasecmp(elementTag, tag) == 0)) &&
        (elements_.contains(element.get()) || elements_.size() < WebPageWireLimits::kMostAnchors) &&
        names_.insert(name).second) {
      elements_.insert(element.get());
      anchors_.push_back({name, originOf(element)});
    }
    const std::size_t count = element->get_children_count();
    for (std::size_t i = 0; i < count; ++i) collect(element->get_child(static_cast<int>(i)), attribute, tag);
  }
  std::vector<WebPageAnchor> take() { return std::move(anchors_); }

 private:
  std::vector<WebPageAnchor> anchors_;
  std::set<std::string, std::less<>> names_;
  std::set<const litehtml::element*> elements_;
};

// Below it, UTF-8 bytes (leads and continuations alike) start or continue
// no code point that may run right to left (the first is U+0590), so most
// text is passed over without being decoded.
constexpr unsigned char kFirstLeadMayRunRightToLeft = 0xD6;

// Whether any text under `element` (as the document holds it, its
// character references read) may run right to left.
bool textMayRunRightToLeft(const litehtml::element::ptr& element) {
  if (element->get_display() == litehtml::display_inline_text) {
    litehtml::tstring text;
    element->get_text(text);
    if (std::none_of(text.begin(), text.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) >= kFirstLeadMayRunRightToLeft; })) {
      return false;
    }
    const std::vector<char32_t> points = foundation::UTF8::codePoints(foundation::UTF8::sanitized(text));
    return std::any_of(points.begin(), points.end(), uikit::bidiMayRunRightToLeft);
  }
  const std::size_t count = element->get_children_count();
  for (std::size_t i = 0; i < count; ++i) {
    if (textMayRunRightToLeft(element->get_child(static_cast<int>(i)))) return true;
  }
  return false;
}

}  // namespace

WebPageLayout::WebPageLayout(const std::string& html, const std::string& baseURL,
                             WebPageContainer::PictureRequest requestPicture)
    : container_(std::make_unique<WebPageContainer>(baseURL, std::move(requestPicture))) {
  context_.load_master_stylesheet(kDefaultStyle);
  document_ = litehtml::document::createFromUTF8(html.c_str(), container_.get(), &context_);
  leftOut_ = document_ && CostlyBoxes().leaveOut(document_->root());
  if (!document_) return;
  WebPageCounters::write(document_->root());
  directions_ = WebPageTextDirection(document_->root());
  mayRunRightToLeft_ = directions_.anyRightToLeft() || textMayRunRightToLeft(document_->root());
}

WebPageLayout::~WebPageLayout() = default;

uikit::CGSize WebPageLayout::layOut(const WebPageViewport& viewport, bool force) {
  const double width = viewport.width;
  if (!document_ || width <= 0 || (width == laidOutWidth_ && !force)) return size_;
  laidOutWidth_ = width;
  container_->setViewport({viewport.width, viewport.height});
  container_->beginLayoutPass();
  document_->render(WebPageContainer::pixelsOf(width));
  // A page all left to right keeps the order litehtml lays its words out in.
  if (mayRunRightToLeft_) {
    container_->setOrderedWords(WebPageLineOrder::order(document_->root(), directions_, *container_));
  }
  size_ = {std::max(width, static_cast<double>(document_->width())),
           static_cast<double>(std::max(0, document_->height()))};
  fixedBoxes_.clear();
  collectFixedBoxes(document_->root(), fixedBoxes_);
  std::stable_sort(fixedBoxes_.begin(), fixedBoxes_.end(),
                   [](const auto& a, const auto& b) { return a->get_zindex() < b->get_zindex(); });
  return size_;
}

bool WebPageLayout::pictureArrived(const std::string& url, const uikit::UIImagePtr& image) {
  return container_->pictureArrived(url, image);
}

std::vector<WebPageLink> WebPageLayout::links() const {
  std::vector<WebPageLink> links;
  if (document_) collectLinks(document_->root(), *container_, links);
  return links;
}

std::optional<uikit::CGRect> WebPageLayout::boxOf(const std::string& id) const {
  const litehtml::element::ptr element = document_ ? elementWithId(document_->root(), id) : nullptr;
  if (!element) return std::nullopt;
  return drawnBoxOf(element);
}

std::vector<WebPageAnchor> WebPageLayout::anchors() const {
  AnchorList anchors;
  if (document_) {
    anchors.collect(document_->root(), "id", nullptr);
    anchors.collect(document_->root(), "name", "a");
  }
  return anchors.take();
}

WebPageTile WebPageLayout::draw(const WebPageViewport& viewport, WebPageLayer layer) const {
  WebPageTile tile;
  // The page's backgrounds fill the view even below a short page.
  const double left = std::max(0.0, viewport.x);
  const double top = std::max(0.0, viewport.y);
  const double right = std::min(std::max(size_.width, viewport.width), viewport.x + viewport.width);
  const double bottom = std::min(std::max(size_.height, viewport.height), viewport.y + viewport.height);
  tile.scale = viewport.scale;
  // Whole pixels, and no more of them than a drawn part may hold.
  double width = std::floor(std::max(0.0, right - left));
  double height = std::floor(std::max(0.0, bottom - top));
  const double most = static_cast<double>(WebPageWireLimits::kMostTilePixels);
  if (width * height * tile.scale * tile.scale > most) height = std::floor(most / (width * tile.scale * tile.scale));
  if (!document_ || width < 1 || height < 1) return tile;
  uikit::CGContext context({width, height}, tile.scale);
  const uikit::UIImagePtr image = [&]() -> uikit::UIImagePtr {
    if (!context.isUsable()) return nullptr;
    context.translateCTM(-left, -top);
    const litehtml::position clip(WebPageContainer::pixelsOf(left), WebPageContainer::pixelsOf(top),
                                  WebPageContainer::pixelsOf(width + 1), WebPageContainer::pixelsOf(height + 1));
    if (layer == WebPageLayer::Fixed) {
      drawFixedBoxes(context, {viewport.x, viewport.y}, clip);
    } else {
      drawWithoutFixedBoxes(context, clip);
    }
    return context.makeImage();
  }();
  if (!image) return tile;
  tile.rect = uikit::CGRectMake(left, top, width, height);
  tile.scale = context.scale();
  tile.pixelWidth = image->pixelWidth();
  tile.pixelHeight = image->pixelHeight();
  tile.rgba = image->rgba();
  return tile;
}

void WebPageLayout::drawWithoutFixedBoxes(uikit::CGContext& context, const litehtml::position& clip) const {
  // litehtml passes over a box it is told to skip, and all within it.
  std::vector<bool> skipped;
  for (const litehtml::element::ptr& box : fixedBoxes_) {
    skipped.push_back(box->skip());
    box->skip(true);
  }
  document_->draw(WebPageContainer::handleOf(context), 0, 0, &clip);
  for (std::size_t i = 0; i < fixedBoxes_.size(); ++i) fixedBoxes_[i]->skip(skipped[i]);
}

void WebPageLayout::drawFixedBoxes(uikit::CGContext& context, uikit::CGPoint scrolled,
                                   const litehtml::position& clip) const {
  // As litehtml draws a fixed box within the page: from the view's top left.
  container_->setScrollOffset(scrolled);
  const int x = WebPageContainer::pixelsOf(scrolled.x);
  const int y = WebPageContainer::pixelsOf(scrolled.y);
  for (const litehtml::element::ptr& box : fixedBoxes_) {
    if (!box->is_visible()) continue;
    box->draw(WebPageContainer::handleOf(context), x, y, &clip);
    box->draw_stacking_context(WebPageContainer::handleOf(context), x, y, &clip, true);
  }
  container_->setScrollOffset({});
}

}  // namespace services
