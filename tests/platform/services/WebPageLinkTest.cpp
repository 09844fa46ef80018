// Links of a page as a person taps them: over every box they draw, only
// where they are shown, and each kind of address where the phone sends it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/webview/UIWebView.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/platform/services/WebViewTesting.h"

namespace services {
namespace {

class WebPageLinkTest : public WebViewFixture {
 protected:
  void SetUp() override {
    WebViewFixture::SetUp();
    UIWebViewSettings settings;
    settings.extraCaFile = caFile_;
    settings.evaluateWaitSeconds = supporttest::inSeconds(supporttest::kRoundTripLimit);
    useView(settings, kSide);
  }

  void load(const std::string& html) {
    server_.setPage("/links", {html});
    waitForLoad([&] { webView_->loadRequest(at("localhost", "/links")); });
    ASSERT_EQ(delegate_->finished, 1);
  }

  // Taps the view at `point` and answers the address the delegate was asked
  // for, empty when none.
  std::string tapAt(uikit::CGPoint point) {
    const std::size_t asked = delegate_->asked.size();
    tapAndSettle(webView_, point);
    return delegate_->asked.size() > asked ? delegate_->asked.back().first : std::string();
  }

  // The control of the link showing `text` over the part of the page
  // drawn, or null when none comes within the round-trip limit.
  uikit::UIViewPtr drawnLinkOrNone(const std::string& text) { return drawnLink(text); }

  static constexpr double kSide = 375;
};

// A link laid out as a box of its own (a button 300 by 48 with its word in
// the middle, a card whose link holds blocks) takes a tap anywhere in that
// box, its four corners too, and nowhere outside it.
TEST_F(WebPageLinkTest, ABlockLinkTakesATapAnywhereInItsBox) {
  load(
      "<body style='margin:0'>"
      "<a href='/join' style='display:block;width:300px;height:48px;line-height:48px;text-align:center'>报名</a>"
      "<a href='/card'><div style='height:40px'>Old town walk</div><div style='height:40px'>From $25</div></a>"
      "</body>");
  delegate_->refuseHost = "localhost";
  struct Case {
    uikit::CGPoint point;
    const char* asked;  // the path asked for, or none
  };
  // A point in from each edge: text boxes reach a point past their line's.
  constexpr double kIn = 2;
  const Case cases[] = {
      {{kIn, kIn}, "/join"},
      {{300 - kIn, kIn}, "/join"},
      {{kIn, 48 - kIn}, "/join"},
      {{300 - kIn, 48 - kIn}, "/join"},
      {{300 + 2 * kIn, 24}, ""},
      {{kSide - kIn, 48 + 80 - kIn}, "/card"},
      {{kSide - kIn, 48 + kIn}, "/card"},
  };
  for (const Case& c : cases) {
    const std::string asked = tapAt(c.point);
    EXPECT_EQ(asked.empty() ? "" : asked.substr(asked.rfind('/')), c.asked) << c.point.x << "," << c.point.y;
  }
}

// A link that is not shown (display none, inside a hidden or invisible
// element) is neither listed nor tapped where it would lie; one shown
// again inside an invisible element is.
TEST_F(WebPageLinkTest, ALinkNotShownIsNeitherListedNorTapped) {
  load(
      "<body style='margin:0;line-height:20px'>"
      "<p style='display:none;margin:0'><a href='/gone'>gone</a></p>"
      "<p style='visibility:hidden;margin:0'><a href='/invisible'>invisible</a></p>"
      "<p style='margin:0'><a href='/hidden-link' style='visibility:hidden'>hidden link</a></p>"
      "<p style='visibility:hidden;margin:0'><span style='visibility:visible'><a href='/shown'>shown</a></span></p>"
      "</body>");
  for (const char* text : {"gone", "invisible", "hidden link"}) {
    EXPECT_EQ(drawnLinkOrNone(text), nullptr) << text;
  }
  EXPECT_EQ(tapAt({5, 5}), "");
  EXPECT_EQ(tapAt({5, 25}), "");
  EXPECT_NE(drawnLinkOrNone("shown"), nullptr);
}

// Mail, phone and message links go, once the delegate allows them, to the
// phone's apps for them, and the page stays; a javascript: link runs its
// script in the page (here calling the app's object), loading nothing.
TEST_F(WebPageLinkTest, OutsideAppAndScriptLinksGoWhereThePhoneSendsThem) {
  load(
      "<body style='margin:0'><p>"
      "<a href='mailto:help@example.com?subject=%E6%B4%BB%E5%8A%A8'>写信</a> "
      "<a href=' TEL:+86-10-1234'>拨打</a> <a href='sms:10086'>短信</a> "
      "<a href=\"javascript:app.tapped('%E5%88%86%E4%BA%AB')\">分享</a></p></body>");
  std::vector<std::string> called;
  webView_->scriptContext()->setObject("app", {{"tapped", [&](const std::vector<foundation::Value>& arguments) {
                                                  called.push_back(arguments.at(0).stringValue());
                                                  return foundation::Value();
                                                }}});
  foundation::RunLoop::main().runUntilIdle();
  auto& phone = uikit::UIApplication::sharedApplication();
  const std::size_t opened = phone.openedURLs().size();
  const std::string page = webView_->currentURL();
  struct Case {
    const char* link;
    const char* address;
  };
  for (const Case& c : {Case{"写信", "mailto:help@example.com?subject=%E6%B4%BB%E5%8A%A8"},
                        Case{"拨打", "tel:+86-10-1234"}, Case{"短信", "sms:10086"}}) {
    ASSERT_TRUE(tapAndSettle(drawnLink(c.link))) << c.link;
    EXPECT_EQ(delegate_->asked.back(), std::make_pair(std::string(c.address), UIWebViewNavigationType::LinkClicked));
    ASSERT_GT(phone.openedURLs().size(), opened) << c.link;
    EXPECT_EQ(phone.openedURLs().back(), c.address);
  }
  delegate_->refuseHost = "example.com";
  const std::size_t allowed = phone.openedURLs().size();
  tapAndSettle(drawnLink("写信"));
  EXPECT_EQ(phone.openedURLs().size(), allowed) << "the delegate refused it";

  const std::size_t asked = delegate_->asked.size();
  ASSERT_TRUE(tapAndSettle(drawnLink("分享")));
  EXPECT_EQ(called, std::vector<std::string>{"分享"});
  EXPECT_EQ(delegate_->asked.size(), asked);
  EXPECT_EQ(delegate_->started, 1);
  EXPECT_EQ(webView_->currentURL(), page);
  EXPECT_FALSE(webView_->isLoading());
}

// A fragment link scrolls to its element whatever the element is: a table
// row (whose cells hold its place) and a cell as well as a block.
TEST_F(WebPageLinkTest, AFragmentLinkScrollsToATableRow) {
  constexpr int kRows = 40;
  constexpr int kRowHeight = 30;
  constexpr int kLinksHeight = 20;
  std::string html = "<body style='margin:0'><p style='margin:0;height:" + std::to_string(kLinksHeight) +
                     "px'><a href='#r30'>row</a> <a href='#c20'>cell</a></p>"
                     "<table style='border-spacing:0'>";
  for (int i = 0; i < kRows; ++i) {
    const std::string n = std::to_string(i);
    html += "<tr id='r" + n + "'><td id='c" + n + "' style='height:" + std::to_string(kRowHeight) + "px;padding:0'>" +
            n + "</td></tr>";
  }
  load(html + "</table><div style='height:1000px'></div></body>");
  const auto scroller = webView_->scrollView();
  for (const auto& [link, row] : {std::pair{"row", 30}, std::pair{"cell", 20}}) {
    scroller->setContentOffset({0, 0});
    ASSERT_TRUE(tapAndSettle(drawnLink(link))) << link;
    EXPECT_EQ(scroller->contentOffset().y, kLinksHeight + row * kRowHeight) << link;
  }
}

}  // namespace
}  // namespace services
