/*
 * Connects screen names to the makers registered by higher layers. Screens are made anew through
 * the storyboard registry, while the card goes through the nib registry once and is then shared.
 */
#include "Src/core/DestinationScreens.h"

#include "Src/core/SharedInstance.h"
#include "Src/ui/Common.h"
#include "platform/uikit/UINib.h"

namespace travel::destination {

void registerDestination(const std::string& interfaceFile, uikit::UIStoryboard::Factory factory) {
  uikit::UIStoryboard::registerViewController(interfaceFile, interfaceFile, std::move(factory));
}

uikit::UIViewControllerPtr instantiateDestination(const std::string& interfaceFile) {
  return Common::getVCWithSotryBoardName(interfaceFile, interfaceFile);
}

namespace {

// What loading the card's nib hands back: the card the maker built.
struct PersonCenterViewSlot {
  std::shared_ptr<PersonCenterCard> card;
};

}  // namespace

void registerPersonCenterView(std::function<std::shared_ptr<PersonCenterCard>()> make) {
  uikit::UINib::registerNib<PersonCenterViewSlot>(
      kPersonCenterView, [make = std::move(make)](PersonCenterViewSlot& slot) -> std::vector<uikit::UIViewPtr> {
        slot.card = make();
        // The card contract is not itself a view, hence the runtime cast; a null card or one that
        // is no view yields an empty list.
        const auto view = std::dynamic_pointer_cast<uikit::UIView>(slot.card);
        return view ? std::vector<uikit::UIViewPtr>{view} : std::vector<uikit::UIViewPtr>{};
      });
}

std::shared_ptr<PersonCenterCard> personCenterView() {
  // Looks without creating, as the abstract card can only come from its maker.
  if (const auto card = SharedInstance<PersonCenterCard>::existing()) return card;
  PersonCenterViewSlot slot;
  uikit::UINib::loadNibNamed(kPersonCenterView, slot);
  // A null card is not stored, so a call made before registration does not stop a later one from
  // loading it.
  if (slot.card) SharedInstance<PersonCenterCard>::set(slot.card);
  return slot.card;
}

}  // namespace travel::destination
