/*
 * Shows the settings table and carries out what its rows offer: the message alert switch, clearing
 * the image cache, opening other screens and logging out. The table asks this class for sections,
 * rows and cells; section and row numbers decide both how a cell looks and what a tap does, so the
 * two must stay in step. Slow work on the cache runs on the global queue and returns to the main
 * queue for the views. The alert switch changes the user's state at once and turns it back if the
 * messaging session reports a failure.
 */
#include "Src/account/settings/SettingVC.h"

#include <cstdio>

#include "Src/account/navigation/RootStack.h"
#include "Src/account/navigation/ScreenTopBar.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/MessagingSession.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/UserManager.h"
#include "Src/core/WebSiteSettings.h"
#include "Src/core/goToVC.h"
#include "Src/media/UploadImageSettings.h"
#include "Src/ui/BlockAlertView.h"
#include "Src/ui/LocalFileManage.h"
#include "Src/ui/TableViewFun.h"
#include "Src/ui/WaitSign.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UIGraphics.h"

using foundation::Value;
using uikit::CGRectMake;

namespace {

constexpr double kSideMargin = 15;
constexpr double kFontSize = 15;
constexpr double kAccessoryWidth = 20;
constexpr double kSizeLabelWidth = 80;
// Between the cache size and the row's mark.
constexpr double kSizeToAccessoryGap = 6;
constexpr const char* kBlackListVC = "BlackListVC";
constexpr const char* kFeedbackViewController = "FeedbackViewController";

// The switch drawn as the phone draws it: a pill in the tint (on) or grey
// (off) with the white knob at its end.
class SettingSwitch : public uikit::UISwitch {
 public:
  void drawRect(const uikit::CGRect& rect) override {
    uikit::CGContext* context = uikit::UIGraphicsGetCurrentContext();
    if (!context) return;
    // Half the height as radius gives fully round ends. In a rect of 51 by 31 the knob is 31 - 4 =
    // 27 across; it starts at x = 51 - 27 - 2 = 22 when on and at x = 2 when off.
    const double radius = rect.size.height / 2;
    context->setFillColor(isOn() ? onTintColor() : uikit::UIColor::colorWithWhite(0.85, 1));
    context->fillRoundedRect(rect, radius);
    constexpr double kKnobInset = 2;
    const double knob = rect.size.height - 2 * kKnobInset;
    const double x = isOn() ? rect.size.width - knob - kKnobInset : kKnobInset;
    context->setFillColor(uikit::UIColor::whiteColor());
    context->fillRoundedRect(CGRectMake(x, kKnobInset, knob, knob), knob / 2);
  }
};

// SettingNormalCell: a title, a size label, an accessory mark and a switch,
// found by their tags.
class SettingNormalCell : public uikit::UITableViewCell {
 public:
  // Each cell carries all four views, whatever its row. SettingVC::configureNormalCell finds them
  // by tag and shows those the row needs, so a tag missing here would give it a null view.
  SettingNormalCell() : uikit::UITableViewCell(uikit::UITableViewCellStyle::Default, SettingVC::kNormalIdentifier) {
    auto title = std::make_shared<uikit::UILabel>();
    title->setTag(SettingVC::kTitleTag);
    title->setFont(uikit::UIFont::systemFontOfSize(kFontSize));
    title->setTextColor(uikit::UIColor::colorWithWhite(0.2, 1));
    auto size = std::make_shared<uikit::UILabel>();
    size->setTag(SettingVC::kSizeTag);
    size->setFont(uikit::UIFont::systemFontOfSize(kFontSize));
    size->setTextColor(uikit::UIColor::grayColor());
    size->setTextAlignment(uikit::NSTextAlignment::Right);
    auto accessory = std::make_shared<uikit::UILabel>();
    accessory->setTag(SettingVC::kAccessoryTag);
    accessory->setText(">");
    accessory->setTextColor(uikit::UIColor::colorWithWhite(0.7, 1));
    auto zqSwitch = std::make_shared<SettingSwitch>();
    zqSwitch->setTag(SettingVC::kSwitchTag);
    zqSwitch->setOnTintColor(uikit::UIColor::colorWithRed(1, 83.0 / 255, 83.0 / 255, 1));
    for (const uikit::UIViewPtr& v : std::vector<uikit::UIViewPtr>{title, size, accessory, zqSwitch}) {
      contentView()->addSubview(v);
    }
  }

  // Places the views from the right edge inwards. With a width of 320 the mark spans 285 to 305,
  // the size label 199 to 279 and the title 15 to 175. The switch ends at 305 as well and shares
  // that space with the mark, which works because no row shows both.
  void layoutSubviews() override {
    uikit::UITableViewCell::layoutSubviews();
    const uikit::CGRect b = contentView()->bounds();
    const double w = b.size.width;
    const double h = b.size.height;
    contentView()->viewWithTag(SettingVC::kTitleTag)->setFrame(CGRectMake(kSideMargin, 0, w / 2, h));
    contentView()->viewWithTag(SettingVC::kAccessoryTag)
        ->setFrame(CGRectMake(w - kSideMargin - kAccessoryWidth, 0, kAccessoryWidth, h));
    contentView()->viewWithTag(SettingVC::kSizeTag)
        ->setFrame(CGRectMake(w - kSideMargin - kAccessoryWidth - kSizeToAccessoryGap - kSizeLabelWidth, 0,
                              kSizeLabelWidth, h));
    const auto zqSwitch = contentView()->viewWithTag(SettingVC::kSwitchTag);
    const uikit::CGSize s = zqSwitch->sizeThatFits({});
    zqSwitch->setFrame(CGRectMake(w - kSideMargin - s.width, (h - s.height) / 2, s.width, s.height));
  }
};

// SettingLogoutSetCell: the log-out row.
class SettingLogoutSetCell : public uikit::UITableViewCell {
 public:
  // The content is the same each time, so the cell is complete once built and needs no configuring
  // when it is reused.
  SettingLogoutSetCell() : uikit::UITableViewCell(uikit::UITableViewCellStyle::Default, SettingVC::kLogoutIdentifier) {
    textLabel()->setText("退出登录");
    textLabel()->setTextAlignment(uikit::NSTextAlignment::Center);
    textLabel()->setTextColor(uikit::UIColor::colorWithRed(1, 83.0 / 255, 83.0 / 255, 1));
  }
};

}  // namespace

void SettingVC::registerInterfaceFile() {
  travel::destination::registerDestination(kInterfaceFile, [] { return std::make_shared<SettingVC>(); });
}

// Formats with one decimal and the suffix "M". snprintf never writes past the buffer and always
// ends the text with a null.
std::string SettingVC::cacheSizeText(std::int64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1fM", LocalFileManage::bytesTransformToM(static_cast<float>(bytes)));
  return text;
}

void SettingVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  navTopContentView = ScreenTopBar::draw(*this, "设置", whileAlive([this] { goBack(); })).navTopContentView;
  const uikit::CGRect bounds = view()->bounds();
  myTableView = std::make_shared<uikit::UITableView>(
      CGRectMake(0, kScreenContentTop, bounds.size.width, bounds.size.height - kScreenContentTop));
  myTableView->setBackgroundColor(uikit::UIColor::clearColor());
  myTableView->setRowHeight(kRowHeight);
  myTableView->registerClass([](const std::string&) { return std::make_shared<SettingNormalCell>(); },
                             kNormalIdentifier);
  myTableView->registerClass([](const std::string&) { return std::make_shared<SettingLogoutSetCell>(); },
                             kLogoutIdentifier);
  const auto table = std::static_pointer_cast<SettingVC>(shared_from_this());
  myTableView->setDataSource(table);
  myTableView->setDelegate(table);
  TableViewFun::setExtraCellLineHidden(*myTableView);
  // Beneath the top bar, which was drawn earlier.
  view()->insertSubview(myTableView, 0);
  // The row counts come from the two arrays, so they must be filled before the table reloads.
  handleTheData();
  myTableView->reloadData();
}

// The positions matter: configureNormalCell and tableViewDidSelectRowAtIndexPath address these
// rows by number. Moving or inserting a title means changing both of them too.
void SettingVC::handleTheData() {
  firstSectionArray = {"消息提示", "清理缓存", "黑名单"};
  secondSectionArray = {"帮助和反馈", "关于我们", "安全提示", "用户协议"};
}

void SettingVC::goBack() { goBackWithIsPop(true, true); }

long SettingVC::numberOfSectionsInTableView(uikit::UITableView&) {
  // The third section holds the log-out row and exists only for a logged-in user. The login is
  // looked up on each call, so a change shows once the table asks again.
  return UserManager::sharedInstance()->isLegalLogin() ? 3 : 2;
}

long SettingVC::tableViewNumberOfRowsInSection(uikit::UITableView&, long section) {
  if (section == 0) return static_cast<long>(firstSectionArray.size());
  if (section == 1) return static_cast<long>(secondSectionArray.size());
  return 1;
}

double SettingVC::tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) {
  return kRowHeight;
}
double SettingVC::tableViewHeightForHeaderInSection(uikit::UITableView&, long) { return kSectionHeaderHeight; }
double SettingVC::tableViewHeightForFooterInSection(uikit::UITableView&, long) { return kSectionFooterHeight; }

uikit::UITableViewCellPtr SettingVC::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                    const uikit::NSIndexPath& path) {
  // The log-out section has its own cell class without the tagged views, so it must not reach
  // configureNormalCell.
  if (path.section >= 2) return table.dequeueReusableCellWithIdentifierForIndexPath(kLogoutIdentifier, path);
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(kNormalIdentifier, path);
  configureNormalCell(*cell, path);
  return cell;
}

void SettingVC::configureNormalCell(uikit::UITableViewCell& cell, const uikit::NSIndexPath& path) {
  const auto content = cell.contentView();
  const auto zqSwitch = std::dynamic_pointer_cast<uikit::UISwitch>(content->viewWithTag(kSwitchTag));
  const auto accessory = content->viewWithTag(kAccessoryTag);
  const auto sizeLabel = std::dynamic_pointer_cast<uikit::UILabel>(content->viewWithTag(kSizeTag));
  const auto title = std::dynamic_pointer_cast<uikit::UILabel>(content->viewWithTag(kTitleTag));
  // A reused cell may come from another row, so everything optional is hidden first and each
  // branch shows only what it needs.
  zqSwitch->setHidden(true);
  accessory->setHidden(true);
  sizeLabel->setHidden(true);
  // Drops the handler left from an earlier use of the cell. Otherwise handlers would pile up, and
  // one flip would run changeZQDisturb several times.
  zqSwitch->removeTarget(nullptr, uikit::UIControlEventValueChanged);
  const auto row = static_cast<std::size_t>(path.row);
  if (path.section == 1) {
    // A row past the end of the array gets an empty title instead of an invalid read.
    title->setText(row < secondSectionArray.size() ? secondSectionArray[row] : std::string());
    accessory->setHidden(false);
    return;
  }
  title->setText(row < firstSectionArray.size() ? firstSectionArray[row] : std::string());
  if (path.row == 0) {
    zqSwitch->setHidden(false);
    const auto user = UserManager::sharedInstance()->loginUser();
    // The switch means "alerts on", the opposite of noDisturb: noDisturb true shows it off. With
    // no user it shows on.
    zqSwitch->setOn(!(user && user->noDisturb));
    zqSwitch->addTarget(nullptr, whileAlive([this](uikit::UIControl& control) {
                          if (auto* changed = dynamic_cast<uikit::UISwitch*>(&control)) changeZQDisturb(*changed);
                        }),
                        uikit::UIControlEventValueChanged);
  } else if (path.row == 1) {
    accessory->setHidden(false);
    getImageCacheSizeWithSizeLabel(sizeLabel);
  } else {
    accessory->setHidden(false);
  }
}

// Measures the disk cache off the main thread, then fills the label on the main queue, since views
// belong to that thread. The label stays hidden until the figure is there. Only a weak pointer
// travels along, so the work does not keep a discarded label alive.
void SettingVC::getImageCacheSizeWithSizeLabel(const std::shared_ptr<uikit::UILabel>& sizeLabel) {
  sizeLabel->setHidden(true);
  const std::weak_ptr<uikit::UILabel> weakLabel = sizeLabel;
  foundation::DispatchQueue::global()->async([weakLabel] {
    // clearImageCache passes the same two flags to the removal. Keep them equal, so that the
    // figure shown covers what the row clears.
    const std::string text = cacheSizeText(YYWebGetImage::getCacheCostIsNeedMemory(false, true));
    foundation::DispatchQueue::main()->async([weakLabel, text] {
      if (const auto label = weakLabel.lock()) {
        label->setText(text);
        label->setHidden(false);
      }
    });
  });
}

// Applies the change first and asks the session afterwards. Turning the switch off makes isOn()
// false and noDisturb true; if the request fails, report sets noDisturb back to false and the
// switch back to on.
void SettingVC::changeZQDisturb(uikit::UISwitch& zqSwitch) {
  // Stays disabled until report runs. A second flip in between would break the turning back, which
  // simply inverts the current values.
  zqSwitch.setEnabled(false);
  const auto user = UserManager::sharedInstance()->loginUser();
  if (user) user->noDisturb = !zqSwitch.isOn();
  // Held from here until report gives it back. Both ways out of this method go through report, and
  // a new one must do so too, or the wait sign would stay up.
  const auto wait = WaitSign::held();
  const std::weak_ptr<uikit::UISwitch> weakSwitch =
      std::static_pointer_cast<uikit::UISwitch>(zqSwitch.shared_from_this());
  const auto tellFailure = whileAlive([this] { travel::rootstack::toastOver(view(), kNoDisturbFailedMessage); });
  // Holds the user object itself, so success and failure both act on the user who made the change,
  // even if the login changes meanwhile. The switch is held weakly, and tellFailure runs only
  // while the screen lives; storing or turning back the user's state depends on neither.
  const auto report = [weakSwitch, tellFailure, user, wait](bool success) {
    wait->giveBack();
    const auto changed = weakSwitch.lock();
    if (changed) changed->setEnabled(true);
    if (success && user) {
      Value stored = Value::makeDictionary();
      // Stored as text: "1" for no disturbance, "0" for alerts on.
      stored.setObject(user->noDisturb ? "1" : "0", "noDisturb");
      UserManager::sharedInstance()->saveUserNormalPropertyToLocalWithDic(stored, false);
      return;
    }
    // Nobody logged in leaves nothing to turn back but the switch.
    if (user) user->noDisturb = !user->noDisturb;
    if (changed) changed->setOn(!changed->isOn(), true);
    tellFailure();
  };
  const auto session = SharedInstance<MessagingSession>::get();
  // Without a session or a user there is nothing to ask, so the change fails at once along the
  // same path as a refused request.
  if (!session || !user) return report(false);
  session->changeNoDisturbStateAndBlock(report);
}

void SettingVC::tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  // Row 0 does nothing on a tap, because its switch handles the change itself.
  if (path.section == 0) {
    if (path.row == 1) clearImageCache();
    if (path.row == 2) travel::rootstack::pushInterfaceFile(kBlackListVC);
    return;
  }
  if (path.section == 1) {
    const auto go = goToVC::sharedInstance();
    switch (path.row) {
      case 0:
        travel::rootstack::pushInterfaceFile(kFeedbackViewController);
        break;
      case 1:
        go->goToActivityViewWithURL(WebSiteSettings::fromEnvironment().productSiteURL, std::string("关于我们"));
        break;
      case 2:
        // The base and the path are joined as they stand, with no slash added, so one of the two
        // has to bring it.
        go->goToActivityViewWithURL(UploadImageSettings::defaults().storageBaseURL + kSafetyPath,
                                    std::string("安全提示"));
        break;
      case 3:
        go->goToActivityViewWithURL(UploadImageSettings::defaults().storageBaseURL + kAgreementPath,
                                    std::string("用户协议"));
        break;
      default:
        break;
    }
    return;
  }
  // Reached only from the log-out section, as both sections above return.
  confirmLogout();
}

// Asks first, then clears on the global queue and finishes on the main queue. The alert is put on
// the main queue too, so it opens after the handling of the tap has ended. The block holds the
// view weakly, so a waiting alert does not keep the screen alive.
void SettingVC::clearImageCache() {
  const auto reload = whileAlive([this] { myTableView->reloadData(); });
  foundation::DispatchQueue::main()->async([reload, over = std::weak_ptr<uikit::UIView>(view())] {
    BlockAlertView::show(over.lock(), kClearCacheTitle, "", kCancel, {kConfirm}, [reload](long index) {
      // Index 1 is kConfirm, the single button after kCancel; any other index leaves the cache
      // alone.
      if (index != 1) return;
      const auto wait = WaitSign::held();
      foundation::DispatchQueue::global()->async([reload, wait] {
        YYWebGetImage::removeCacheIsNeedMemory(false, true);
        foundation::DispatchQueue::main()->async([reload, wait] {
          wait->giveBack();
          // Reloading configures the cache row again, which measures the size anew. It is skipped
          // once the screen is gone, while the wait sign is still given back and the toast still
          // shown.
          reload();
          travel::rootstack::toast(kClearedMessage);
        });
      });
    });
  });
}

// Needs nothing from the screen but its view, held weakly, because the log-out itself is left to
// UserManager. As in clearImageCache, only index 1 confirms.
void SettingVC::confirmLogout() {
  foundation::DispatchQueue::main()->async([over = std::weak_ptr<uikit::UIView>(view())] {
    BlockAlertView::show(over.lock(), kLogoutTitle, "", kCancel, {kConfirm}, [](long index) {
      if (index == 1) UserManager::sharedInstance()->logout();
    });
  });
}
