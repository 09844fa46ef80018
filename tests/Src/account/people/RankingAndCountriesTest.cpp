// The contributor ranking against the local application server's pages,
// and the visited-countries grid.
#include <gtest/gtest.h>

#include "Src/account/people/CountryFlagsCVCell.h"
#include "Src/account/people/HasLiveCountryVC.h"
#include "Src/account/people/RichGuysDetailVC.h"
#include "Src/core/goToVC.h"
#include "Src/ui/PagedList.h"
#include "platform/uikit/FieldIsolate.h"
#include "platform/uikit/TouchDriver.h"
#include "tests/Src/account/people/PeopleTestSupport.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace peopletest {
namespace {

// Ids count up from firstId while contributions fall by one from 5000, so the list is already in
// ranking order: contributors(200, 3) gives giver200 with 5000, giver201 with 4999 and giver202
// with 4998. A count of 0 gives an empty array. Each call starts again at 5000, so only ids and
// names tell two pages apart.
Value contributors(int firstId, int count) {
  Value list = Value::makeArray();
  for (int i = 0; i < count; ++i) {
    const std::string id = std::to_string(firstId + i);
    // The contribution goes in as a JSON string, "5000", and not as a number.
    list.addObject(person(id, "giver" + id, R"({"contribution": ")" + std::to_string(5000 - i) + R"("})"));
  }
  return list;
}

class RankingTest : public PeopleTest {
 protected:
  // The reply is scripted before the screen opens, because opening it sends the first request. The
  // result is null when some other screen is on top, so callers that go on to use the screen
  // should assert it first.
  std::shared_ptr<RichGuysDetailVC> openRanking(const peers::AppReply& firstPage) {
    server.script("Live", "incomeList", firstPage);
    // Requests from earlier openings stay in the server's list, and one test opens the ranking
    // four times. Waiting for more than the earlier count ties the wait to this opening; a check
    // for "not empty" would pass at once from the second opening on.
    const std::size_t before = server.requestsTo("Live", "incomeList").size();
    goToVC::sharedInstance()->goToRichGuysVCWithUid("900");
    harness.advance(uikit::UIViewController::kTransitionDuration);
    servertest::waitFor([&] { return server.requestsTo("Live", "incomeList").size() > before; });
    settleRequests();
    harness.advance(1);
    return top<RichGuysDetailVC>();
  }
};

// Each count from 0 to 3 is also the index into kHeaderHeights, so that table needs an entry for
// the empty podium as well. With at most three contributors nothing is left over for the rows.
TEST_F(RankingTest, ThePodiumTakesTheFirstThreeAndTheHeaderGrowsWithThem) {
  for (int count = 0; count <= 3; ++count) {
    SCOPED_TRACE(count);
    const auto ranking = openRanking(page(contributors(200, count), "x", false));
    ASSERT_NE(ranking, nullptr);
    EXPECT_EQ(ranking->headerDataArray.size(), static_cast<std::size_t>(count));
    EXPECT_TRUE(ranking->dataArray.empty());
    EXPECT_EQ(ranking->headerView->frame().size.height, RichGuysDetailVC::kHeaderHeights[count]);
    EXPECT_EQ(ranking->myTableView->tableHeaderView(), ranking->headerView);
    EXPECT_EQ(ranking->myTableView->isHidden(), count == 0);
    EXPECT_EQ(ranking->emptyView->isHidden(), count != 0);
    // The ranking is left before the next pass, so that the following openRanking pushes a new
    // screen and reads that one from the top.
    ranking->goBack();
    harness.advance(1);
  }
  // A first page is asked for with last_id "0"; a next page carries the mark handed out by the
  // page before.
  const auto request = server.requestsTo("Live", "incomeList").back();
  EXPECT_EQ(request.param("uid"), "900");
  EXPECT_EQ(request.param("limit"), "20");
  EXPECT_EQ(request.param("last_id"), "0");
}

// Of 20 contributors three go to the podium and 17 to the rows, so row 0 holds the fourth,
// giver203. The second page adds its 5 to the rows alone, giving 22.
TEST_F(RankingTest, RowsStartAtPlaceFourAndNextPagesLeaveThePodiumAlone) {
  const auto ranking = openRanking(page(contributors(200, 20), "a20", true));
  ASSERT_EQ(ranking->dataArray.size(), 17u);
  EXPECT_EQ(ranking->places[0].nameLabel->text(), "giver200");
  EXPECT_EQ(uikit::withoutIsolates(ranking->places[0].kmLabel->text()), "贡献  5000  里程");
  EXPECT_EQ(ranking->places[2].nameLabel->text(), "giver202");
  const auto firstRow = std::dynamic_pointer_cast<RichGuysDetailTVCell>(
      ranking->myTableView->cellForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(0, 0)));
  ASSERT_NE(firstRow, nullptr);
  EXPECT_EQ(firstRow->indexLabel->text(), "NO.4");
  EXPECT_EQ(firstRow->nameLabel->text(), "giver203");
  EXPECT_TRUE(screens::keyWindowMatchesReference("people-ranking"));

  // The next page has to be scripted before the drag, since the drag is what sends its request.
  server.script("Live", "incomeList", page(contributors(220, 5), "a25", false));
  // Content height less visible height is the offset at which the last row meets the lower edge.
  // From there the 200-point upward drag pulls past the end, which starts the loading of the next
  // page.
  ranking->myTableView->setContentOffset(
      {0, ranking->myTableView->contentSize().height - ranking->myTableView->bounds().size.height});
  ranking->myTableView->drag({187, 500}, {187, 300}, 1.0);
  harness.advance(PullUpLoadMoreView::kInsetAnimationSeconds);
  // Two requests are expected in all: the first page from openRanking and the one the drag caused.
  servertest::waitFor([&] { return server.requestsTo("Live", "incomeList").size() == 2; });
  settleRequests();
  EXPECT_EQ(ranking->dataArray.size(), 22u);
  EXPECT_EQ(ranking->headerDataArray.size(), 3u);
  EXPECT_EQ(ranking->places[0].nameLabel->text(), "giver200");
  // The mark "a20" given with the first page comes back as last_id, which is how the server knows
  // where to go on.
  EXPECT_EQ(server.requestsTo("Live", "incomeList").back().param("last_id"), "a20");
  EXPECT_EQ(server.requestsTo("Live", "incomeList").back().param("limit"), "20");
}

// The index counts rows below the podium from zero, so the place is index + 4: 95 gives 99 and
// still has the prefix, 96 gives 100 and drops it.
TEST_F(RankingTest, PlacesUpTo99ShowNOAndFrom100ThePlainNumber) {
  auto user = std::make_shared<OtherUserObj>();
  user->uid = "200";
  user->username = "giver";
  struct Case {
    long index;
    const char* text;
  };
  for (const Case& c : {Case{0, "NO.4"}, Case{95, "NO.99"}, Case{96, "100"}, Case{500, "504"}}) {
    RichGuysDetailTVCell cell;
    cell.configureWithObj(user, c.index);
    EXPECT_EQ(cell.indexLabel->text(), c.text);
  }
}

// The person has no contribution key at all. The label must then be wholly empty, without the
// words that otherwise surround the figure, both as plain and as attributed text.
TEST_F(RankingTest, AContributorWithoutAFigureShowsAnEmptyContribution) {
  Value list = Value::makeArray();
  list.addObject(person("200", "nofigure"));
  const auto ranking = openRanking(page(list, "x", false));
  EXPECT_EQ(ranking->places[0].kmLabel->text(), "");
  const auto highlighted = ranking->places[0].kmLabel->attributedText();
  EXPECT_EQ(highlighted.string(), "");
}

// The screen is built and pushed by hand because openRanking lets a further second pass after the
// reply, which would eat into the delay measured here.
TEST_F(RankingTest, AFailedFirstPageClosesTheRanking) {
  server.script("Live", "incomeList", refusal());
  auto screen = travel::destination::instantiateDestination(travel::destination::kRichGuysDetailVC);
  std::dynamic_pointer_cast<RichGuysDetailVC>(screen)->liverUid = "900";
  const auto ranking = pushNow<RichGuysDetailVC>(screen);
  servertest::waitFor([&] { return !server.requestsTo("Live", "incomeList").empty(); });
  settleRequests();
  // Time stops 0.05 s short of the delay to show the screen still there; the next step covers
  // those 0.05 s and the closing transition.
  harness.advance(PagedList::kFailedFirstPageLeaveDelay - 0.05);
  ASSERT_NE(ranking, nullptr);
  EXPECT_EQ(top<RichGuysDetailVC>(), ranking);
  harness.advance(0.05 + uikit::UIViewController::kTransitionDuration);
  EXPECT_EQ(top<RichGuysDetailVC>(), nullptr);
}

// places[1] is the second contributor, id 201. The card fills itself from a separate hommePage
// reply with the person under "info", so the test waits until its container is shown before
// reading the name.
TEST_F(RankingTest, APodiumPictureOpensTheContributorsCard) {
  const auto ranking = openRanking(page(contributors(200, 2), "x", false));
  Value payload = Value::makeDictionary();
  payload.setObject(person("201", "giver201"), "info");
  server.script("User", "hommePage", peers::AppReply::envelope(1, "", payload));
  ASSERT_TRUE(uikit::TouchDriver::tap(ranking->places[1].headView));
  const auto shown = card();
  waitThenSettle([&] { return !shown->containerView->isHidden(); });
  EXPECT_EQ(shown->nameLabel->text(), "giver201");
}

class CountriesTest : public PeopleTest {
 protected:
  // The countries are handed over before the push, so the grid has its data when the screen first
  // appears.
  std::shared_ptr<HasLiveCountryVC> openCountries(std::vector<std::shared_ptr<CountryObj>> countries) {
    auto screen = std::dynamic_pointer_cast<HasLiveCountryVC>(
        travel::destination::instantiateDestination(travel::people::kHasLiveCountryVC));
    screen->setDataArray(std::move(countries));
    push<HasLiveCountryVC>(screen);
    harness.advance(1);
    return screen;
  }
};

// The three entries cover a name with a picture, a name with an empty picture address, and an
// empty name without a picture, which falls back to kUnknownCountryName.
TEST_F(CountriesTest, TheGridShowsEachCountrysFlagAndName) {
  const std::string flag = picture("flag-red", 0.85, 0.1, 0.15);
  Value dicts = json(R"([{"name": "日本", "pic": ")" + flag + R"("}, {"name": "法国", "pic": ""}, {"name": ""}])");
  const auto screen = openCountries(CountryObj::convertToCountryObjArrayWithDictArray(dicts));

  EXPECT_FALSE(screen->myCollectionView->isHidden());
  EXPECT_TRUE(screen->emptyView->isHidden());
  ASSERT_EQ(screen->myCollectionView->numberOfItemsInSection(0), 3);
  // The cell is looked up afresh at each use and not kept. The cast gives null for a cell of
  // another type.
  const auto cellAt = [&](long item) {
    return std::dynamic_pointer_cast<CountryBigFlagsCVCell>(
        screen->myCollectionView->cellForItemAtIndexPath(uikit::NSIndexPath::indexPathForItem(item, 0)));
  };
  ASSERT_NE(cellAt(0), nullptr);
  EXPECT_EQ(cellAt(0)->myLabel->text(), "日本");
  // The flag arrives asynchronously, so it must be in place before the window is compared with its
  // reference picture.
  waitForImage(cellAt(0)->myImageView);
  harness.advance(1);
  // A radius of half the side turns the square flag into a circle.
  EXPECT_EQ(cellAt(0)->myImageView->layer()->cornerRadius(), CountryBigFlagsCVCell::kFlagSide / 2);
  EXPECT_EQ(cellAt(1)->myLabel->text(), "法国") << "a country without a picture keeps its name";
  EXPECT_EQ(cellAt(1)->myImageView->image(), nullptr);
  EXPECT_EQ(cellAt(2)->myLabel->text(), CountryObj::kUnknownCountryName);
  EXPECT_TRUE(server.requestsTo("User", "hommePage").empty());
  EXPECT_TRUE(screens::keyWindowMatchesReference("people-countries"));
}

TEST_F(CountriesTest, NoCountryShowsOnlyTheEmptyNotice) {
  const auto screen = openCountries({});
  EXPECT_TRUE(screen->myCollectionView->isHidden());
  EXPECT_FALSE(screen->emptyView->isHidden());
  // noticeLabel is a weak pointer, so it has to be locked before use.
  EXPECT_EQ(screen->emptyView->noticeLabel.lock()->text(), "这里空荡荡的");
}

}  // namespace
}  // namespace peopletest
