// Reloads of the list screens before and after their views have loaded.
#include <gtest/gtest.h>

#include "Src/live/lists/NowWatchVC.h"
#include "Src/live/lists/TableListVC.h"
#include "tests/Src/live/lists/ListsTestSupport.h"

namespace liststest {
namespace {

class ListReloadTest : public ListsTest {
 protected:
  // The reload each screen offers: the home's columns by their titles, the
  // pushed lists by pulling down.
  static void reload(uikit::UIViewController& screen) {
    if (auto* column = dynamic_cast<LiveListColumnScreen*>(&screen)) return column->getDataAndIsNeedWaitView(true);
    if (auto* focus = dynamic_cast<MyFocusColumnScreen*>(&screen)) return focus->getDataAndIsNeedPlayWaitView(true);
    if (auto* table = dynamic_cast<TableListVC*>(&screen)) return table->getDataAndIsNeedPlayWaitView(false);
    ADD_FAILURE() << "no reload";
  }
};

// Regression: a column title tapped again while its column slid in reloaded
// a list whose view had not loaded yet, and the app crashed. A reload before
// the view has loaded asks nothing, loading the view asks for the first page
// once, and a reload after that asks again.
TEST_F(ListReloadTest, AReloadBeforeTheViewHasLoadedAsksNothingAndLoadingTheViewAsksOnce) {
  struct Case {
    const char* screen;
    const char* module;
    const char* action;
  };
  for (const Case& c : {Case{travel::destination::kHotListVC, "Live", "getList"},
                        Case{travel::destination::kNewListVC, "Live", "getList"},
                        Case{travel::destination::kMyFocusVC, "Live", "focusList"},
                        Case{travel::destination::kSysMsgVC, "Index", "getSysmsg"},
                        Case{NowWatchVC::kInterfaceFile, "Live", "watchUser"}}) {
    SCOPED_TRACE(c.screen);
    server.clearRequests();
    const auto screen = travel::destination::instantiateDestination(c.screen);
    ASSERT_NE(screen, nullptr);
    reload(*screen);
    settleRequests();
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_TRUE(listRequests(c.module, c.action).empty());

    rootNav()->pushViewController(screen, false);
    harness.advance(1);
    settleRequests();
    EXPECT_EQ(listRequests(c.module, c.action).size(), 1u);
    reload(*screen);
    settleRequests();
    EXPECT_EQ(listRequests(c.module, c.action).size(), 2u);
    rootNav()->popToRootViewControllerAnimated(false);
    harness.advance(1);
  }
}

}  // namespace
}  // namespace liststest
