/*
 * Tests the hot and newest grids of lives: paging, the timed refresh, the carousel, the cards,
 * what taps open, and failures. Most tests fill the book, open a screen through openList(), which
 * returns once the first page has been handled, and then drive it by the footer, the clock,
 * notifications or taps. Timers follow the harness clock while answers come from a local server,
 * so steps of the clock alternate with waits for the transport. One fixture puts in its own
 * transport with a short no-data limit, which has to happen before the app is launched.
 */
#include <gtest/gtest.h>

#include "Src/live/lists/HotCarouselCell.h"
#include "Src/live/lists/HotListVC.h"
#include "Src/live/lists/HotStateHeaderView.h"
#include "Src/live/lists/LiveEntranceCardCell.h"
#include "Src/live/lists/NewListVC.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/PopNewView.h"
#include "platform/uikit/FieldIsolate.h"
#include "tests/Src/live/lists/ListsTestSupport.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace liststest {
namespace {

using uikit::NSIndexPath;

class LiveListsTest : public ListsTest {
 protected:
  // Opens a list and waits for its first answer. expectedRows counts the first page alone: with 25
  // lives in the book it is 20.
  template <class Screen>
  std::shared_ptr<Screen> openList(const std::string& interfaceFile, std::size_t expectedRows) {
    auto screen = push<Screen>(interfaceFile);
    // The request reaching the server is not its answer being shown: the
    // answer has been handled once the transport is idle.
    servertest::waitFor([&] { return !listRequests("Live", "getList").empty(); });
    settleRequests();
    // This check is non-fatal because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns the screen.
    EXPECT_EQ(screen->dataArray.size(), expectedRows);
    return screen;
  }

  // Gives null when the grid has no cell for the item or the cell is of another kind. The layout
  // pass comes first so that the cells in view exist.
  std::shared_ptr<LiveEntranceCardCell> card(LiveListVC& screen, long item) {
    screen.myCollectionView->layoutIfNeeded();
    return std::dynamic_pointer_cast<LiveEntranceCardCell>(
        screen.myCollectionView->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(item, 0)));
  }

  // The footer starts loading as a pull past the end makes it, and asks
  // for the next page once its inset animation has ended.
  void loadMore(LiveListVC& screen) {
    screen.pullUpView->handleStateStartLoad();
    harness.advance(1);
  }

  // The texts are spliced into the JSON as they are, so pic and id must not contain quotes or
  // backslashes. The type goes in as a number and the id as a string.
  static Value carouselEntry(const std::string& pic, int type, const std::string& id) {
    return json(R"({"pic":")" + pic + R"(","type":)" + std::to_string(type) + R"(,"id":")" + id + R"("})");
  }
};

TEST_F(LiveListsTest, HotListFirstPageCarriesTheCarouselAndTheNextPageFollowsTheCursor) {
  book.setHotLives(lives(1000, 25));
  Value entries = Value::makeArray();
  for (int i = 0; i < 3; ++i) entries.addObject(carouselEntry(pictures.url("photo.jpg"), 1, "9" + std::to_string(i)));
  book.setCarousel(entries);
  auto screen = openList<HotListVC>(travel::destination::kHotListVC, 20);

  const auto first = listRequests("Live", "getList");
  ASSERT_EQ(first.size(), 1u);
  // Both grids use the same action, and this parameter tells them apart: 1 asks for the hot list
  // and 0 for the newest.
  EXPECT_EQ(first[0].param("hot"), "1");
  EXPECT_EQ(first[0].param("last_id"), "0");
  EXPECT_EQ(first[0].param("limit"), "20");
  EXPECT_EQ(screen->carouselScrollView->totalPage(), 3);
  EXPECT_EQ(screen->scrollData.arrayValue().size(), 3u);
  ASSERT_NE(screen->pullUpView, nullptr);
  // The cursor is a position and not a uid: the last card of this page is host 1019, while the
  // cursor is 20.
  EXPECT_EQ(screen->pullUpView->lastItemId, "20");
  EXPECT_FALSE(screen->pullUpView->isHidden());

  server.clearRequests();
  loadMore(*screen);
  servertest::waitFor([&] { return screen->dataArray.size() == 25; });
  harness.runUntilIdle();
  const auto next = listRequests("Live", "getList");
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].param("last_id"), "20");
  EXPECT_EQ(next[0].param("hot"), "1");
  // Row 20 is the first of the second page. Host 1020 there shows that the pages join with no card
  // repeated or skipped.
  EXPECT_EQ(screen->dataArray[20]->liverUid, "1020");
  harness.advance(1);
  // All 25 lives have arrived and no page is left to ask for, so the footer hides.
  EXPECT_TRUE(screen->pullUpView->isHidden());
}

TEST_F(LiveListsTest, HotListRefreshesEvery180SecondsAfterEachFirstPageRequest) {
  book.setHotLives(lives(1000, 25));
  auto screen = openList<HotListVC>(travel::destination::kHotListVC, 20);
  // With the second page loaded, the pull below makes the count fall from 25 to 20, which is how
  // the test sees that the first page has replaced the rows.
  loadMore(*screen);
  servertest::waitFor([&] { return screen->dataArray.size() == 25; });
  // A pull asks for the first page now and arms the refresh from now.
  screen->getDataAndIsNeedWaitView(false);
  servertest::waitFor([&] { return screen->dataArray.size() == 20; });
  book.setHotLives(lives(1000, 22));
  server.clearRequests();

  // One second short of the interval nothing may be asked; the single second that follows brings
  // exactly one request.
  harness.advance(HotListVC::kRefreshSeconds - 1);
  settleRequests();
  EXPECT_TRUE(listRequests("Live", "getList").empty());
  harness.advance(1);
  servertest::waitFor([&] { return !listRequests("Live", "getList").empty(); });
  settleRequests();
  ASSERT_EQ(listRequests("Live", "getList").size(), 1u);
  EXPECT_EQ(listRequests("Live", "getList")[0].param("last_id"), "0");

  // The refresh re-armed the timer, and so does a pull.
  harness.advance(HotListVC::kRefreshSeconds / 2);
  screen->getDataAndIsNeedWaitView(false);
  settleRequests();
  EXPECT_EQ(listRequests("Live", "getList").size(), 2u);
  // The timer armed by the automatic refresh had half an interval left when the pull came and
  // would fire during this step. The count staying at 2 shows that the pull replaced that timer
  // instead of adding a second one.
  harness.advance(HotListVC::kRefreshSeconds - 1);
  settleRequests();
  EXPECT_EQ(listRequests("Live", "getList").size(), 2u);
  harness.advance(1);
  settleRequests();
  EXPECT_EQ(listRequests("Live", "getList").size(), 3u);
}

TEST_F(LiveListsTest, HotListRefreshesOnlyWhileOnScreen) {
  book.setHotLives(lives(1000, 3));
  auto screen = openList<HotListVC>(travel::destination::kHotListVC, 3);
  // Covering the list makes it disappear without destroying it, so its timer can still fall due.
  rootNav()->pushViewController(std::make_shared<appservices::StandInScreen>(), true);
  harness.advance(uikit::UIViewController::kTransitionDuration);
  ASSERT_FALSE(screen->isAppeared());
  server.clearRequests();

  harness.advance(HotListVC::kRefreshSeconds * 3);
  settleRequests();
  EXPECT_TRUE(listRequests("Live", "getList").empty());
  // A refresh that falls due off screen is remembered as a flag, not counted. Three intervals have
  // passed here, yet coming back sends one request.
  EXPECT_TRUE(screen->isRefreshDue());

  // Back on screen, the refresh that fell due runs at once, and re-arms.
  book.setHotLives(lives(2000, 4));
  rootNav()->popViewControllerAnimated(true);
  harness.advance(uikit::UIViewController::kTransitionDuration);
  servertest::waitFor([&] { return screen->dataArray.size() == 4; });
  EXPECT_EQ(listRequests("Live", "getList").size(), 1u);
  EXPECT_FALSE(screen->isRefreshDue());
  // The interval starts afresh from the refresh made on return, so one full interval later there
  // is a second request.
  harness.advance(HotListVC::kRefreshSeconds);
  settleRequests();
  EXPECT_EQ(listRequests("Live", "getList").size(), 2u);
}

TEST_F(LiveListsTest, NewestListPagesWithoutCarouselOrTimer) {
  book.setNewLives(lives(3000, 21));
  // The hot list gets a different number of lives, so a request with the wrong hot value would
  // show 2 rows instead of 20.
  book.setHotLives(lives(1000, 2));
  auto screen = openList<NewListVC>(travel::destination::kNewListVC, 20);
  EXPECT_EQ(listRequests("Live", "getList")[0].param("hot"), "0");
  loadMore(*screen);
  servertest::waitFor([&] { return screen->dataArray.size() == 21; });
  EXPECT_EQ(listRequests("Live", "getList").back().param("last_id"), "20");
  EXPECT_EQ(listRequests("Live", "getList").back().param("hot"), "0");
  server.clearRequests();
  // Two of the hot list's intervals pass without a request, so the newest list has no such timer.
  harness.advance(HotListVC::kRefreshSeconds * 2);
  settleRequests();
  EXPECT_TRUE(listRequests("Live", "getList").empty());
}

// A room found the live over (its entry, or the administrators' end): its
// card leaves the grid at once, without asking the server again.
TEST_F(LiveListsTest, ALiveARoomFindsOverLeavesTheGrid) {
  book.setNewLives(lives(3000, 3));
  auto screen = openList<NewListVC>(travel::destination::kNewListVC, 3);
  const std::size_t asked = listRequests("Live", "getList").size();
  // Host 3001 is in the grid and 9999 is not; a notification for an unknown host has to leave the
  // cards alone.
  for (const char* host : {"3001", "9999"}) {
    foundation::NotificationCenter::defaultCenter().postNotificationName(LiveObj::kEndedNotification, Value(host));
  }
  std::vector<std::string> hosts;
  for (const auto& live : screen->dataArray) hosts.push_back(live->liverUid);
  EXPECT_EQ(hosts, (std::vector<std::string>{"3000", "3002"}));
  // The grid's own count must follow dataArray, or the grid would go on asking for an item that no
  // longer exists.
  EXPECT_EQ(screen->myCollectionView->numberOfItemsInSection(0), 2);
  EXPECT_EQ(listRequests("Live", "getList").size(), asked);
}

TEST_F(LiveListsTest, AnEmptyListShowsNoCardsAndNoFooterAndNoScollMeansNoCarouselEntries) {
  // The book is left empty, so the first page succeeds with no lives and no carousel.
  auto screen = openList<HotListVC>(travel::destination::kHotListVC, 0);
  EXPECT_EQ(screen->myCollectionView->numberOfItemsInSection(0), 0);
  EXPECT_TRUE(screen->pullUpView->isHidden());
  EXPECT_EQ(screen->carouselScrollView->totalPage(), 0);

  // This page brings two lives and no carousel entries, so the carousel must stay at 0 pages even
  // though cards arrive.
  server.script("Live", "getList", peers::AppReply::page(lives(1000, 2), "2", false));
  screen->getDataAndIsNeedWaitView(false);
  servertest::waitFor([&] { return screen->dataArray.size() == 2; });
  EXPECT_EQ(screen->carouselScrollView->totalPage(), 0);
}

TEST_F(LiveListsTest, AFailedPageKeepsTheGridAndTheFooterAsksForTheSamePageAgain) {
  book.setHotLives(lives(1000, 25));
  auto screen = openList<HotListVC>(travel::destination::kHotListVC, 20);
  server.script("Live", "getList", peers::AppReply::envelope(0, "出错了"));
  screen->getDataAndIsNeedWaitView(false);
  settleRequests();
  EXPECT_EQ(screen->dataArray.size(), 20u);
  // The refresh has used up the first scripted failure, so the footer's request needs one of its
  // own.
  server.script("Live", "getList", peers::AppReply::envelope(0, "出错了"));
  loadMore(*screen);
  settleRequests();
  EXPECT_EQ(screen->dataArray.size(), 20u);
  // The cursor moves on with a successful page alone. After the failure it is still 20, so the
  // next pull repeats the same request and no lives are skipped.
  EXPECT_EQ(screen->pullUpView->lastItemId, "20");
}

// The platform's transport (no limit on a whole request) with a one-second
// no-data limit, against a server that accepts the list request and never
// answers it.
class SilentServerListsTest : public ListsTest {
 protected:
  // The transport is replaced before the base set-up runs, because that set-up starts the
  // services, launches the app and logs in.
  void SetUp() override {
    net::HttpSessionOptions options;
    options.connectTimeoutSeconds = 2.0;
    options.noDataTimeoutSeconds = 1;
    transport = std::make_unique<AFNetGetData>(options, reachability);
    ListsTest::SetUp();
  }
};

TEST_F(SilentServerListsTest, HotListsWaitEndsWithinTheNoDataLimitAndSaysSo) {
  peers::AppReply silent = peers::AppReply::envelope(1, "too late");
  silent.delayMs = 60'000;  // cut short when the server stops
  // Two silent replies are queued, so a second list request, should one be sent, would go
  // unanswered as well.
  server.script("Live", "getList", silent);
  server.script("Live", "getList", silent);
  const auto toast = PopNewView::sharedInstance();
  // The toast is a shared instance, so text left by something earlier could satisfy the check
  // below if it were not cleared.
  toast->message.clear();
  // Opened with push() because openList() settles the requests, and by then the wait view would
  // already be closed.
  auto screen = push<HotListVC>(travel::destination::kHotListVC);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(PopManager::sharedInstance().isShow);
  // The wait view has to close through the no-data limit of one second, as the reply is held back
  // for sixty.
  servertest::waitFor([&] { return !PopManager::sharedInstance().isShow; });
  settleRequests();
  EXPECT_FALSE(PopManager::sharedInstance().isShow);
  EXPECT_EQ(toast->message, AuthorizeURL::kNoNetworkMessage);
  EXPECT_TRUE(screen->dataArray.empty());
  EXPECT_FALSE(listRequests("Live", "getList").empty());
}

TEST_F(LiveListsTest, CardsShowTheKindCountryTitleAndPictures) {
  Value list = Value::makeArray();
  list.addObject(live("1", "东京夜景", "日本"));
  list.addObject(live("2", "巴黎回放", "法国", "http://replays.test/2"));
  // An address alone does not make a replay: this one starts with ftp, so the card keeps the badge
  // of a live, while the http address above gives the replay badge.
  list.addObject(live("3", "不是回放", "法国", "ftp://replays.test/3"));
  book.setNewLives(list);
  auto screen = openList<NewListVC>(travel::destination::kNewListVC, 3);
  waitForCardPictures(*screen->myCollectionView);
  struct Row {
    long item;
    std::string badge;
    std::string title;
  };
  for (const Row& row : {Row{0, "直播@日本", "东京夜景"}, Row{1, "回放@法国", "巴黎回放"},
                        Row{2, "直播@法国", "不是回放"}}) {
    const auto cell = card(*screen, row.item);
    ASSERT_NE(cell, nullptr) << row.item;
    // The badge is the kind, an @ and the country. Isolates are stripped first, since they would
    // make the text differ from the plain string.
    EXPECT_EQ(uikit::withoutIsolates(cell->countryLabel->text()), row.badge);
    EXPECT_EQ(cell->titleLabel->text(), row.title);
    EXPECT_NE(cell->coverImageView->image(), nullptr);
    // The lives were made with uids 1 to 3 in order, so item 0 belongs to host 1.
    EXPECT_EQ(cell->personHeadView->myObj->uid, std::to_string(row.item + 1));
  }
  const auto first = card(*screen, 0);
  EXPECT_DOUBLE_EQ(first->bgView->layer()->cornerRadius(), 8);
  EXPECT_DOUBLE_EQ(first->bgView->layer()->borderWidth(), 0.5);
  // Half the screen width after 30 points of spacing, with 35 more points of height than width: a
  // screen 375 points wide would give cards of 172.5 by 207.5.
  const double w = (uikit::UIScreen::mainScreen().bounds().size.width - 30) * 0.5;
  EXPECT_DOUBLE_EQ(first->frame().size.width, w);
  EXPECT_DOUBLE_EQ(first->frame().size.height, w + 35);
  EXPECT_TRUE(screens::matchesReference(*rootNav()->view(), "lists-newest"));
}

TEST_F(LiveListsTest, CardTapsOpenTheRoomOrTheReplayAskForLogInAndOpenNothingWhileBroadcasting) {
  Value list = Value::makeArray();
  list.addObject(live("7", "直播", "日本"));
  list.addObject(live("8", "回放", "法国", "http://replays.test/8"));
  book.setNewLives(list);
  auto screen = openList<NewListVC>(travel::destination::kNewListVC, 2);

  ASSERT_TRUE(uikit::TouchDriver::tap(card(*screen, 0)));
  harness.advance(1);
  auto room = top<appservices::StandInViewerRoom>();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->liverUid, "7");
  // The room receives the very object held in the list, not just the uid, because a card has a
  // full live to pass on.
  EXPECT_EQ(room->outerLiveObj, screen->dataArray[0]);
  rootNav()->popToViewController(screen, false);
  harness.advance(1);

  ASSERT_TRUE(uikit::TouchDriver::tap(card(*screen, 1)));
  harness.advance(1);
  auto page = top<appservices::StandInActivityPage>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->url, "http://replays.test/8");
  // A replay opens with a fixed title, whereas a carousel page is opened with no title at all.
  EXPECT_EQ(page->titleStr, std::optional<std::string>("精彩回放"));
  rootNav()->popToViewController(screen, false);
  harness.advance(1);

  // While the user is broadcasting a tap must open nothing, so the list is expected to stay on
  // top.
  session()->loginUser()->isMyselfInLiving = true;
  ASSERT_TRUE(uikit::TouchDriver::tap(card(*screen, 0)));
  harness.advance(1);
  EXPECT_EQ(rootNav()->topViewController(), screen);
  // Cleared before the log-out, so that what happens to the next tap depends on the missing log-in
  // and not on this flag.
  session()->loginUser()->isMyselfInLiving = false;

  session()->logout();
  harness.advance(1);
  // Makes the list the top screen again after the log-out, so that the tap lands on its card.
  rootNav()->popToViewController(screen, false);
  harness.advance(1);
  ASSERT_TRUE(uikit::TouchDriver::tap(card(*screen, 0)));
  harness.advance(1);
  EXPECT_NE(top<appservices::StandInLoginScreen>(), nullptr);
}

TEST_F(LiveListsTest, CarouselPagesShowTheEntriesPicturesAndTapsOpenByType) {
  book.setHotLives(lives(1000, 2));
  Value entries = Value::makeArray();
  // In a carousel entry type 1 opens the room of the host in id, and type 2 opens the page whose
  // address is in id. Type 3 stands for a code that opens nothing.
  entries.addObject(carouselEntry(pictures.url("red.png"), 1, "501"));
  entries.addObject(carouselEntry(pictures.url("photo.jpg"), 2, "https://pages.test/a"));
  entries.addObject(carouselEntry(pictures.url("red.png"), 3, "x"));
  book.setCarousel(entries);
  auto screen = openList<HotListVC>(travel::destination::kHotListVC, 2);
  // Entry 0 is on the middle page when the carousel starts, so this page shows the first entry's
  // picture and the tap below opens host 501.
  auto middle = std::dynamic_pointer_cast<HotCarouselCell>(
      screen->carouselScrollView->myScrollView->viewWithTag(CarouselScrollView::kMiddleTag));
  ASSERT_NE(middle, nullptr);
  servertest::waitFor([&] { return middle->myImageView->image() != nullptr; });
  EXPECT_EQ(middle->myImageView->image()->size().width, 64);

  ASSERT_TRUE(uikit::TouchDriver::tap(screen->carouselScrollView));
  harness.advance(1);
  auto room = top<appservices::StandInViewerRoom>();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->liverUid, "501");
  EXPECT_EQ(room->outerLiveObj, nullptr);
  rootNav()->popToViewController(screen, false);
  harness.advance(1);

  // The delegate method is called directly, which reaches entry 1 without first turning the
  // carousel to it.
  screen->carouselScrollViewHasBeenClickWithIndex(1);
  harness.advance(1);
  auto page = top<appservices::StandInActivityPage>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->url, "https://pages.test/a");
  EXPECT_EQ(page->titleStr, std::nullopt);
  rootNav()->popToViewController(screen, false);
  harness.advance(1);

  screen->carouselScrollViewHasBeenClickWithIndex(2);
  // Index 7 lies beyond the three entries and has to be ignored rather than read from the list.
  screen->carouselScrollViewHasBeenClickWithIndex(7);
  harness.advance(1);
  EXPECT_EQ(rootNav()->topViewController(), screen);
}

TEST_F(LiveListsTest, HotListDrawsTheCarouselAboveTheCards) {
  book.setHotLives(lives(1000, 6));
  Value entries = Value::makeArray();
  entries.addObject(carouselEntry(pictures.url("photo.jpg"), 1, "501"));
  entries.addObject(carouselEntry(pictures.url("red.png"), 1, "502"));
  book.setCarousel(entries);
  auto screen = openList<HotListVC>(travel::destination::kHotListVC, 6);
  const double carouselHeight = uikit::UIScreen::mainScreen().bounds().size.width / 3;
  // The carousel takes a third of the screen width and the cards start 10 points below it; a width
  // of 375 gives 125 + 10 = 135.
  EXPECT_DOUBLE_EQ(screen->myFlowLayout->sectionInset().top, carouselHeight + 10);
  EXPECT_GE(card(*screen, 0)->frame().origin.y, carouselHeight);
  waitForCardPictures(*screen->myCollectionView);
  auto middle = std::dynamic_pointer_cast<HotCarouselCell>(
      screen->carouselScrollView->myScrollView->viewWithTag(CarouselScrollView::kMiddleTag));
  // The wait above covers the cards alone, so the carousel's picture needs its own before the
  // drawing is compared.
  servertest::waitFor([&] { return middle->myImageView->image() != nullptr; });
  harness.advance(1);
  EXPECT_TRUE(screens::matchesReference(*rootNav()->view(), "lists-hot"));
}

TEST_F(LiveListsTest, ThePullDownHeaderStaysOutOfSightAboveTheGridUntilTheGridIsPulledDown) {
  book.setHotLives(lives(1000, 6));
  auto screen = openList<HotListVC>(travel::destination::kHotListVC, 6);
  const auto grid = screen->myCollectionView;
  const auto header = screen->pullRefreshView;
  ASSERT_NE(header, nullptr);
  // The header is a subview of the grid and scrolls with its content, which is why moving the
  // offset is enough to bring it into view.
  ASSERT_EQ(header->superview(), grid);
  EXPECT_TRUE(grid->clipsToBounds());
  EXPECT_FALSE(header->isHidden());
  // At rest the header lies wholly above what the grid shows, so it is not
  // drawn over the column titles above the grid.
  EXPECT_LE(header->frame().maxY(), grid->bounds().minY());
  // Lowering the offset moves the top of the grid's bounds up by the same amount, as a finger
  // pulling down would, so the header's lower edge comes inside what is shown.
  grid->setContentOffset({0, grid->contentOffset().y - PullRefreshView::kPullThreshold}, false);
  EXPECT_GT(header->frame().maxY(), grid->bounds().minY());
}

TEST(HotStateHeaderViewTest, OnlyTheTopCornersAreRoundedAndTheMaskFollowsTheBounds) {
  HotStateHeaderView header(uikit::CGRectMake(0, 0, 200, 40));
  // The view is in no window here, so the layout pass is made by hand.
  header.layoutSubviews();
  EXPECT_EQ(header.bgView->layer()->mask(), header.maskLayer);
  EXPECT_EQ(header.maskLayer->path().corners, uikit::UIRectCornerTopLeft | uikit::UIRectCornerTopRight);
  EXPECT_DOUBLE_EQ(header.maskLayer->path().cornerRadii.width, 5.5);
  // A layer's mask does not resize with its view, so the path has to be rebuilt on layout. A path
  // built once would stay 200 by 40 and cut off the enlarged header.
  header.setFrame(uikit::CGRectMake(0, 0, 300, 50));
  header.layoutSubviews();
  EXPECT_DOUBLE_EQ(header.maskLayer->path().rect.size.width, 300);
  EXPECT_DOUBLE_EQ(header.maskLayer->path().rect.size.height, 50);
}

}  // namespace
}  // namespace liststest
