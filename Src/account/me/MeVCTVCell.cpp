/*
 * Builds a table row from three labels that are created once and refilled whenever the row is
 * configured again. configureWithName stores the right margin and asks for a layout pass.
 * layoutSubviews then reads that margin, so the frames follow the latest configuration.
 */
#include "Src/account/me/MeVCTVCell.h"

namespace {

constexpr double kLeftSpace = 15;
// Wide enough for the arrow glyph, which would otherwise be cut to "…".
constexpr double kArrowWidth = 15;
constexpr double kFontSize = 15;

}  // namespace

MeVCTVCell::MeVCTVCell() : uikit::UITableViewCell(uikit::UITableViewCellStyle::Default, kIdentifier) {
  setBackgroundColor(uikit::UIColor::whiteColor());
  nameLabel = std::make_shared<uikit::UILabel>();
  nameLabel->setFont(uikit::UIFont::systemFontOfSize(kFontSize));
  nameLabel->setTextColor(uikit::UIColor::colorWithWhite(0.2, 1));
  contentLabel = std::make_shared<uikit::UILabel>();
  contentLabel->setFont(uikit::UIFont::systemFontOfSize(kFontSize));
  contentLabel->setTextColor(uikit::UIColor::grayColor());
  contentLabel->setTextAlignment(uikit::NSTextAlignment::Right);
  arrowImageView = std::make_shared<uikit::UILabel>();
  arrowImageView->setText(">");
  arrowImageView->setTextColor(uikit::UIColor::colorWithWhite(0.7, 1));
  contentView()->addSubview(nameLabel);
  contentView()->addSubview(contentLabel);
  contentView()->addSubview(arrowImageView);
}

void MeVCTVCell::configureWithName(const std::string& name, const std::string& content, bool isNeedShowArrorImageView) {
  nameLabel->setText(name);
  contentLabel->setText(content);
  arrowImageView->setHidden(!isNeedShowArrorImageView);
  // Only remembered here, since the frames are set in layoutSubviews; without setNeedsLayout
  // below, a reused cell could keep the margin of its former row.
  contentLabelRightSpace = isNeedShowArrorImageView ? kRightSpaceWithArrow : kRightSpace;
  setNeedsLayout();
}

void MeVCTVCell::layoutSubviews() {
  uikit::UITableViewCell::layoutSubviews();
  const uikit::CGRect b = contentView()->bounds();
  // Title and value each get one half. In a row 320 wide the title spans 15 to 160, the value 160
  // to 287 with the arrow (320 - 33) or 160 to 302 without it, and the arrow 302 to 317.
  const double half = b.size.width / 2;
  nameLabel->setFrame(uikit::CGRectMake(kLeftSpace, 0, half - kLeftSpace, b.size.height));
  contentLabel->setFrame(uikit::CGRectMake(half, 0, half - contentLabelRightSpace, b.size.height));
  arrowImageView->setFrame(uikit::CGRectMake(b.size.width - kRightSpace, 0, kArrowWidth, b.size.height));
}

void MeVCTVCell::registerIn(uikit::UITableView& table) {
  table.registerClass([](const std::string&) { return std::make_shared<MeVCTVCell>(); }, kIdentifier);
}
