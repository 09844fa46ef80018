/*
 * Sets up a paged list of banned users on top of PersonRowsScreen. viewDidLoad describes the
 * request before it asks for the first page, then starts listening for changes.
 */
#include "Src/account/people/BlackListVC.h"

#include "Src/account/people/PeopleCommon.h"
#include "Src/core/UserManager.h"

BlackListVC::BlackListVC() : PersonRowsScreen(kEmptyText) {}

void BlackListVC::viewDidLoad() {
  PersonRowsScreen::viewDidLoad();
  titleLabel->setText("黑名单");
  // The uid is passed as a function, not as a fixed string; it gives an empty string when nobody
  // is logged in.
  setPaging({"Forbidden", "blackList", kPageLimit, [] {
               const auto me = UserManager::sharedInstance()->loginUser();
               return me ? me->uid : std::string();
             }});
  getDataAndIsNeedPlayWaitView(true);
  refreshWhenNeed();
}

void BlackListVC::refreshWhenNeed() {
  observePersonChanges(travel::people::kBlackSomeoneChangeNotification,
                       [](const OtherUserObj& person) { return person.is_black; });
}
