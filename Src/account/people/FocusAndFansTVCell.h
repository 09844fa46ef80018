#pragma once
// FocusAndFansTVCell: the person row of the fans and follows lists, the
// black list, the user search and the viewers list: head picture, nickname
// and signature.
//
// Thread safety: main thread only.

#include <memory>

#include "Src/account/people/PersonHeadView.h"
#include "Src/core/data/OtherUserObj.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"

class FocusAndFansTVCell : public uikit::UITableViewCell {
 public:
  static constexpr const char* kIdentifier = "FocusAndFansTVCellIdentifier";
  static constexpr double kRowHeight = 80;
  static constexpr double kHeadSide = 50;

  FocusAndFansTVCell();
  // The flag is part of the row's interface but changes nothing in it.
  void configureWithUser(const std::shared_ptr<OtherUserObj>& user, bool isNeedShowWatchEntrance);
  void layoutSubviews() override;
  // Registers the row's class with a table under kIdentifier.
  static void registerIn(uikit::UITableView& table);

  std::shared_ptr<PersonHeadView> personHeaderView;
  std::shared_ptr<uikit::UILabel> nameLabel;
  std::shared_ptr<uikit::UILabel> infoLabel;
};
