#pragma once
// SystemMessageCell: one system message: the round picture ("pic", faded in),
// the text ("text") in a framed bubble and the time ("time", as sent). The
// row grows with its text (heightForDic).
//
// Thread safety: main thread only.

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

class SystemMessageCell : public uikit::UITableViewCell {
 public:
  static constexpr const char* kIdentifier = "SystemMsgIdentifier";
  static constexpr double kPictureSide = 40;
  static constexpr double kBubbleCornerRadius = 5;
  static constexpr double kBubbleBorderWidth = 0.5;
  static constexpr double kMinimumHeight = 80;

  SystemMessageCell();
  void configureWithDic(const foundation::Value& dic);
  void layoutSubviews() override;

  // The height of the row showing `dic` in a table `width` wide.
  static double heightForDic(const foundation::Value& dic, double width);
  static void registerIn(uikit::UITableView& table);

  std::shared_ptr<uikit::UIImageView> systemImageView;
  std::shared_ptr<uikit::UIView> labelBgView;
  std::shared_ptr<uikit::UILabel> contentLabel;
  std::shared_ptr<uikit::UILabel> timeLabel;
};
