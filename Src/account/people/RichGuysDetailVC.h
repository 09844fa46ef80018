#pragma once
// RichGuysDetailVC: the users who gave a host the most mileage, in the
// server's order, twenty at a time from "Live" / "incomeList". The first
// three stand on a podium in the table's header; the rest are rows
// numbered from 4. Tapping a contributor opens the user card.
//
// Thread safety: main thread only.

#include <memory>
#include <vector>

#include "Src/account/people/PeopleListScreen.h"
#include "Src/account/people/PersonHeadView.h"
#include "Src/core/DestinationScreens.h"

// RichGuysDetailTVCell: one contributor from the fourth on.
class RichGuysDetailTVCell : public uikit::UITableViewCell {
 public:
  static constexpr const char* kIdentifier = "RichGuysDetailTVCellIdentifier";
  static constexpr double kRowHeight = 65;
  // Rows up to this index show their place as "NO.<place>", later ones as
  // the bare number (places from 100).
  static constexpr long kLastPrefixedRowIndex = 95;
  // The first row is the fourth place.
  static constexpr long kFirstRowPlace = 4;

  RichGuysDetailTVCell();
  void configureWithObj(const std::shared_ptr<OtherUserObj>& user, long index);
  void layoutSubviews() override;

  std::shared_ptr<uikit::UILabel> indexLabel;
  uikit::UIViewPtr personBgView;
  std::shared_ptr<PersonHeadView> personHeaderView;
  std::shared_ptr<uikit::UILabel> nameLabel;
  std::shared_ptr<uikit::UILabel> kmLabel;
};

class RichGuysDetailVC : public PeopleListScreen, public RichGuysDetailScreen {
 public:
  static constexpr std::int32_t kPageLimit = 20;
  static constexpr std::size_t kPodiumPlaces = 3;
  // The header's height with 0, 1, 2 and 3 podium places filled.
  static constexpr double kHeaderHeights[kPodiumPlaces + 1] = {0, 135, 237, 349};

  RichGuysDetailVC();
  void viewDidLoad() override;
  void setUpHeaderView();
  void reloadHeaderView();
  void configureTheFirst(const std::shared_ptr<OtherUserObj>& user);
  void configureTheSecond(const std::shared_ptr<OtherUserObj>& user);
  void configureTheThird(const std::shared_ptr<OtherUserObj>& user);

  long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override;
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                           const uikit::NSIndexPath& path) override;
  double tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override;
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) override;

  // One podium place: the circle behind the picture, the picture, the
  // name, the contribution and the line under the place.
  struct Place {
    uikit::UIViewPtr bgView;
    std::shared_ptr<PersonHeadView> headView;
    std::shared_ptr<uikit::UILabel> nameLabel;
    std::shared_ptr<uikit::UILabel> kmLabel;
    uikit::UIViewPtr line;
  };
  uikit::UIViewPtr headerView;
  Place places[kPodiumPlaces];
  std::vector<std::shared_ptr<OtherUserObj>> headerDataArray;
  std::vector<std::shared_ptr<OtherUserObj>> dataArray;

 protected:
  bool isListEmpty() const override { return headerDataArray.empty(); }
  void handleDataWithRequest(const foundation::Value& reply) override;
  void appendPage(const foundation::Value& reply) override;

 private:
  void configurePlace(std::size_t index, const std::shared_ptr<OtherUserObj>& user);
};

// The contribution as the podium and the rows show it: "贡献  <km>  里程"
// with the figure highlighted; empty without a figure.
void showContribution(uikit::UILabel& label, const std::string& contributionKM);
