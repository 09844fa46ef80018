/*
 * Lists either the fans or the follows of the user named by uid, on top of the shared person rows.
 * Loading the view picks the titles, the notifications to follow and the server action from type
 * and uid, then asks for the first page. Both fields must therefore be set before the view loads.
 */
#include "Src/account/people/FocusAndFansVC.h"

#include "Src/account/people/PeopleCommon.h"
#include "Src/core/UserManager.h"

using foundation::Value;

namespace {

// The logged-in user as a person row; null when nobody is logged in.
std::shared_ptr<OtherUserObj> loginUserRow() {
  const auto me = UserManager::sharedInstance()->loginUser();
  if (!me) return nullptr;
  auto row = std::make_shared<OtherUserObj>();
  // Copies just the UserObj part; what OtherUserObj adds keeps its default values.
  static_cast<UserObj&>(*row) = *me;
  return row;
}

}  // namespace

FocusAndFansVC::FocusAndFansVC() : PersonRowsScreen(kEmptyText) {}

void FocusAndFansVC::viewDidLoad() {
  PersonRowsScreen::viewDidLoad();
  const auto me = UserManager::sharedInstance()->loginUser();
  isMy = me && me->uid == uid;
  if (type == kFansType) {
    titleLabel->setText(isMy ? "我的粉丝" : "TA的粉丝");
    refreshFansWhenNeed();
  } else {
    titleLabel->setText(isMy ? "我的关注" : "TA的关注");
    if (isMy) refreshMyFocusWhenNeed();
  }
  // Paging comes before the first request, which goes through the PagedList made here.
  setPaging({"User", type == kFansType ? "myFans" : "myFocus", kPageLimit, [this] { return uid; }});
  getDataAndIsNeedPlayWaitView(true);
}

void FocusAndFansVC::handleDataWithRequest(const Value& reply) {
  PersonRowsScreen::handleDataWithRequest(reply);
  // A reply without a count leaves the stored count as it is.
  if (!isMy || reply["count"].isNull()) return;
  Value count = Value::makeDictionary();
  // The total goes under a different key for each list, so loading one leaves the other's number
  // out of the update.
  count.setObject(reply["count"].stringValue(), type == kFansType ? "fans_num" : "focus_num");
  UserManager::sharedInstance()->saveUserNormalPropertyToLocalWithDic(count, true);
}

void FocusAndFansVC::refreshMyFocusWhenNeed() {
  observePersonChanges(UserManager::kFollowChangeNotification,
                       [](const OtherUserObj& person) { return person.is_focus; });
}

void FocusAndFansVC::refreshFansWhenNeed() {
  observePersonNotices(UserManager::kFollowChangeNotification,
                       [](PersonRowsScreen& screen, const std::shared_ptr<OtherUserObj>& person) {
                         // The cast holds because observePersonNotices hands back the very screen
                         // that registered.
                         auto& fans = static_cast<FocusAndFansVC&>(screen);
                         // The notice carries the person who was followed, while the row that
                         // moves is the logged-in user's.
                         if (person->uid != fans.uid) return;
                         if (const auto me = loginUserRow()) fans.movePerson(me, person->is_focus);
                       });
}
