/*
 * Shows an offer as two labels of equal width, plain text on the left and bold, right-aligned text
 * on the right. The constructor sets what stays the same, configureWithDic changes the texts, and
 * layoutSubviews derives the frames from the content view's size. A table needs registerIn before
 * it dequeues by kIdentifier.
 */
#include "Src/account/money/MyAccountTVCell.h"

namespace {

constexpr double kSideMargin = 15;
constexpr double kFontSize = 15;

}  // namespace

MyAccountTVCell::MyAccountTVCell() : uikit::UITableViewCell(uikit::UITableViewCellStyle::Default, kIdentifier) {
  setBackgroundColor(uikit::UIColor::whiteColor());
  moneyLabel = std::make_shared<uikit::UILabel>();
  moneyLabel->setFont(uikit::UIFont::systemFontOfSize(kFontSize));
  moneyLabel->setTextColor(uikit::UIColor::colorWithWhite(0.2, 1));
  goldLabel = std::make_shared<uikit::UILabel>();
  goldLabel->setFont(uikit::UIFont::boldSystemFontOfSize(kFontSize));
  goldLabel->setTextColor(uikit::UIColor::colorWithRed(1, 83.0 / 255, 83.0 / 255, 1));
  goldLabel->setTextAlignment(uikit::NSTextAlignment::Right);
  contentView()->addSubview(moneyLabel);
  contentView()->addSubview(goldLabel);
}

// Both texts are set on each call, so a reused cell keeps nothing of its former row.
void MyAccountTVCell::configureWithDic(const foundation::Value& dic) {
  moneyLabel->setText(dic["price"].stringValue());
  goldLabel->setText(dic["money"].stringValue());
}

void MyAccountTVCell::layoutSubviews() {
  uikit::UITableViewCell::layoutSubviews();
  const uikit::CGRect bounds = contentView()->bounds();
  // Half the width less one margin. At a width of 320 this is 145: the left label spans 15 to 160
  // and the right one 160 to 305.
  const double half = bounds.size.width / 2 - kSideMargin;
  moneyLabel->setFrame(uikit::CGRectMake(kSideMargin, 0, half, bounds.size.height));
  goldLabel->setFrame(uikit::CGRectMake(bounds.size.width / 2, 0, half, bounds.size.height));
}

void MyAccountTVCell::registerIn(uikit::UITableView& table) {
  table.registerClass([](const std::string&) { return std::make_shared<MyAccountTVCell>(); }, kIdentifier);
}
