#pragma once
// LiveEntranceCardCell: the card of one live or replay in the live grids
// (hot, newest and followed lives): the cover picture, the badge with the
// kind and the country ("直播@" or "回放@" and the country's name), the host's
// head picture in a thin ring and the title. The card takes no tap of its
// own: a tap selects its grid item.
//
// Thread safety: main thread only.

#include <memory>
#include <string>

#include "Src/account/people/PersonHeadView.h"
#include "Src/core/data/LiveObj.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UICollectionViewLayout.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

class LiveEntranceCardCell : public uikit::UICollectionViewCell {
 public:
  static constexpr const char* kIdentifier = "LiveEntranceCardCellIdentifer";
  static constexpr const char* kLivePrefix = "直播@";
  static constexpr const char* kReplayPrefix = "回放@";
  // Two cards a row with 10-point gaps: width (screen − kRowGaps) / 2,
  // height the width plus kTextStripHeight.
  static constexpr double kRowGaps = 30;
  static constexpr double kTextStripHeight = 35;
  static constexpr double kGap = 10;
  static constexpr double kBottomInset = 5;

  explicit LiveEntranceCardCell(const uikit::CGRect& frame = {});

  // An empty card for a null live.
  void configureWithPlayVideoObj(const std::shared_ptr<LiveObj>& obj);
  void layoutSubviews() override;

  // The badge text of a live: a replay is one whose playbackURL begins with "http".
  static std::string badgeText(const LiveObj& obj);
  // Registers the card under kIdentifier and sizes the grid's items for a
  // screen of `screenWidth`.
  static void setUpGrid(uikit::UICollectionView& grid, uikit::UICollectionViewFlowLayout& layout,
                        double screenWidth);
  // The grid's section insets below a header of `top` points.
  static uikit::UIEdgeInsets sectionInsetBelow(double top);

  std::shared_ptr<uikit::UIView> bgView;
  std::shared_ptr<uikit::UIImageView> coverImageView;
  std::shared_ptr<uikit::UILabel> titleLabel;
  std::shared_ptr<PersonHeadView> personHeadView;
  std::shared_ptr<uikit::UIView> personHeaderBgView;
  std::shared_ptr<uikit::UIView> countryBgView;
  std::shared_ptr<uikit::UILabel> countryLabel;
};
