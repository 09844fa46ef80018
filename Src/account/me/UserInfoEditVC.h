#pragma once
// UserInfoEditVC: the logged-in user's profile editing: the head picture
// over three rows — passport number (tap copies it), nickname and signature
// (tap opens the one-field editor). Tapping the header takes a new head
// picture (camera or album, cropped to a circle), scales it to at most 400
// points wide, uploads it to the object store (with the wait view and
// retries) and saves its address as head_pic ("User"/"editUserInfo"). Going
// back ends a running upload: nothing of it is saved afterwards.
//
// Thread safety: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Src/account/people/PersonHeadView.h"
#include "Src/media/UploadImageManager.h"
#include "Src/ui/BaseViewController.h"
#include "platform/uikit/UITableView.h"

class UserInfoEditVC : public BaseViewController,
                       public uikit::UITableViewDataSource,
                       public uikit::UITableViewDelegate {
 public:
  static constexpr const char* kInterfaceFile = "UserInfoEditVC";
  static constexpr const char* kCopiedMessage = "护照号已成功复制到剪贴板";
  static constexpr double kRowHeight = 45;
  static constexpr double kSectionHeaderHeight = 10;
  static constexpr double kHeaderHeight = 120;
  static constexpr double kHeadSide = 70;
  static constexpr float kHeadMaxWidth = 400;
  // A head picture the upload gave up on (its retries spent): the user is
  // told, and the alert keeps the picture for another try.
  static constexpr const char* kHeadUploadFailedTitle = "头像上传失败";
  static constexpr const char* kHeadUploadFailedMessage = "头像没有保存,可以再试一次";
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kRetryTitle = "重试";
  static constexpr long kRetryButtonIndex = 1;

  static void registerInterfaceFile();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  // The header's tap: choose, crop, upload and save a new head picture.
  void editTheHeadImage();
  // Uploads a chosen picture and saves its address as the head picture;
  // when the upload gives up, the alert offers the same picture again.
  void uploadHeadImage(const uikit::UIImagePtr& image);
  void goBack();
  void handleWhenGoBack();
  void offerHeadUploadAgain(const uikit::UIImagePtr& image);

  long tableViewNumberOfRowsInSection(uikit::UITableView&, long) override { return 3; }
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                           const uikit::NSIndexPath& path) override;
  double tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override;
  double tableViewHeightForHeaderInSection(uikit::UITableView&, long) override;
  double tableViewHeightForFooterInSection(uikit::UITableView&, long) override { return 0; }
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) override;

  std::vector<std::string> sectionFirstArray;
  std::shared_ptr<UploadImageManager> uploadImageManager;
  // Where head pictures go (the app's upload settings).
  UploadImageSettings uploadSettings = UploadImageSettings::defaults();
  uikit::UIViewPtr tableHeaderView;
  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UITableView> myTableView;
  uikit::UIViewPtr personHeaderBgView;
  std::shared_ptr<PersonHeadView> personHeader;

 private:
  void buildViews();
};
