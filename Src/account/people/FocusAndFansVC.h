#pragma once
// FocusAndFansVC: a user's fans (type 1) or follows (any other type), thirty
// at a time, from "User" / "myFans" or "myFocus". The own lists store the
// reply's total "count" into the account; the own follows list keeps up
// with every follow and unfollow while it is open, wherever it was made
// (UserManager::kFollowChangeNotification), and a fans list keeps up with
// the logged-in user following or unfollowing its owner (the user's own row
// goes on top or out).
//
// Thread safety: main thread only.

#include "Src/account/people/PeopleListScreen.h"
#include "Src/core/DestinationScreens.h"

class FocusAndFansVC : public PersonRowsScreen, public FocusAndFansScreen {
 public:
  static constexpr std::int32_t kFansType = 1;
  static constexpr std::int32_t kPageLimit = 30;

  FocusAndFansVC();
  void viewDidLoad() override;
  void refreshMyFocusWhenNeed();
  void refreshFansWhenNeed();

  bool isMy = false;

 protected:
  void handleDataWithRequest(const foundation::Value& reply) override;
};
