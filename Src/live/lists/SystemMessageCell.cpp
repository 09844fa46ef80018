/*
 * Draws a message row and computes its height in advance. The table asks heightForDic before or
 * apart from any cell, while layoutSubviews places the real views. Both use the same insets, text
 * width and font, so a change to the spacing in one must be made in the other or the text will not
 * fit its row.
 */
#include "Src/live/lists/SystemMessageCell.h"

#include <algorithm>

#include "Src/ui/YYWebGetImage.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace {

constexpr double kInset = 12;
constexpr double kTextPadding = 8;
constexpr double kTimeHeight = 18;
constexpr double kContentFontSize = 14;
constexpr double kTimeFontSize = 11;
constexpr double kBubbleBorderGrey = 200.0 / 255;
// Text is measured at its width with no height limit.
constexpr double kUnboundedHeight = 1e6;

// Picture with an inset on either side: 12 + 40 + 12 = 64.
double bubbleLeft() { return kInset + SystemMessageCell::kPictureSide + kInset; }
// At a width of 320 this leaves 320 - 64 - 12 - 16 = 228 for the text. Widths under 92 would go
// negative and are held at 0.
double textWidth(double width) { return std::max(0.0, width - bubbleLeft() - kInset - 2 * kTextPadding); }

// Serves both the cell and the measuring, so that both wrap the text in the same font without a
// line limit.
std::shared_ptr<uikit::UILabel> contentLabelOfWidth(double width) {
  auto label = std::make_shared<uikit::UILabel>(uikit::CGRectMake(0, 0, width, 0));
  label->setNumberOfLines(0);
  label->setFont(uikit::UIFont::systemFontOfSize(kContentFontSize));
  return label;
}

}  // namespace

SystemMessageCell::SystemMessageCell()
    : uikit::UITableViewCell(uikit::UITableViewCellStyle::Default, kIdentifier),
      systemImageView(std::make_shared<uikit::UIImageView>(uikit::CGRectMake(0, 0, kPictureSide, kPictureSide))),
      labelBgView(std::make_shared<uikit::UIView>()),
      contentLabel(contentLabelOfWidth(0)),
      timeLabel(std::make_shared<uikit::UILabel>()) {
  setBackgroundColor(uikit::UIColor::clearColor());
  systemImageView->setClipsToBounds(true);
  systemImageView->setBackgroundColor(uikit::UIColor::colorWithWhite(0.9, 1));
  // Half the side, 20 of 40, makes the square a circle; clipping to bounds cuts the picture to it.
  systemImageView->layer()->setCornerRadius(kPictureSide / 2);
  labelBgView->setBackgroundColor(uikit::UIColor::whiteColor());
  labelBgView->layer()->setCornerRadius(kBubbleCornerRadius);
  labelBgView->layer()->setBorderWidth(kBubbleBorderWidth);
  labelBgView->layer()->setBorderColor(
      uikit::UIColor::colorWithRed(kBubbleBorderGrey, kBubbleBorderGrey, kBubbleBorderGrey, 1));
  contentLabel->setTextColor(uikit::UIColor::colorWithWhite(0.2, 1));
  timeLabel->setFont(uikit::UIFont::systemFontOfSize(kTimeFontSize));
  timeLabel->setTextColor(uikit::UIColor::colorWithWhite(0.6, 1));
  contentView()->addSubview(systemImageView);
  contentView()->addSubview(labelBgView);
  // The text lies inside the bubble, so its frame is relative to the bubble and not to the row.
  labelBgView->addSubview(contentLabel);
  contentView()->addSubview(timeLabel);
}

void SystemMessageCell::configureWithDic(const foundation::Value& dic) {
  YYWebGetImage::setImageWithImageView(systemImageView, dic["pic"].stringValue(), nullptr, true);
  contentLabel->setText(dic["text"].stringValue());
  timeLabel->setText(dic["time"].stringValue());
  // The bubble's size depends on the text, so a reused cell has to be laid out again for its new
  // message.
  setNeedsLayout();
}

void SystemMessageCell::layoutSubviews() {
  uikit::UITableViewCell::layoutSubviews();
  const uikit::CGRect b = contentView()->bounds();
  systemImageView->setFrame(uikit::CGRectMake(kInset, kInset, kPictureSide, kPictureSide));
  const double width = textWidth(b.size.width);
  // Measured first, because the bubble's height and the position of the time below it follow from
  // it.
  const double textHeight = contentLabel->sizeThatFits({width, kUnboundedHeight}).height;
  labelBgView->setFrame(uikit::CGRectMake(bubbleLeft(), kInset, width + 2 * kTextPadding, textHeight + 2 * kTextPadding));
  contentLabel->setFrame(uikit::CGRectMake(kTextPadding, kTextPadding, width, textHeight));
  timeLabel->setFrame(
      uikit::CGRectMake(bubbleLeft(), labelBgView->frame().origin.y + labelBgView->frame().size.height + 4,
                        width + 2 * kTextPadding, kTimeHeight));
}

// Adds up what layoutSubviews stacks: 62 points of insets, padding, gap and time, plus the text.
// Text 40 high gives 102; text 17 high gives 79 and is raised to the minimum of 80.
double SystemMessageCell::heightForDic(const foundation::Value& dic, double width) {
  const double textW = textWidth(width);
  const auto label = contentLabelOfWidth(textW);
  label->setText(dic["text"].stringValue());
  const double textHeight = label->sizeThatFits({textW, kUnboundedHeight}).height;
  return std::max(kMinimumHeight, kInset + textHeight + 2 * kTextPadding + 4 + kTimeHeight + kInset);
}

// Gives the table a factory for new cells under the identifier used for dequeuing.
void SystemMessageCell::registerIn(uikit::UITableView& table) {
  table.registerClass([](const std::string&) { return std::make_shared<SystemMessageCell>(); }, kIdentifier);
}
