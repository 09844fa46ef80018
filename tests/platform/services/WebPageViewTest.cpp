// The page's links and anchors as the web view keeps them: kept until new
// ones come, and the fragment a link names scrolled to; the frames that
// carry them; and the drawn parts the views keep, within the app's budget
// of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/WebPageTileBudget.h"
#include "platform/services/webview/WebPageView.h"
#include "platform/services/webview/wire/WebPageWire.h"
#include "platform/services/webview/wire/WebURL.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/support/TestEnvironment.h"

namespace services {
namespace {

constexpr const char* kPageURL = "https://127.0.0.1/dir/page.html";
constexpr WebPageViewport kPhone{320, 480, 0, 0, 1};

// A white drawn part of the page over `rect`, at scale 1.
WebPageTile whiteTile(const uikit::CGRect& rect) {
  const int width = static_cast<int>(rect.size.width);
  const int height = static_cast<int>(rect.size.height);
  return {rect, 1, width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0xff)};
}

// How many views in `view`'s tree, none hidden, describe themselves as `text`.
int listed(const uikit::UIViewPtr& view, const std::string& text) {
  if (view->isHidden()) return 0;
  int found = view->describedText() == text ? 1 : 0;
  for (const auto& sub : view->subviews()) found += listed(sub, text);
  return found;
}

// A link within the page names the page itself, with the link's fragment.
TEST(WebURLTest, SplitsAnAddressAtItsFragmentAndResolvesFragmentsAgainstThePage) {
  struct Case {
    const char* url;
    const char* document;
    bool hasFragment;
    const char* fragment;
  };
  const Case cases[] = {
      {"https://a.test/p?q=1#top", "https://a.test/p?q=1", true, "top"},
      {"https://a.test/p#", "https://a.test/p", true, ""},
      {"https://a.test/p", "https://a.test/p", false, ""},
      {"HTTPS://A.test#x#y", "https://A.test/", true, "x#y"},
      {"not an address#x", "", true, "x"},
  };
  for (const Case& c : cases) {
    const WebURLFragment split = splitWebURLFragment(c.url);
    EXPECT_EQ(split.document, c.document) << c.url;
    EXPECT_EQ(split.hasFragment, c.hasFragment) << c.url;
    EXPECT_EQ(split.fragment, c.fragment) << c.url;
  }
  const std::string page = "https://a.test/dir/page.html?x=1#f";
  const std::pair<const char*, const char*> references[] = {
      {"#end", "https://a.test/dir/page.html?x=1#end"}, {"#", "https://a.test/dir/page.html?x=1#"},
      {"", "https://a.test/dir/page.html?x=1"},         {"#a b", ""},
      {"l1#x", "https://a.test/dir/l1#x"},
  };
  for (const auto& [reference, resolved] : references) EXPECT_EQ(resolveWebURL(page, reference), resolved) << reference;
  EXPECT_EQ(percentDecoded("%E4%BD%99a%20b"), "余a b");
  EXPECT_EQ(percentDecoded("100%%zz%4"), "100%%zz%4");
}

TEST(WebPageWireTest, ALaidOutPageCarriesItsLinksAndAnchorsOnlyWhenGiven) {
  WebPageLaidOut page;
  page.contentSize = {320, 900};
  page.tile = {uikit::CGRectMake(0, 0, 2, 1), 1, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  WebPageHeader header;
  const std::optional<WebPageLaidOut> without = decodeLaidOut(encodeLaidOut({1, 2}, page), header);
  ASSERT_TRUE(without.has_value());
  EXPECT_FALSE(without->navigation.has_value());
  EXPECT_EQ(without->tile.rgba, page.tile.rgba);
  page.navigation = WebPageNavigation{{{"https://a.test/#b", "b", {uikit::CGRectMake(1, 2, 3, 4)}},
                                       {"https://a.test/bar", "bar", {uikit::CGRectMake(0, 440, 320, 40)}, true}},
                                      {{"b", {5, -6}}, {"余额", {0, 700}}}};
  page.fixedLayer = true;
  const std::optional<WebPageLaidOut> with = decodeLaidOut(encodeLaidOut({1, 2}, page), header);
  ASSERT_TRUE(with.has_value());
  EXPECT_EQ(with->navigation, page.navigation);
  EXPECT_TRUE(with->fixedLayer);
  EXPECT_EQ(with->tile.rgba, page.tile.rgba);
}

// A draw names its layer: a cell of the page or the fixed layer, no other.
TEST(WebPageWireTest, ADrawCarriesItsLayer) {
  const WebPageViewport viewport{320, 480, 0, 150, 2};
  WebPageHeader header;
  for (const WebPageLayer layer : {WebPageLayer::Page, WebPageLayer::Fixed}) {
    const std::optional<WebPageDraw> read = decodeDraw(encodeDraw({1, 2}, {viewport, layer}), header);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->viewport, viewport);
    EXPECT_EQ(read->layer, layer);
  }
  EXPECT_FALSE(decodeDraw(WebPageWriter(WebPageKind::Draw).header({1, 2}).viewport(viewport).u32(2).take(), header));
}

// A broken page process may claim any sides for a drawn part: sides whose
// pixels overflow 64 signed bits, or only pass the limit, are refused
// before anything is multiplied into a size or allocated, in a part drawn
// and in the page laid out alike. Sides of 0xFFFFFFFF multiply to 1 in 32
// bits: that part carries the 4 bytes such a product would ask for, so only
// a product taken in 64 bits refuses it.
TEST(WebPageWireTest, APartWhoseSidesPassTheLimitIsRefused) {
  struct Part {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> pixels;
  };
  const Part parts[] = {
      {0xFF000008u, 0xFFFFFFFFu, {}},
      {0xFFFFFFFFu, 0xFFFFFFFFu, std::vector<std::uint8_t>(4, 0xff)},
      {2049, 2048, {}},
  };
  for (const Part& part : parts) {
    const auto withPart = [&](WebPageWriter writer) {
      // The part's rectangle agrees with its sides, so only the pixel count can refuse it.
      return writer.rect(uikit::CGRectMake(0, 0, part.width, part.height))
          .number(1)
          .u32(part.width)
          .u32(part.height)
          .bytes(part.pixels.data(), part.pixels.size())
          .take();
    };
    WebPageHeader header;
    EXPECT_FALSE(decodeDrawn(withPart(WebPageWriter(WebPageKind::Drawn).header({1, 1})), header)) << part.width;
    WebPageWriter laidOut(WebPageKind::LaidOut);
    laidOut.header({1, 1}).text("title").text("").u32(0).u32(0).number(320).number(480).u32(0);
    EXPECT_FALSE(decodeLaidOut(withPart(std::move(laidOut)), header)) << part.width;
  }
}

// What the WebKit host and the app say of navigations and cookies comes
// back as sent; a navigation of no known type, a decision neither used nor
// ignored, or more cookies than a frame may carry, are refused.
TEST(WebPageWireTest, NavigationsDecisionsAndCookiesPastTheirBoundsAreRefused) {
  const WebPageNavigate navigate{1, 7, "https://127.0.0.1/#end", WebPageNavigationType::FormResubmitted, false, true,
                                 "POST"};
  EXPECT_EQ(decodeNavigate(encodeNavigate(navigate)), navigate);
  WebPageFrame unknownType = encodeNavigate(navigate);
  unknownType.fields[4 + 4 + 4 + navigate.url.size()] = 7;
  EXPECT_FALSE(decodeNavigate(unknownType));
  EXPECT_FALSE(decodeDecision(WebPageWriter(WebPageKind::Decision).u32(7).u32(2).take()));

  WebPageLoad load{kPageURL, kPhone};
  load.cookies = {"a=1; Domain=127.0.0.1", "b=2; Domain=127.0.0.1"};
  load.extraCaPem = "-----BEGIN CERTIFICATE-----";
  WebPageHeader header;
  const std::optional<WebPageLoad> read = decodeLoad(encodeLoad({1, 1}, load), header);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->cookies, load.cookies);
  EXPECT_EQ(read->extraCaPem, load.extraCaPem);
  const std::vector<std::string> tooMany(WebPageWireLimits::kMostCookies + 1, "c=1");
  EXPECT_FALSE(decodeCookies(encodeCookies(tooMany)));
  EXPECT_EQ(decodeCookies(encodeCookies(load.cookies)), load.cookies);
}

// The stream a page channel reads comes cut anywhere: a frame of its kind
// alone, one of a few fields and one larger than a read, sent whole, a byte
// at a time or in pieces that end inside a frame's head, come back as sent.
TEST(WebPageWireTest, TheReaderGivesBackFramesHoweverTheStreamIsCut) {
  const std::vector<WebPageFrame> sent = {{WebPageKind::Done, ""},
                                          {WebPageKind::Drawn, "fields"},
                                          {WebPageKind::LaidOut, std::string(70000, 'x')}};
  std::string stream;
  for (const WebPageFrame& frame : sent) stream += frameBytes(frame);
  for (const std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
    WebPageFrameReader reader(WebPageWireLimits::kMostFrameFromPageBytes);
    std::vector<WebPageFrame> read;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      ASSERT_TRUE(reader.add(stream.data() + at, std::min(piece, stream.size() - at))) << piece;
      while (std::optional<WebPageFrame> frame = reader.next()) read.push_back(std::move(*frame));
    }
    ASSERT_EQ(read.size(), sent.size()) << piece;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(read[i].kind, sent[i].kind) << piece;
      EXPECT_EQ(read[i].fields, sent[i].fields) << piece;
    }
  }
}

// The view keeps its link controls and anchors through replies that carry
// none, and puts new ones in their place when one does.
TEST(WebPageViewTest, KeepsItsLinkControlsUntilAReplyCarriesNewOnes) {
  supporttest::TestEnvironment environment;
  const auto view = std::make_shared<WebPageView>();
  view->setFrame(uikit::CGRectMake(0, 0, 100, 100));
  // The views in the page describing themselves as `text`.
  const auto showing = [&](const std::string& text) {
    std::vector<uikit::UIViewPtr> found;
    std::vector<uikit::UIViewPtr> views{view};
    while (!views.empty()) {
      const uikit::UIViewPtr next = views.back();
      views.pop_back();
      if (next->describedText() == text) found.push_back(next);
      views.insert(views.end(), next->subviews().begin(), next->subviews().end());
    }
    return found;
  };
  WebPageLaidOut page;
  page.contentSize = {300, 1000};
  page.navigation = WebPageNavigation{{{"https://a.test/1", "one", {uikit::CGRectMake(10, 10, 50, 20)}}},
                                      {{"far", {500, 600}}, {"余额", {0, 300}}}};
  page.tile = whiteTile(uikit::CGRectMake(0, 0, 100, 100));
  view->showPage(page);
  ASSERT_EQ(showing("one").size(), 1u);
  const uikit::UIViewPtr one = showing("one")[0];

  WebPageLaidOut longer;
  longer.contentSize = {300, 2000};
  longer.tile = page.tile;
  view->updatePage(longer);
  view->updatePage(longer);
  EXPECT_EQ(showing("one"), std::vector<uikit::UIViewPtr>{one});
  view->scrollToFragment("far");
  EXPECT_EQ(view->contentOffset(), (uikit::CGPoint{200, 600})) << "as near as the page's right edge allows";
  view->scrollToFragment("%E4%BD%99%E9%A2%9D");
  EXPECT_EQ(view->contentOffset(), (uikit::CGPoint{0, 300}));
  view->scrollToFragment("nowhere");
  EXPECT_EQ(view->contentOffset(), (uikit::CGPoint{0, 0}));

  longer.navigation = WebPageNavigation{{{"https://a.test/2", "two", {uikit::CGRectMake(10, 50, 50, 20)}}}, {}};
  view->updatePage(longer);
  EXPECT_TRUE(showing("one").empty());
  EXPECT_EQ(showing("two").size(), 1u);
  view->scrollToFragment("far");
  EXPECT_EQ(view->contentOffset(), (uikit::CGPoint{0, 0})) << "the anchors went with the old links";

  view->showCannotShow();
  EXPECT_TRUE(showing("two").empty());
  EXPECT_EQ(showing(WebPageView::kCannotShowNotice).size(), 1u);
}

// Only a part drawn can be touched: the links of a page laid out are
// hidden (from taps, the console and accessibility) until a part of it is
// drawn, and while the view holds none; off screen, the view keeps the part
// drawn last, which shows again at once on screen, with its links, asking
// for nothing while it covers the view; a page set aside keeps its place
// blank with no links or anchors, and asks to draw once each time it is
// looked at, not at every layout, so a reload that fails is not tried again
// by itself.
TEST(WebPageViewTest, OnlyAPartDrawnCanBeTouched) {
  supporttest::TestEnvironment environment;
  const auto view = std::make_shared<WebPageView>();
  view->setFrame(uikit::CGRectMake(0, 0, 100, 100));
  int asked = 0;
  view->setRequests([&](const WebPageDraw&) { ++asked; }, [](const WebPageViewport&) {});
  const auto visible = [&](const std::string& text) { return listed(view, text); };
  WebPageLaidOut page;
  page.contentSize = {100, 1000};
  page.navigation = WebPageNavigation{{{"https://a.test/1", "one", {uikit::CGRectMake(10, 10, 50, 20)}}},
                                      {{"far", {0, 600}}}};
  view->showPage(page);
  EXPECT_EQ(visible("one"), 0) << "laid out, not drawn";
  const WebPageTile tile = whiteTile(uikit::CGRectMake(0, 0, 100, 100));
  view->showTile(tile);
  EXPECT_EQ(visible("one"), 1);
  asked = 0;
  view->holdTiles(false);
  view->holdTiles(true);
  EXPECT_EQ(visible("one"), 1) << "the part drawn last, at once back on screen";
  EXPECT_EQ(uikit::renderToImage(*view, 1)->pixelAt(50, 50), 0xffffffffu) << "drawn white";
  EXPECT_EQ(asked, 0) << "it covers the view";

  view->setContentOffset({0, 300});
  asked = 0;
  view->requestEnded();
  view->setAside();
  EXPECT_EQ(visible("one"), 0);
  EXPECT_EQ(view->contentOffset(), (uikit::CGPoint{0, 300})) << "its place is kept";
  view->layoutSubviews();
  EXPECT_EQ(asked, 1);
  view->requestEnded();
  view->layoutSubviews();
  view->layoutSubviews();
  EXPECT_EQ(asked, 1) << "not at every layout";
  view->setContentOffset({0, 200});
  EXPECT_EQ(asked, 2) << "once looked at again";
  view->scrollToFragment("far");
  EXPECT_EQ(view->contentOffset(), (uikit::CGPoint{0, 0})) << "no anchors";
}

// A link is reached only where the part of the page under it is drawn:
// listed (to the console and accessibility) when any of its lines is, and
// tapped only on the parts of its lines that are; a link scrolled to before
// its part is drawn is neither, however much of the page is drawn elsewhere.
TEST(WebPageViewTest, OnlyTheLinksOfTheDrawnPartAreReached) {
  supporttest::TestEnvironment environment;
  const auto view = std::make_shared<WebPageView>();
  view->setFrame(uikit::CGRectMake(0, 0, 100, 200));
  view->setRequests([](const WebPageDraw&) {}, [](const WebPageViewport&) {});
  std::vector<std::string> tapped;
  view->setTapHandlers([&](const std::string& address, uikit::CGPoint) { tapped.push_back(address); },
                       [](uikit::CGPoint) {});
  const std::vector<std::string> names = {"top", "across", "far"};
  WebPageLaidOut page;
  page.contentSize = {100, 1000};
  page.navigation = WebPageNavigation{{{"https://a.test/top", "top", {uikit::CGRectMake(10, 10, 50, 20)}},
                                       {"https://a.test/across", "across", {uikit::CGRectMake(10, 90, 80, 20)}},
                                       {"https://a.test/far", "far", {uikit::CGRectMake(10, 610, 50, 20)}}},
                                      {}};
  // A touch at a point of the page (the view scrolled so that it is in
  // view): the address it reached, or none.
  const auto tap = [&](uikit::CGPoint point) {
    tapped.clear();
    if (const uikit::UIViewPtr hit = view->hitTest(point)) hit->handleTap();
    return tapped.empty() ? std::string() : tapped.back();
  };
  struct Case {
    const char* what;
    std::optional<uikit::CGRect> drawn;  // the part drawn; none: the page laid out only
    double scrolledTo;
    std::vector<std::string> listed;
    std::vector<std::pair<uikit::CGPoint, std::string>> taps;
  };
  const std::vector<Case> cases = {
      {"laid out, nothing drawn", std::nullopt, 0, {}, {{{20, 15}, ""}, {{20, 95}, ""}}},
      {"the top drawn",
       uikit::CGRectMake(0, 0, 100, 100),
       0,
       {"top", "across"},
       {{{20, 15}, "https://a.test/top"}, {{20, 95}, "https://a.test/across"}, {{20, 105}, ""}}},
      {"scrolled to the far link, the top still drawn", uikit::CGRectMake(0, 0, 100, 100), 600, {"top", "across"},
       {{{20, 615}, ""}}},
      {"the far part drawn", uikit::CGRectMake(0, 550, 100, 200), 600, {"far"},
       {{{20, 615}, "https://a.test/far"}, {{20, 650}, ""}}},
  };
  for (const Case& c : cases) {
    view->showPage(page);
    view->setContentOffset({0, c.scrolledTo});
    if (c.drawn) view->showTile(whiteTile(*c.drawn));
    for (const std::string& name : names) {
      const bool expected = std::find(c.listed.begin(), c.listed.end(), name) != c.listed.end();
      EXPECT_EQ(listed(view, name), expected ? 1 : 0) << c.what << ": " << name;
    }
    for (const auto& [point, address] : c.taps) EXPECT_EQ(tap(point), address) << c.what << " at " << point.y;
  }
}

// The view scrolls as a browser does: the tiles it was drawn in are kept
// and moved, a scroll asks only for the cells coming into view, a scroll
// back over a page that has not changed asks for nothing, the tiles
// farthest away go first past those kept, and a page laid out anew is
// drawn anew.
TEST(WebPageViewTest, AScrollAsksOnlyForWhatComesIntoView) {
  supporttest::TestEnvironment environment;
  constexpr double kSide = 100;
  const auto view = std::make_shared<WebPageView>();
  view->setFrame(uikit::CGRectMake(0, 0, kSide, kSide));
  std::vector<WebPageViewport> asked;
  view->setRequests(
      [&](const WebPageDraw& draw) {
        EXPECT_EQ(draw.layer, WebPageLayer::Page) << "a page without fixed boxes asks for no fixed layer";
        asked.push_back(draw.viewport);
      },
      [](const WebPageViewport&) {});
  WebPageLaidOut page;
  page.contentSize = {kSide, 10 * kSide};
  page.tile = whiteTile(uikit::CGRectMake(0, 0, kSide, kSide));
  view->showPage(page);
  // Scrolls a step at a time to `offset`, the engine drawing each cell
  // asked at once; answers the tops of the cells asked.
  const auto scrollTo = [&](double offset) {
    std::vector<double> tops;
    const double step = offset > view->contentOffset().y ? 10 : -10;
    while (view->contentOffset().y != offset) {
      view->setContentOffset({0, view->contentOffset().y + step});
      environment.advance(0.1);
      while (asked.size() > tops.size()) {
        const WebPageViewport cell = asked[tops.size()];
        EXPECT_EQ(cell.width, kSide);
        EXPECT_EQ(cell.height, kSide);
        tops.push_back(cell.y);
        view->showTile(whiteTile(uikit::CGRectMake(cell.x, cell.y, cell.width, cell.height)));
      }
    }
    asked.clear();
    return tops;
  };
  static_assert(WebPageView::kKeptTiles == 4);
  EXPECT_EQ(scrollTo(3 * kSide), (std::vector<double>{100, 200, 300})) << "forward";
  EXPECT_EQ(scrollTo(0), std::vector<double>{}) << "back over what was drawn";
  EXPECT_EQ(scrollTo(6 * kSide), (std::vector<double>{400, 500, 600})) << "further on";
  EXPECT_EQ(scrollTo(0), (std::vector<double>{200, 100, 0})) << "back past the tiles kept";
  view->updatePage(page);
  EXPECT_EQ(scrollTo(kSide / 2), std::vector<double>{100}) << "laid out anew";
}

// The notice that a page cannot be shown is in the app's language and
// takes the view's width even when it came before the view's first layout.
TEST(WebPageViewTest, TheNoticeIsLaidOutWithTheView) {
  supporttest::TestEnvironment environment;
  const auto view = std::make_shared<WebPageView>();
  view->showCannotShow();
  view->setFrame(uikit::CGRectMake(0, 0, 200, 100));
  view->layoutSubviews();
  const std::function<uikit::UIViewPtr(const uikit::UIViewPtr&)> notice = [&](const uikit::UIViewPtr& v) {
    if (v->describedText() == WebPageView::kCannotShowNotice) return v;
    for (const auto& sub : v->subviews()) {
      if (auto found = notice(sub)) return found;
    }
    return uikit::UIViewPtr();
  };
  const uikit::UIViewPtr shown = notice(view);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->frame().size.width, 200);
  EXPECT_EQ(std::string(WebPageView::kCannotShowNotice), "无法显示此网页。");
}

// The views' drawn parts share the app's budget, in a window or not: past
// it the part seen least recently goes, whichever view holds it. A view
// whose part went asks for it again once scrolled or drawn on screen, and
// not on a layout, so views never take parts from each other by themselves.
TEST(WebPageViewTest, TheViewsTogetherHoldAtMostTheBudgetOfDrawnParts) {
  supporttest::TestEnvironment environment;
  // A quarter of the budget a part: four fit.
  const std::size_t partBytes = WebPageTileBudget::mostTileBytes() / 4;
  constexpr int kPartWidth = 1024;
  const int partHeight = static_cast<int>(partBytes / WebPageTileBudget::kBytesPerPixel / kPartWidth);
  constexpr std::uint8_t kRedPixel[WebPageTileBudget::kBytesPerPixel] = {0xff, 0, 0, 0xff};
  WebPageTile redPart{uikit::CGRectMake(0, 0, kPartWidth, partHeight), 1, kPartWidth, partHeight,
                      std::vector<std::uint8_t>(partBytes)};
  for (std::size_t i = 0; i < partBytes; ++i) redPart.rgba[i] = kRedPixel[i % 4];
  const WebPageTileBudget& budget = WebPageTileBudget::shared();
  const auto window = std::make_shared<uikit::UIWindow>(uikit::CGRectMake(0, 0, 100, 100));
  std::vector<std::shared_ptr<WebPageView>> views(6);
  std::vector<int> asked(views.size(), 0);
  for (std::size_t i = 0; i < views.size(); ++i) {
    views[i] = std::make_shared<WebPageView>();
    views[i]->setFrame(uikit::CGRectMake(0, 0, 100, 100));
    views[i]->setRequests([&asked, i](const WebPageDraw&) { ++asked[i]; }, [](const WebPageViewport&) {});
    if (i % 2 == 0) window->addSubview(views[i]);
    WebPageLaidOut page;
    page.contentSize = {kPartWidth, 2.0 * partHeight};
    page.tile = redPart;
    views[i]->showPage(std::move(page));
    EXPECT_LE(budget.heldBytes(), WebPageTileBudget::mostTileBytes()) << i;
  }
  EXPECT_EQ(budget.heldBytes(), 4 * partBytes);
  window->setNeedsLayout();
  window->layoutIfNeeded();
  for (const auto& view : views) {
    view->setNeedsLayout();
    view->layoutIfNeeded();
  }
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(asked, std::vector<int>(views.size(), 0)) << "a layout asks for no part given back";

  // Drawn on screen, the first view asks for its part; its answer takes
  // the part of the third, the least recently seen (the last was drawn).
  EXPECT_EQ(uikit::renderToImage(*views[5], 1)->pixelAt(50, 50), 0xff0000ffu);
  EXPECT_NE(uikit::renderToImage(*views[0], 1)->pixelAt(50, 50), 0xff0000ffu);
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(asked, (std::vector<int>{1, 0, 0, 0, 0, 0}));
  views[0]->showTile(redPart);
  EXPECT_EQ(budget.heldBytes(), 4 * partBytes);
  EXPECT_EQ(uikit::renderToImage(*views[0], 1)->pixelAt(50, 50), 0xff0000ffu);
  // Scrolled, the second asks for its part; the third asks once drawn.
  views[1]->setContentOffset({0, 10});
  EXPECT_NE(uikit::renderToImage(*views[2], 1)->pixelAt(50, 50), 0xff0000ffu);
  foundation::RunLoop::main().runUntilIdle();
  EXPECT_EQ(asked, (std::vector<int>{1, 1, 1, 0, 0, 0}));

  for (std::size_t i = 3; i < views.size(); ++i) views[i]->removeFromSuperview();
  views.resize(3);
  EXPECT_EQ(budget.heldBytes(), partBytes) << "a view that goes takes its part with it";
}

}  // namespace
}  // namespace services
