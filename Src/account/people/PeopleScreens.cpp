/*
 * Fills the destination registry with factories for the people screens and registers the user
 * card, so that navigation code can ask for them by name. It has to run before the first such
 * request.
 */
#include "Src/account/people/PeopleScreens.h"

#include "Src/account/people/BlackListVC.h"
#include "Src/account/people/FocusAndFansVC.h"
#include "Src/account/people/HasLiveCountryVC.h"
#include "Src/account/people/PersonCenterView.h"
#include "Src/account/people/RichGuysDetailVC.h"
#include "Src/account/people/SearchVC.h"

namespace travel::people {

void registerScreens() {
  using travel::destination::registerDestination;
  // What is registered is a factory, so nothing is built now and each call of it makes a fresh
  // screen with no state from an earlier visit.
  registerDestination(travel::destination::kFocusAndFansVC, [] { return std::make_shared<FocusAndFansVC>(); });
  registerDestination(travel::destination::kRichGuysDetailVC, [] { return std::make_shared<RichGuysDetailVC>(); });
  registerDestination(kBlackListVC, [] { return std::make_shared<BlackListVC>(); });
  registerDestination(kSearchVC, [] { return std::make_shared<SearchVC>(); });
  registerDestination(kHasLiveCountryVC, [] { return std::make_shared<HasLiveCountryVC>(); });
  PersonCenterView::registerCard();
}

}  // namespace travel::people
