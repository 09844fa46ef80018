#include "platform/services/webview/engine/WebPageLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/foundation/Unicode.h"
#include "platform/services/webview/engine/WebPageLimits.h"
#include "platform/services/webview/engine/WebPageLineOrder.h"
#include "platform/uikit/BidiLevels.h"
#include "platform/uikit/CGContext.h"

namespace services {
namespace {

// The look of elements that pages do not style themselves.
constexpr const char* kDefaultStyle = R"(
html, body, address, article, aside, blockquote, center, dd, div, dl, dt, fieldset, figcaption, figure,
footer, form, header, hr, main, nav, ol, p, pre, section, ul, h1, h2, h3, h4, h5, h6 { display: block; }
head, script, style, title, meta, link, base, noscript, template { display: none; }
body { margin: 8px; color: #000000; }
h1, h2, h3, h4, h5, h6, b, strong, th { font-weight: bold; }
h1 { font-size: 2em; margin: 0.67em 0; }
h2 { font-size: 1.5em; margin: 0.83em 0; }
h3 { font-size: 1.17em; margin: 1em 0; }
h4 { margin: 1.33em 0; }
h5 { font-size: 0.83em; margin: 1.67em 0; }
h6 { font-size: 0.67em; margin: 2.33em 0; }
p, dl, pre, ul, ol { margin: 1em 0; }
blockquote, figure { margin: 1em 40px; }
dd { margin-left: 40px; }
ul, ol { padding-left: 40px; }
ul ul, ul ol, ol ul, ol ol { margin-top: 0; margin-bottom: 0; }
ul { list-style-type: disc; }
ol { list-style-type: decimal; }
li { display: list-item; }
i, em, cite, var { font-style: italic; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: 0.83em; }
big { font-size: 1.17em; }
center { text-align: center; }
pre { white-space: pre; }
hr { border-top: 1px solid #c0c0c0; margin: 0.5em 0; }
a[href] { color: #0645ad; text-decoration: underline; }
img { display: inline-block; }
table { display: table; border-spacing: 2px; }
caption { display: table-caption; }
thead { display: table-header-group; }
tbody { display: table-row-group; }
tfoot { display: table-footer-group; }
tr { display: table-row; }
td, th { display: table-cell; padding: 1px; }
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

// Merges the element's text and picture boxes (in page coordinates, as
// doubles: a page may place a box near the integer limit, where litehtml's
// own sums of its edges overflow) into its lines. Boxes come in document
// order, a line after another, so each box joins the last line or starts
// the next; past kMostLinkRows lines the rest join the last one.
class LinkRows {
 public:
  void collect(const litehtml::element::ptr& element) {
    const std::size_t count = element->get_children_count();
    if (count == 0) {
      if (element->is_white_space()) return;
      const litehtml::position box = element->get_placement();
      if (box.width > 0 && box.height > 0) add(uikit::CGRectMake(box.x, box.y, box.width, box.height));
      return;
    }
    for (std::size_t i = 0; i < count; ++i) collect(element->get_child(static_cast<int>(i)));
  }
  std::vector<uikit::CGRect> take() { return std::move(rows_); }

 private:
  void add(const uikit::CGRect& box) {
    const bool sameLine = !rows_.empty() && box.minY() < rows_.back().maxY() - kRowSlack &&
                          box.maxY() > rows_.back().minY() + kRowSlack;
    if (!sameLine && rows_.size() < WebPageWireLimits::kMostLinkRows) {
      rows_.push_back(box);
      return;
    }
    uikit::CGRect& row = rows_.back();
    const double left = std::min(row.minX(), box.minX());
    const double top = std::min(row.minY(), box.minY());
    const double right = std::max(row.maxX(), box.maxX());
    const double bottom = std::max(row.maxY(), box.maxY());
    row = uikit::CGRectMake(left, top, right - left, bottom - top);
  }

  std::vector<uikit::CGRect> rows_;
};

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

void collectLinks(const litehtml::element::ptr& element, const WebPageContainer& container,
                  std::vector<WebPageLink>& links) {
  if (links.size() >= WebPageWireLimits::kMostLinks) return;
  const char* tag = element->get_tagName();
  const char* href = element->get_attr("href");
  if (tag && litehtml::t_strcasecmp(tag, "a") == 0 && href && *href) {
    WebPageLink link;
    link.address = container.resolve(href);
    if (link.address.empty() || link.address.size() > WebPageWireLimits::kMostAddressBytes) return;
    litehtml::tstring text;
    element->get_text(text);
    link.text = readableText(text);
    if (link.text.empty()) {
      if (const char* title = element->get_attr("title")) link.text = readableText(title);
    }
    LinkRows rows;
    rows.collect(element);
    link.rows = rows.take();
    links.push_back(std::move(link));
    return;
  }
  const std::size_t count = element->get_children_count();
  for (std::size_t i = 0; i < count; ++i) collectLinks(element->get_child(static_cast<int>(i)), container, links);
}

// The top left of an element's border box as laid out; for an inline
// element, of its first line.
uikit::CGPoint originOf(const litehtml::element::ptr& element) {
  if (element->get_display() == litehtml::display_inline) {
    LinkRows rows;
    rows.collect(element);
    if (const std::vector<uikit::CGRect> lines = rows.take(); !lines.empty()) return lines.front().origin;
  }
  const litehtml::position box = element->get_placement();
  return {static_cast<double>(box.x) - element->padding_left() - element->border_left(),
          static_cast<double>(box.y) - element->padding_top() - element->border_top()};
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

std::vector<WebPageAnchor> WebPageLayout::anchors() const {
  AnchorList anchors;
  if (document_) {
    anchors.collect(document_->root(), "id", nullptr);
    anchors.collect(document_->root(), "name", "a");
  }
  return anchors.take();
}

WebPageTile WebPageLayout::draw(const WebPageViewport& viewport) const {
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
    document_->draw(WebPageContainer::handleOf(context), 0, 0, &clip);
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

}  // namespace services
