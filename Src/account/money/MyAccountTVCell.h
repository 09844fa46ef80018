#pragma once
// MyAccountTVCell: one offer row of the balance screen and of the mileage
// exchange: the price on the left, the balance it gives on the right.
//
// Thread safety: main thread only.

#include <memory>

#include "platform/foundation/Value.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

class MyAccountTVCell : public uikit::UITableViewCell {
 public:
  static constexpr const char* kIdentifier = "MyAccountTVCellIdentifier";
  static constexpr double kRowHeight = 45;

  MyAccountTVCell();
  // "price" into moneyLabel, "money" into goldLabel, both unchanged.
  void configureWithDic(const foundation::Value& dic);
  void layoutSubviews() override;
  static void registerIn(uikit::UITableView& table);

  std::shared_ptr<uikit::UILabel> moneyLabel;
  std::shared_ptr<uikit::UILabel> goldLabel;
};
