#include "platform/services/webview/WebPageView.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/services/webview/WebPageContainer.h"
#include "platform/services/webview/WebPageLimits.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UILabel.h"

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

// The line closing a page that lost a part to its limits.
constexpr const char* kCutNotice = "The rest of this page is too large to show.";
constexpr double kCutNoticeHeight = 32;
constexpr double kCutNoticeFontSize = 13;
constexpr double kCutNoticeGray = 0.4;
constexpr double kCutLineHeight = 1;

// One link of the page over its text: the control a tap and the console's
// "tap TITLE" find.
class WebLinkControl final : public uikit::UIControl {
 public:
  explicit WebLinkControl(std::string title) : title_(std::move(title)) {}
  std::string describedText() const override { return title_; }

 private:
  std::string title_;
};

// The text a person reads: white space collapsed, ends trimmed.
std::string readableText(const std::string& text) {
  std::string readable;
  bool space = false;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
      space = !readable.empty();
      continue;
    }
    if (space) readable += ' ';
    space = false;
    readable += c;
  }
  return readable;
}

// The boxes the element's text and pictures take, in page coordinates (as
// doubles: a page may place a box near the integer limit, where litehtml's
// own sums of its edges overflow).
void collectBoxes(const litehtml::element::ptr& element, std::vector<uikit::CGRect>& boxes) {
  const std::size_t count = element->get_children_count();
  if (count == 0) {
    if (element->is_white_space()) return;
    const litehtml::position box = element->get_placement();
    if (box.width > 0 && box.height > 0) boxes.push_back(uikit::CGRectMake(box.x, box.y, box.width, box.height));
    return;
  }
  for (std::size_t i = 0; i < count; ++i) collectBoxes(element->get_child(static_cast<int>(i)), boxes);
}

// The boxes merged line by line.
std::vector<uikit::CGRect> rowsOf(const std::vector<uikit::CGRect>& boxes) {
  std::vector<uikit::CGRect> rows;
  for (const uikit::CGRect& box : boxes) {
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const uikit::CGRect& r) {
      return box.minY() < r.maxY() - kRowSlack && box.maxY() > r.minY() + kRowSlack;
    });
    if (row == rows.end()) {
      rows.push_back(box);
      continue;
    }
    const double left = std::min(row->minX(), box.minX());
    const double top = std::min(row->minY(), box.minY());
    const double right = std::max(row->maxX(), box.maxX());
    const double bottom = std::max(row->maxY(), box.maxY());
    *row = uikit::CGRectMake(left, top, right - left, bottom - top);
  }
  return rows;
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

struct Link {
  std::string address;
  std::string title;
  std::vector<uikit::CGRect> rows;
};

void collectLinks(const litehtml::element::ptr& element, std::vector<Link>& links) {
  const char* tag = element->get_tagName();
  const char* href = element->get_attr("href");
  if (tag && litehtml::t_strcasecmp(tag, "a") == 0 && href && *href) {
    Link link{href, {}, {}};
    litehtml::tstring text;
    element->get_text(text);
    link.title = readableText(text);
    if (link.title.empty()) {
      if (const char* title = element->get_attr("title")) link.title = readableText(title);
    }
    std::vector<uikit::CGRect> boxes;
    collectBoxes(element, boxes);
    link.rows = rowsOf(boxes);
    links.push_back(std::move(link));
    return;
  }
  const std::size_t count = element->get_children_count();
  for (std::size_t i = 0; i < count; ++i) collectLinks(element->get_child(static_cast<int>(i)), links);
}

}  // namespace

// One page laid out: its style context, its container and its document
// (destroyed in that order's reverse: the document gives its fonts back).
struct WebPageView::Page {
  litehtml::context context;
  std::unique_ptr<WebPageContainer> container;
  litehtml::document::ptr document;
  bool cut = false;  // a part was left out: the page ends with the notice
};

// The page's content: draws the part of the page that shows through the
// scroll view; the link controls lie on it.
class WebPageView::DocumentView final : public uikit::UIView {
 public:
  void setPage(std::shared_ptr<Page> page) { page_ = std::move(page); }

  void drawRect(const uikit::CGRect& rect) override {
    uikit::CGContext* context = uikit::UIGraphicsGetCurrentContext();
    if (!context || !page_ || !page_->document) return;
    uikit::CGRect shown = rect;
    if (const auto scroller = superview()) {
      const uikit::CGRect b = scroller->bounds();
      const double top = std::max(shown.minY(), b.minY());
      const double bottom = std::min(shown.maxY(), b.maxY());
      shown = uikit::CGRectMake(shown.minX(), top, shown.size.width, std::max(0.0, bottom - top));
    }
    const litehtml::position clip(WebPageContainer::pixelsOf(shown.minX()), WebPageContainer::pixelsOf(shown.minY()),
                                  WebPageContainer::pixelsOf(shown.size.width + 1),
                                  WebPageContainer::pixelsOf(shown.size.height + 1));
    page_->document->draw(WebPageContainer::handleOf(*context), 0, 0, &clip);
  }

 private:
  std::shared_ptr<Page> page_;
};

WebPageView::WebPageView() : documentView_(std::make_shared<DocumentView>()) {
  documentView_->setBackgroundColor(uikit::UIColor::clearColor());
  addSubview(documentView_);
}

WebPageView::~WebPageView() = default;

void WebPageView::showPage(const std::string& html, const std::string& baseURL, bool cut) {
  auto page = std::make_shared<Page>();
  page->context.load_master_stylesheet(kDefaultStyle);
  const std::weak_ptr<uikit::UIView> weak = weak_from_this();
  page->container = std::make_unique<WebPageContainer>(baseURL, [weak] {
    if (const auto self = std::static_pointer_cast<WebPageView>(weak.lock())) self->scheduleLayOut();
  });
  page->container->setViewport(bounds().size);
  page->document = litehtml::document::createFromUTF8(html.c_str(), page->container.get(), &page->context);
  const bool leftOut = page->document && CostlyBoxes().leaveOut(page->document->root());
  page->cut = cut || leftOut;
  page_ = page;
  documentView_->setPage(page);
  laidOutWidth_ = -1;
  layOut();
  setContentOffset({0, 0});
}

void WebPageView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  if (bounds().size.width != laidOutWidth_) layOut();
}

void WebPageView::scheduleLayOut() {
  // Pictures often arrive together: one layout serves them all.
  if (layOutScheduled_) return;
  layOutScheduled_ = true;
  const std::weak_ptr<uikit::UIView> weak = weak_from_this();
  foundation::DispatchQueue::main()->async([weak] {
    const auto self = std::static_pointer_cast<WebPageView>(weak.lock());
    if (!self) return;
    self->layOutScheduled_ = false;
    self->layOut();
  });
}

void WebPageView::layOut() {
  const double width = bounds().size.width;
  if (!page_ || !page_->document || width <= 0) return;
  laidOutWidth_ = width;
  page_->container->setViewport(bounds().size);
  page_->document->render(WebPageContainer::pixelsOf(width));
  const uikit::CGSize size{std::max(width, static_cast<double>(page_->document->width())),
                           static_cast<double>(std::max(0, page_->document->height()))};
  documentView_->setFrame({{0, 0}, size});
  showLinks();
  setContentSize(page_->cut ? showCutNotice(size) : size);
}

uikit::CGSize WebPageView::showCutNotice(const uikit::CGSize& pageSize) {
  const auto gray = uikit::UIColor::colorWithWhite(kCutNoticeGray, 1);
  auto line = std::make_shared<uikit::UIView>();
  line->setBackgroundColor(gray);
  line->setFrame(uikit::CGRectMake(0, pageSize.height, pageSize.width, kCutLineHeight));
  auto notice = std::make_shared<uikit::UILabel>();
  notice->setText(kCutNotice);
  notice->setFont(uikit::UIFont::systemFontOfSize(kCutNoticeFontSize));
  notice->setTextColor(gray);
  notice->setTextAlignment(uikit::NSTextAlignment::Center);
  notice->setFrame(uikit::CGRectMake(0, pageSize.height + kCutLineHeight, pageSize.width, kCutNoticeHeight));
  documentView_->addSubview(line);
  documentView_->addSubview(notice);
  return {pageSize.width, pageSize.height + kCutLineHeight + kCutNoticeHeight};
}

void WebPageView::showLinks() {
  for (const auto& old : std::vector<uikit::UIViewPtr>(documentView_->subviews())) old->removeFromSuperview();
  std::vector<Link> links;
  collectLinks(page_->document->root(), links);
  const std::weak_ptr<uikit::UIView> weak = weak_from_this();
  for (const Link& link : links) {
    const std::string address = page_->container->resolve(link.address);
    for (const uikit::CGRect& row : link.rows) {
      auto control = std::make_shared<WebLinkControl>(link.title);
      control->setFrame(row);
      control->addTarget(nullptr, [weak, address](uikit::UIControl&) {
        const auto self = std::static_pointer_cast<WebPageView>(weak.lock());
        if (self && self->linkHandler_) self->linkHandler_(address);
      }, uikit::UIControlEventTouchUpInside);
      documentView_->addSubview(control);
    }
  }
}

}  // namespace services
