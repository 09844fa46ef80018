#pragma once
// MeVCTVCell: the menu row of the own profile page and of profile editing:
// a title on the left, a value on the right and an optional arrow. With the
// arrow the value keeps kRightSpaceWithArrow from the right edge, without
// it kRightSpace.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

class MeVCTVCell : public uikit::UITableViewCell {
 public:
  static constexpr const char* kIdentifier = "MeVCTVCellIdentifier";
  static constexpr double kRowHeight = 45;
  static constexpr double kRightSpaceWithArrow = 33;
  static constexpr double kRightSpace = 18;

  MeVCTVCell();
  void configureWithName(const std::string& name, const std::string& content, bool isNeedShowArrorImageView);
  void layoutSubviews() override;
  static void registerIn(uikit::UITableView& table);

  std::shared_ptr<uikit::UILabel> nameLabel;
  std::shared_ptr<uikit::UILabel> contentLabel;
  std::shared_ptr<uikit::UILabel> arrowImageView;
  double contentLabelRightSpace = kRightSpaceWithArrow;
};
