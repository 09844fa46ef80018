/*
 * Shows the logged-in user's data in a table and starts the changes to it. Rows are filled from
 * UserManager's login user whenever the table reloads, so the screen keeps no copy of the values.
 * Text changes are handed to a pushed editor, and the reloads on reappearing and on the profile
 * notice bring the result back. A head picture runs through a chain instead: choose and crop,
 * scale, upload, save the address, redraw the header, with a failed upload leading to an alert
 * that can enter the chain again.
 */
#include "Src/account/me/UserInfoEditVC.h"

#include "Src/account/navigation/RootStack.h"
#include "Src/account/navigation/ScreenTopBar.h"
#include "Src/account/me/MeVCTVCell.h"
#include "Src/account/me/UserNickNameEditVC.h"
#include "Src/core/AppDelegate.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/UserManager.h"
#include "Src/media/CameraAndPhoto.h"
#include "Src/ui/BlockAlertView.h"
#include "Src/ui/TableViewFun.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITapGestureRecognizer.h"

using foundation::Value;
using uikit::CGRectMake;

namespace {

// Width of the grey ring that shows around the head picture.
constexpr double kHeadFrame = 3;

}  // namespace

void UserInfoEditVC::registerInterfaceFile() {
  travel::destination::registerDestination(kInterfaceFile, [] { return std::make_shared<UserInfoEditVC>(); });
}

void UserInfoEditVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Must come first: the lines below use the header views and the table it creates.
  buildViews();
  // The order is shared with the contents array in the cell method and with the row numbers tested
  // on selection; the row count is fixed at 3 in the header. A row added or moved has to change in
  // all of these places.
  sectionFirstArray = {"护照号", "昵称", "个性签名"};
  // Half the side turns the square into a circle: 70 + 2 * 3 = 76, so the radius is 38.
  personHeaderBgView->layer()->setCornerRadius(personHeaderBgView->bounds().size.width / 2);
  personHeader->setUpWithUserObj(UserManager::sharedInstance()->loginUser(), nullptr);
  // A save answered after its editor has gone (back before the answer) still
  // shows here.
  foundation::NotificationCenter::defaultCenter().addObserver(
      shared_from_this(), UserManager::kProfileChangeNotification,
      whileAlive([this](const foundation::Notification&) { myTableView->reloadData(); }));
}

void UserInfoEditVC::buildViews() {
  const uikit::CGRect bounds = view()->bounds();
  const double width = bounds.size.width;
  navTopContentView = ScreenTopBar::draw(*this, "编辑资料", whileAlive([this] { goBack(); })).navTopContentView;

  tableHeaderView = std::make_shared<uikit::UIView>(CGRectMake(0, 0, width, kHeaderHeight));
  tableHeaderView->setBackgroundColor(uikit::UIColor::whiteColor());
  // Centred like the picture but larger by the ring on each side. With a width of 320 the picture
  // starts at (125, 25) and this view at (122, 22). It is added to the header first, so it lies
  // beneath the picture.
  personHeaderBgView = std::make_shared<uikit::UIView>(CGRectMake(
      (width - kHeadSide) / 2 - kHeadFrame, (kHeaderHeight - kHeadSide) / 2 - kHeadFrame, kHeadSide + 2 * kHeadFrame,
      kHeadSide + 2 * kHeadFrame));
  personHeaderBgView->setBackgroundColor(uikit::UIColor::colorWithWhite(0.9, 1));
  personHeader = std::make_shared<PersonHeadView>(
      CGRectMake((width - kHeadSide) / 2, (kHeaderHeight - kHeadSide) / 2, kHeadSide, kHeadSide));
  tableHeaderView->addSubview(personHeaderBgView);
  tableHeaderView->addSubview(personHeader);
  tableHeaderView->addGestureRecognizer(std::make_shared<uikit::UITapGestureRecognizer>(
      whileAlive([this](uikit::UIGestureRecognizer&) { editTheHeadImage(); })));

  myTableView = std::make_shared<uikit::UITableView>(
      CGRectMake(0, kScreenContentTop, width, bounds.size.height - kScreenContentTop));
  myTableView->setTableHeaderView(tableHeaderView);
  myTableView->setBackgroundColor(uikit::UIColor::clearColor());
  TableViewFun::setExtraCellLineHidden(*myTableView);
  MeVCTVCell::registerIn(*myTableView);
  // shared_from_this() yields a base class pointer, which has neither table interface; the cast
  // back gives one that converts to both.
  const auto table = std::static_pointer_cast<UserInfoEditVC>(shared_from_this());
  myTableView->setDataSource(table);
  myTableView->setDelegate(table);
  // Index 0 puts the table behind the top bar drawn earlier.
  view()->insertSubview(myTableView, 0);
}

void UserInfoEditVC::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // Paired with the false call in viewDidDisappear, so the hold lasts only while this screen is
  // showing; the two must stay balanced.
  AppDelegate::holdRootSwipeBack(*this, true);
  // Runs at each appearance, so a name or signature changed in the editor shows on return.
  myTableView->reloadData();
}

void UserInfoEditVC::viewDidDisappear(bool animated) {
  BaseViewController::viewDidDisappear(animated);
  AppDelegate::holdRootSwipeBack(*this, false);
}

uikit::UITableViewCellPtr UserInfoEditVC::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                         const uikit::NSIndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(MeVCTVCell::kIdentifier, path);
  const auto row = std::dynamic_pointer_cast<MeVCTVCell>(cell);
  const auto user = UserManager::sharedInstance()->loginUser();
  const auto index = static_cast<std::size_t>(path.row);
  // Returns the cell unconfigured if it is of another class or the row has no title, which also
  // keeps the index within both arrays.
  if (!row || index >= sectionFirstArray.size()) return cell;
  // Same order as sectionFirstArray. Without a logged-in user the values are empty and the titles
  // still show.
  const std::string contents[] = {user ? user->uid : "", user ? user->username : "", user ? user->signature : ""};
  // Row 0 copies its value instead of opening an editor, so it alone has no arrow.
  row->configureWithName(sectionFirstArray[index], contents[index], index > 0);
  return cell;
}

double UserInfoEditVC::tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) {
  return kRowHeight;
}
double UserInfoEditVC::tableViewHeightForHeaderInSection(uikit::UITableView&, long) { return kSectionHeaderHeight; }

void UserInfoEditVC::tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  const auto user = UserManager::sharedInstance()->loginUser();
  if (!user) return;
  if (path.row == 0) {
    uikit::UIPasteboard::generalPasteboard().setString(user->uid);
    travel::rootstack::toastOver(view(), kCopiedMessage);
    return;
  }
  auto editor = std::make_shared<UserNickNameEditVC>();
  // Set before the push, because the editor's viewDidLoad reads the type to choose its field and
  // title.
  editor->setType(path.row == 1 ? UserNickNameEditVC::kNickNameType : UserNickNameEditVC::kSignatureType);
  travel::rootstack::push(editor);
}

void UserInfoEditVC::editTheHeadImage() {
  // A false answer stops here, before a picture is chosen.
  if (!UserManager::sharedInstance()->handleWhenIsNotLoginIn()) return;
  CameraAndPhoto::selectAndCropImageWithCropType(
      CameraAndPhoto::kCropCircle, whileAlive([this](const uikit::UIImagePtr& image) { uploadHeadImage(image); }));
}

void UserInfoEditVC::uploadHeadImage(const uikit::UIImagePtr& image) {
  // The upload's callback below can run after this screen has gone, so it never touches the screen
  // directly. Whatever needs the screen goes through these two whileAlive wrappers, while the save
  // itself needs only the captured owner.
  const auto failed = whileAlive([this, image] { offerHeadUploadAgain(image); });
  const auto saved = whileAlive([this](const Value&, bool) {
    personHeader->setUpWithUserObj(UserManager::sharedInstance()->loginUser(), nullptr);
  });
  // Kept in a member so that handleWhenGoBack can end the upload.
  uploadImageManager = UploadImageManager::initWithImage(
      CameraAndPhoto::imageByScalingToMaxSize(image, kHeadMaxWidth), true, true, true,
      // The new picture is stored also once the screen has gone.
      [failed, saved, owner = RequestOwner::outlivingScreen(screenRequests())](bool success,
                                                                               const std::string& address) {
        if (!success) return failed();
        UserManager::sharedInstance()->savePersonInfoWithDict(Value::Dictionary{{"head_pic", address}}, saved, owner);
      },
      uploadSettings);
}

void UserInfoEditVC::offerHeadUploadAgain(const uikit::UIImagePtr& image) {
  BlockAlertView::show(view(), kHeadUploadFailedTitle, kHeadUploadFailedMessage, kCancelTitle, {kRetryTitle},
                       whileAlive([this, image](long buttonIndex) {
                         // Goes through the whole upload again with the same picture, so another
                         // failure brings the alert back. With any other button the picture is
                         // dropped.
                         if (buttonIndex == kRetryButtonIndex) uploadHeadImage(image);
                       }));
}

void UserInfoEditVC::goBack() { handleWhenGoBack(); }

void UserInfoEditVC::handleWhenGoBack() {
  // The upload is not tied to the screen's life, so leaving alone would not stop it. The pointer
  // is null until a first picture is uploaded.
  if (uploadImageManager) uploadImageManager->endTheUpload();
  goBackWithIsPop(true, true);
}
