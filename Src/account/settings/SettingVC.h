#pragma once
// SettingVC: the settings table. Section 0: the message-notification switch
// (on while the user's noDisturb is off), the picture cache with its disk
// size, the black list; section 1: help and feedback, about us, the safety
// notice, the user agreement; section 2, only while someone is logged in:
// log-out. The switch's change goes to the messaging service first and is
// stored in the account table only once the service took it; a failure
// (also with nobody logged in) turns the switch back. Clearing the cache
// empties the disk part of the picture cache; log-out, after a
// confirmation, goes through the login session.
//
// Thread safety: main thread only; the cache is measured and cleared on the
// global queue, and every view change comes back to the main queue.

#include <memory>
#include <string>
#include <vector>

#include "Src/ui/BaseViewController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"

class SettingVC : public BaseViewController, public uikit::UITableViewDataSource, public uikit::UITableViewDelegate {
 public:
  static constexpr const char* kInterfaceFile = "SettingVC";
  static constexpr const char* kNormalIdentifier = "SettingNormalIdentifier";
  static constexpr const char* kLogoutIdentifier = "LogoutIdentifier";
  static constexpr long kTitleTag = 101;
  static constexpr long kSizeTag = 102;
  static constexpr long kAccessoryTag = 201;
  static constexpr long kSwitchTag = 301;
  static constexpr double kRowHeight = 46;
  static constexpr double kSectionHeaderHeight = 10;
  static constexpr double kSectionFooterHeight = 0.01;
  static constexpr const char* kClearCacheTitle = "(′▽`)╯需要清理图片缓存吗？";
  static constexpr const char* kClearedMessage = "╰(*´︶`*)╯成功";
  static constexpr const char* kLogoutTitle = "是否退出账户";
  static constexpr const char* kNoDisturbFailedMessage = "设置失败，请检查是否登陆和网络状态";
  static constexpr const char* kCancel = "取消";
  static constexpr const char* kConfirm = "确定";
  // Where the link rows lead: the product's web site (WebSiteSettings) and
  // these pages on the bucket host of the stored pictures at the cloud
  // object store (UploadImageSettings), deployment settings both.
  static constexpr const char* kSafetyPath = "/common/save1.html";
  static constexpr const char* kAgreementPath = "/common/user_agreement1.html";

  static void registerInterfaceFile();

  void viewDidLoad() override;
  void handleTheData();
  void changeZQDisturb(uikit::UISwitch& zqSwitch);
  void getImageCacheSizeWithSizeLabel(const std::shared_ptr<uikit::UILabel>& sizeLabel);
  void goBack();
  // "%.1fM" of a byte count.
  static std::string cacheSizeText(std::int64_t bytes);

  long numberOfSectionsInTableView(uikit::UITableView&) override;
  long tableViewNumberOfRowsInSection(uikit::UITableView&, long section) override;
  uikit::UITableViewCellPtr tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                           const uikit::NSIndexPath& path) override;
  double tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) override;
  double tableViewHeightForHeaderInSection(uikit::UITableView&, long) override;
  double tableViewHeightForFooterInSection(uikit::UITableView&, long) override;
  void tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) override;

  uikit::UIViewPtr navTopContentView;
  std::shared_ptr<uikit::UITableView> myTableView;
  std::vector<std::string> firstSectionArray;
  std::vector<std::string> secondSectionArray;

 private:
  void clearImageCache();
  void confirmLogout();
  void configureNormalCell(uikit::UITableViewCell& cell, const uikit::NSIndexPath& path);
};
