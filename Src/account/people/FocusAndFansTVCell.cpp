/*
 * Draws one person as a head picture with two lines of text beside it. The views are built once in
 * the constructor, configureWithUser refills them for each person the row shows, and
 * layoutSubviews places them from the content view's current size. A table has to go through
 * registerIn before it can hand out this row under kIdentifier.
 */
#include "Src/account/people/FocusAndFansTVCell.h"

namespace {

constexpr double kLeftInset = 15;
constexpr double kTextGap = 12;
constexpr double kNameFontSize = 16;
constexpr double kInfoFontSize = 13;
constexpr double kLineHeight = 22;

}  // namespace

FocusAndFansTVCell::FocusAndFansTVCell()
    : uikit::UITableViewCell(uikit::UITableViewCellStyle::Default, kIdentifier),
      personHeaderView(std::make_shared<PersonHeadView>(uikit::CGRectMake(0, 0, kHeadSide, kHeadSide))),
      nameLabel(std::make_shared<uikit::UILabel>()),
      infoLabel(std::make_shared<uikit::UILabel>()) {
  nameLabel->setFont(uikit::UIFont::systemFontOfSize(kNameFontSize));
  nameLabel->setTextColor(uikit::UIColor::colorWithWhite(0.2, 1));
  infoLabel->setFont(uikit::UIFont::systemFontOfSize(kInfoFontSize));
  infoLabel->setTextColor(uikit::UIColor::colorWithWhite(0.55, 1));
  contentView()->addSubview(personHeaderView);
  contentView()->addSubview(nameLabel);
  contentView()->addSubview(infoLabel);
}

void FocusAndFansTVCell::configureWithUser(const std::shared_ptr<OtherUserObj>& user, bool) {
  personHeaderView->setUpWithUserObj(user, nullptr);
  // A null user empties both lines, so a reused row does not keep the previous person's text.
  nameLabel->setText(user ? user->username : std::string());
  infoLabel->setText(user ? user->signature : std::string());
}

void FocusAndFansTVCell::layoutSubviews() {
  uikit::UITableViewCell::layoutSubviews();
  const uikit::CGRect b = contentView()->bounds();
  personHeaderView->setFrame(uikit::CGRectMake(kLeftInset, (b.size.height - kHeadSide) / 2, kHeadSide, kHeadSide));
  const double textLeft = kLeftInset + kHeadSide + kTextGap;
  const double textWidth = b.size.width - textLeft - kLeftInset;
  // The two lines meet at the middle of the row: with a content height of 80 the name takes y 18
  // to 40 and the signature 40 to 62, both starting at x = 15 + 50 + 12 = 77.
  nameLabel->setFrame(uikit::CGRectMake(textLeft, b.size.height / 2 - kLineHeight, textWidth, kLineHeight));
  infoLabel->setFrame(uikit::CGRectMake(textLeft, b.size.height / 2, textWidth, kLineHeight));
}

void FocusAndFansTVCell::registerIn(uikit::UITableView& table) {
  table.registerClass([](const std::string&) { return std::make_shared<FocusAndFansTVCell>(); }, kIdentifier);
}
