#pragma once
// FocusAndFansVC: a user's fans (type 1) or follows (any other type), thirty
// at a time, from "User" / "myFans" or "myFocus". The own lists store the
// reply's total "count" into the account; the own follows list keeps up
// with follows and unfollows made on the user card while it is open.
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

  bool isMy = false;

 protected:
  void handleDataWithRequest(const foundation::Value& reply) override;
};
