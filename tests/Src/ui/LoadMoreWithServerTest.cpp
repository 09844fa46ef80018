// The load-more footer under a list whose pages come from the local
// application server through the app's API client, wired the way the list
// screens wire it: the footer's cursor goes out as "last_id", the replies'
// "have_next" and "last_id" come back to the footer.

#include <gtest/gtest.h>

#include "Src/ui/PullUpLoadMoreView.h"
#include "tests/Src/core/ServerAPITestSupport.h"

namespace {

using foundation::Value;
using uikit::CGRectMake;

constexpr const char* kModule = "Live";
constexpr const char* kAction = "getList";
constexpr const char* kPageLimit = "20";
constexpr double kRowHeight = 100;

Value items(int count) {
  Value list = Value::makeArray();
  for (int i = 0; i < count; ++i) list.addObject(Value::makeDictionary());
  return list;
}

// A list screen in miniature: one row per item, the footer made on the
// first page, each reply reported to it.
class PagedList {
 public:
  explicit PagedList(const AuthorizeURL& client) : client_(client) { root->addSubview(list); }

  void requestPage(const std::string& lastId) {
    Value params = Value::makeDictionary();
    params.setObject(lastId, "last_id");
    params.setObject(kPageLimit, "limit");
    client_.startWithM(
        kModule, kAction, params, false, false, false, true,
        [this, first = lastId == "0"](const AFNetGetData::Task&, const Value& reply, bool success,
                                      const AFNetGetData::ErrorPtr&) {
          ++replies;
          if (success) addRows(static_cast<int>(reply["list"].count()));
          const bool hasNext = reply["have_next"].boolValue();
          const std::string nextId = reply["last_id"].stringValue();
          if (first) {
            footer =
                PullUpLoadMoreView::initWithParentView(list, false, [this](const std::string& id) { requestPage(id); });
            footer->handleHasNextPage(hasNext, nextId);
          } else if (success) {
            footer->hasGetOverAndRestoreIsSuccess(true, hasNext, nextId);
          } else {
            footer->hasGetOverAndRestoreIsSuccess(false, false, "");
          }
        },
        RequestOwner::app());
  }

  // A slow pull up from the end of the content; the list follows half the
  // finger's way past the end.
  void pullUpAtTheEnd(double fingerDistance) {
    list->setContentOffset({0, std::max(0.0, list->contentSize().height - list->bounds().size.height)});
    list->drag({187, 600}, {187, 600 - fingerDistance}, 1.0);
  }

  uikit::UIViewPtr root = std::make_shared<uikit::UIView>(CGRectMake(0, 0, 375, 667));
  std::shared_ptr<uikit::UIScrollView> list = std::make_shared<uikit::UIScrollView>(CGRectMake(0, 0, 375, 667));
  std::shared_ptr<PullUpLoadMoreView> footer;
  int replies = 0;

 private:
  void addRows(int count) {
    list->setContentSize({375, list->contentSize().height + count * kRowHeight});
  }

  const AuthorizeURL& client_;
};

class LoadMoreWithServerTest : public servertest::ServerAPITest {
 protected:
  void SetUp() override {
    ServerAPITest::SetUp();
    client = makeClient("", std::nullopt);
    screen = std::make_unique<PagedList>(*client);
  }

  // Serves the main queue until the n-th reply reached the list.
  void waitForReplies(int n) {
    servertest::waitFor([&] { return screen->replies >= n; });
  }

  // Pulls up past the threshold, lets the inset animation run the action,
  // and waits for its reply.
  void pullAndWait(int expectedReplies) {
    screen->pullUpAtTheEnd(200);
    harness.advance(PullUpLoadMoreView::kInsetAnimationSeconds);
    waitForReplies(expectedReplies);
    harness.advance(1);
  }

  std::vector<std::string> sentCursors() const {
    std::vector<std::string> cursors;
    for (const auto& request : server.requestsTo(kModule, kAction)) cursors.push_back(request.param("last_id"));
    return cursors;
  }

  std::unique_ptr<AuthorizeURL> client;
  std::unique_ptr<PagedList> screen;
};

TEST_F(LoadMoreWithServerTest, TheCursorTravelsAFailedPageIsAskedAgainAndTheLastPageHidesTheFooter) {
  server.script(kModule, kAction, peers::AppReply::page(items(10), "a10", true));
  server.script(kModule, kAction, peers::AppReply::raw(500, "busy"));
  server.script(kModule, kAction, peers::AppReply::page(items(10), "a20", true));
  server.script(kModule, kAction, peers::AppReply::page(items(5), "a25", false));

  screen->requestPage("0");
  waitForReplies(1);
  auto& footer = screen->footer;
  ASSERT_TRUE(footer);
  EXPECT_FALSE(footer->isHidden());
  EXPECT_EQ(footer->frame().origin.y, 10 * kRowHeight);
  EXPECT_EQ(footer->numbersOfHasLoadPage, 1);

  pullAndWait(2);  // the failed page
  EXPECT_EQ(footer->lastItemId, "a10");
  EXPECT_EQ(footer->numbersOfHasLoadPage, 1);
  EXPECT_EQ(footer->state, PullUpLoadMoreView::kStateNormal);
  EXPECT_EQ(screen->list->contentInset(), uikit::UIEdgeInsets{});

  pullAndWait(3);
  EXPECT_EQ(footer->lastItemId, "a20");
  EXPECT_EQ(footer->numbersOfHasLoadPage, 2);
  EXPECT_EQ(footer->frame().origin.y, 20 * kRowHeight) << "the footer follows the end of the content";

  pullAndWait(4);
  EXPECT_TRUE(footer->isHidden());
  EXPECT_FALSE(footer->isWorking);
  EXPECT_EQ(footer->frame().origin.y, 25 * kRowHeight);

  footer->handleToHidden(false);
  EXPECT_TRUE(footer->isHidden()) << "no next page: the footer stays hidden";
  screen->pullUpAtTheEnd(200);
  harness.advance(1);
  EXPECT_EQ(sentCursors(), (std::vector<std::string>{"0", "a10", "a10", "a20"}));
  for (const auto& request : server.requestsTo(kModule, kAction)) EXPECT_EQ(request.param("limit"), kPageLimit);
}

TEST_F(LoadMoreWithServerTest, AFirstPageWithoutANextOneLeavesTheFooterHiddenAndInert) {
  server.script(kModule, kAction, peers::AppReply::page(items(3), "a3", false));
  screen->requestPage("0");
  waitForReplies(1);
  EXPECT_TRUE(screen->footer->isHidden());
  screen->pullUpAtTheEnd(200);
  harness.advance(1);
  EXPECT_EQ(screen->footer->state, PullUpLoadMoreView::kStateNormal);
  EXPECT_EQ(sentCursors(), (std::vector<std::string>{"0"}));
}

}  // namespace
