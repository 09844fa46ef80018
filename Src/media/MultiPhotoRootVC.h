#pragma once
// MultiPhotoRootVC: the picker's album list: one 50-point row per loaded
// album with its cover and "name (count)"; choosing a row opens that
// album's grid; cancel closes the whole picker.
//
// Thread safety: main thread only.

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class MultiPhotoVCManager;

class MultiPhotoRootVC : public uikit::UIViewController,
                         public uikit::UITableViewDataSource,
                         public uikit::UITableViewDelegate {
 public:
  static constexpr double kRowHeight = 50;
  static constexpr long kNameTag = 200;
  static constexpr long kCoverTag = 302;
  static constexpr const char* kCellIdentifier = "Identifier";
  static constexpr const char* kTitle = "相册";
  static constexpr const char* kCancelTitle = "取消";

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void goBack();
  void reloadAlbums();

  long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override;
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override;
  double tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override { return kRowHeight; }
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override;

  std::shared_ptr<uikit::UITableView> myTableView;
  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UIButton> cancelBtn;
  std::weak_ptr<MultiPhotoVCManager> multiPhotoVCManager;
};
