#pragma once
// BlackListVC: the users the logged-in user has banned from talking in his
// room, thirty at a time, from "Forbidden" / "blackList". Bans and lifts
// made on the user card while the list is open move rows at once.
//
// Thread safety: main thread only.

#include "Src/account/people/PeopleListScreen.h"

class BlackListVC : public PersonRowsScreen {
 public:
  static constexpr std::int32_t kPageLimit = 30;

  BlackListVC();
  void viewDidLoad() override;
  void refreshWhenNeed();
};
