#pragma once
// ShareView: the app's one way of sharing a payload (ShareInfoObj) to the
// social platforms. It either slides a panel up from the bottom of a screen
// with the five platform buttons (and an optional second row of the
// payload's extra buttons), or shares straight to a known target without
// showing anything. Both prepare the payload the same way (long title and
// content cut on whole characters, the link ended with "?" or "&") and share
// through the platform registry.
//
// The panel lives in its parent screen's view and holds that screen only
// weakly, so leaving the screen by any road frees it with the panel; the
// panel keeps its payload, and the completion handed to the registry keeps
// the panel alive until the platform answers.
//
// Thread safety: main thread only.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Src/core/data/ShareInfoObj.h"
#include "platform/uikit/UICollectionView.h"
#include "platform/uikit/UIViewController.h"

class ShareView : public uikit::UIView,
                  public uikit::UICollectionViewDataSource,
                  public uikit::UICollectionViewDelegateFlowLayout {
 public:
  using Entry = std::array<std::string, 2>;  // picture name, title
  using ShareCompletion = std::function<void(bool success)>;
  using OtherButtonClickBlock = std::function<void(const std::string& title)>;

  // Titles longer than this are cut to kCutLength.
  static constexpr std::size_t kMaxTextLength = 45;
  static constexpr std::size_t kCutLength = 44;
  static constexpr double kPanelHeight = 208;
  static constexpr double kPanelHeightWithExtras = 322;
  static constexpr double kAnimationDuration = 0.3;
  static constexpr double kMaskShownAlpha = 0.5;
  static constexpr const char* kCellIdentifier = "IdentifierCell";
  static constexpr long kCellImageTag = 100;
  static constexpr long kCellTitleTag = 101;
  static constexpr const char* kWeiboTitleFormat = "%@>>%@";

  static std::shared_ptr<ShareView> create();
  // The five platform entries, in display order.
  static const std::vector<Entry>& platformEntries();
  // The share index of a platform entry's title; -1 for any other title.
  static int shareIndexOfTitle(const std::string& title);

  // Shows the panel over `parentVC` (the root navigation controller's top
  // screen when null) and prepares the payload.
  void setUpWithParentVC(const uikit::UIViewControllerPtr& parentVC, const std::shared_ptr<ShareInfoObj>& shareObj,
                         ShareCompletion shareCompletion, OtherButtonClickBlock otherButtonClickBlock);
  // Prepares the payload and shares it straight away for indexes 0-4;
  // other indexes do nothing.
  void setUpShareToThirdPartyWithIndex(int index, const std::shared_ptr<ShareInfoObj>& shareObj,
                                       ShareCompletion shareCompletion);
  void hideView();
  void shareToThirdPartyWithIndex(int index, const std::string& title);
  // Cuts the long texts and ends the link; answers the prepared title.
  std::string handleTheShareInfoFirstAndReturnShareTitle();

  long collectionViewNumberOfItemsInSection(uikit::UICollectionView& view, long section) override;
  uikit::UICollectionViewCellPtr collectionViewCellForItemAtIndexPath(uikit::UICollectionView& view,
                                                                      const uikit::NSIndexPath& path) override;
  void collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView& view, const uikit::NSIndexPath& path) override;

  uikit::UIViewPtr maskView;
  uikit::UIViewPtr customView;
  std::shared_ptr<uikit::UICollectionView> collectionView;
  std::shared_ptr<uikit::UICollectionView> secondCollectionView;
  std::shared_ptr<uikit::UICollectionViewFlowLayout> flowlayout;
  ShareCompletion shareCompletion;
  OtherButtonClickBlock otherButtonClickBlock;
  std::shared_ptr<ShareInfoObj> shareObj;
  std::vector<Entry> dataArray;
  std::vector<Entry> secondArray;
  // The screen the panel shows over.
  std::weak_ptr<uikit::UIViewController> parentVC;

 private:
  ShareView();
  void buildPanel();
  void show();
  const std::vector<Entry>& entriesOf(const uikit::UICollectionView& view) const;
};
