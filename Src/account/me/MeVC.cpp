/*
 * Builds the page as a table whose header is laid out by hand and whose menu rows come from three
 * title lists. Apart from the balance pushed by a notification, what is shown is read from the
 * stored login user: refreshTheView copies it into the header and reloads the rows, and a server
 * reply first updates that user, then runs refreshTheView again. A changed head picture passes
 * from showBackground to glassBlurHandle, over the blur queue and back to the main queue.
 * viewDidLoad has to run first, since it makes the views, the queue and the titles used elsewhere.
 */
#include "Src/account/me/MeVC.h"

#include "Src/account/navigation/RootStack.h"
#include "Src/account/me/MeVCTVCell.h"
#include "Src/account/money/KMToMoneyVC.h"
#include "Src/account/people/HasLiveCountryVC.h"
#include "Src/account/people/PeopleScreens.h"
#include "Src/account/social/ShareView.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/MHandle.h"
#include "Src/core/UserManager.h"
#include "Src/core/goToVC.h"
#include "Src/media/CameraAndPhoto.h"
#include "Src/media/PicViewController.h"
#include "Src/ui/ImageFun.h"
#include "Src/ui/SysFun.h"
#include "Src/ui/TableViewFun.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/uikit/FieldIsolate.h"

using foundation::Value;
using uikit::CGRectMake;

namespace {

constexpr double kHeadSide = 80;
constexpr double kHeadFrame = 4;
constexpr double kHeadTop = 30;
constexpr double kBottomBarHeight = 70;
constexpr double kSideMargin = 15;
constexpr double kBarButtonWidth = 50;
constexpr const char* kUserInfoEditVC = "UserInfoEditVC";
constexpr const char* kBindWeChatVC = "BindWeChatVC";
constexpr const char* kSettingVC = "SettingVC";

std::shared_ptr<uikit::UILabel> makeLabel(double size, const uikit::UIColorPtr& color, bool bold = false) {
  auto label = std::make_shared<uikit::UILabel>();
  label->setFont(bold ? uikit::UIFont::boldSystemFontOfSize(size) : uikit::UIFont::systemFontOfSize(size));
  label->setTextColor(color);
  label->setTextAlignment(uikit::NSTextAlignment::Center);
  return label;
}

// The target is null because the closure carries all it needs. The button keeps that closure, and
// the screen keeps the button, so callers wrap their actions in whileAlive rather than capture a
// strong pointer to the screen.
std::shared_ptr<uikit::UIButton> makeButton(const uikit::CGRect& frame, const std::string& title,
                                            std::function<void()> action) {
  auto button = std::make_shared<uikit::UIButton>(frame);
  button->setTitle(title, uikit::UIControlStateNormal);
  button->setTitleColor(uikit::UIColor::whiteColor(), uikit::UIControlStateNormal);
  button->addTarget(nullptr, [action = std::move(action)](uikit::UIControl&) { action(); },
                    uikit::UIControlEventTouchUpInside);
  return button;
}

// Unlike withUnit below, this has no blank case: a count of 0 shows as "0个".
std::string countText(std::int32_t count) { return std::to_string(count) + "个"; }

// A server text with its unit; a missing value shows nothing rather than the
// unit alone.
std::string withUnit(const std::string& value, const char* unit) { return value.empty() ? value : value + unit; }

}  // namespace

// Registers a factory, not a screen: each call of it makes a new MeVC held by a shared_ptr, which
// shared_from_this in viewDidLoad and refreshTheView depends on.
void MeVC::registerInterfaceFile() {
  travel::destination::registerDestination(kInterfaceFile, [] { return std::make_shared<MeVC>(); });
}

// The notification center outlives the screen and keeps a block observer until its token is
// removed, so both tokens taken in viewDidLoad are given back here.
MeVC::~MeVC() {
  foundation::NotificationCenter::defaultCenter().removeObserver(moneyObserver_);
  foundation::NotificationCenter::defaultCenter().removeObserver(followObserver_);
}

void MeVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Both observers reach moneyLabel and myTableView through this when a notification arrives, not
  // when they are registered, so they can be added before buildHeader makes the label.
  moneyObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      UserManager::kMoneyChangeNotification, nullptr, nullptr,
      whileAlive([this](const foundation::Notification& notification) {
        moneyLabel->setText(notification.object.stringValue());
      }));
  // The counts are rows of the menu.
  followObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      UserManager::kFollowChangeNotification, nullptr, nullptr,
      whileAlive([this](const foundation::Notification&) { myTableView->reloadData(); }));
  // Being serial, the queue finishes blurs in the order they were asked for, so the latest
  // background is also the last one handed back.
  blurQueue_ = foundation::DispatchQueue::createSerial("me.header.blur");
  const uikit::CGRect bounds = view()->bounds();
  myTableView = std::make_shared<uikit::UITableView>(bounds);
  buildHeader();
  // Remembers the height at rest before any scrolling. scrollViewDidScroll overwrites
  // glassBgViewHeight and works out each stretched height from this value, so the stretch does not
  // add up from one event to the next.
  bgImageViewDefaultHeight = glassBgViewHeight;
  // The backing is 80 + 2 × 4 = 88 points square, so a radius of 44 turns it into a circle around
  // the head picture.
  personHeaderBgView->layer()->setCornerRadius(personHeaderBgView->bounds().size.width / 2);
  headerBottomMiddleViewWidth = kDividerWidth;
  // The divider is inset 15 points at both ends of the bottom bar: it starts at 270 - 70 + 15 =
  // 215 and is 70 - 30 = 40 high. On a width of 375 its left edge is (375 - 0.5) / 2 = 187.25.
  headerDivider_->setFrame(CGRectMake((bounds.size.width - headerBottomMiddleViewWidth) / 2,
                                      kHeaderHeight - kBottomBarHeight + 15, headerBottomMiddleViewWidth,
                                      kBottomBarHeight - 30));

  myTableView->setTableHeaderView(tableHeaderView);
  myTableView->setBackgroundColor(uikit::UIColor::clearColor());
  TableViewFun::setExtraCellLineHidden(*myTableView);
  MeVCTVCell::registerIn(*myTableView);
  // Needs a shared_ptr to own the screen already, so viewDidLoad cannot be run from a constructor.
  const auto table = std::static_pointer_cast<MeVC>(shared_from_this());
  myTableView->setDataSource(table);
  myTableView->setDelegate(table);
  view()->addSubview(myTableView);

  // The position of a title is its meaning: the cell method picks the row's value, and the
  // selection method its destination, by section and row number. Adding, removing or moving a
  // title means changing both of those methods as well.
  sectionFirstArray = {"漫拓的国家", "收益里程贡献榜", "收到的赞", "直播时长"};
  sectionSecondArray = {"我的关注", "我的粉丝"};
  secitonThirdArray = {"应用评分", "设置"};
}

// Subviews are added from back to front: picture, blurred copy, head, texts, buttons. Needs the
// view's bounds and must run before viewDidLoad styles the head backing and hands the header to
// the table.
void MeVC::buildHeader() {
  const double width = view()->bounds().size.width;
  tableHeaderView = std::make_shared<uikit::UIView>(CGRectMake(0, 0, width, kHeaderHeight));
  tableHeaderView->setBackgroundColor(uikit::UIColor::whiteColor());
  // Pulling the list down moves the background to a negative top, above the header's own bounds;
  // clipping here would cut that part off.
  tableHeaderView->setClipsToBounds(false);

  bgImageView = std::make_shared<uikit::UIImageView>();
  bgImageView->setContentMode(uikit::UIViewContentMode::ScaleAspectFill);
  // Aspect fill lets the picture overflow its frame, so it is clipped here, or it would run into
  // the bottom bar.
  bgImageView->setClipsToBounds(true);
  bgImageView->setBackgroundColor(uikit::UIColor::colorWithWhite(0.25, 1));
  glassView = std::make_shared<uikit::UIView>();
  glassView->setClipsToBounds(true);
  tableHeaderView->addSubview(bgImageView);
  tableHeaderView->addSubview(glassView);
  layoutGlass();

  personHeaderBgView = std::make_shared<uikit::UIView>(
      CGRectMake((width - kHeadSide) / 2 - kHeadFrame, kHeadTop - kHeadFrame, kHeadSide + 2 * kHeadFrame,
                 kHeadSide + 2 * kHeadFrame));
  personHeaderBgView->setBackgroundColor(uikit::UIColor::colorWithWhite(1, 0.6));
  personView = std::make_shared<PersonHeadView>(CGRectMake((width - kHeadSide) / 2, kHeadTop, kHeadSide, kHeadSide));
  tableHeaderView->addSubview(personHeaderBgView);
  tableHeaderView->addSubview(personView);

  // The three lines stack under the head backing, which ends at 26 + 88 = 114: name 118 to 140,
  // passport number 142 to 160, signature 162 to 180.
  nameLabel = makeLabel(17, uikit::UIColor::whiteColor(), true);
  nameLabel->setFrame(CGRectMake(kSideMargin, 118, width - 2 * kSideMargin, 22));
  uidLabel = makeLabel(12, uikit::UIColor::colorWithWhite(0.9, 1));
  uidLabel->setFrame(CGRectMake(kSideMargin, 142, width - 2 * kSideMargin, 18));
  declarationLabel = makeLabel(12, uikit::UIColor::colorWithWhite(0.9, 1));
  declarationLabel->setFrame(CGRectMake(kSideMargin, 162, width - 2 * kSideMargin, 18));
  for (const auto& label : {nameLabel, uidLabel, declarationLabel}) tableHeaderView->addSubview(label);

  shareBtn = makeButton(CGRectMake(0, 0, kBarButtonWidth, 40), "分享", whileAlive([this] { goToShare(); }));
  editBtn = makeButton(CGRectMake(width - kBarButtonWidth, 0, kBarButtonWidth, 40), "编辑",
                       whileAlive([this] { goToEditInfo(); }));
  tableHeaderView->addSubview(shareBtn);
  tableHeaderView->addSubview(editBtn);

  // The bar starts at 270 - 70 = 200, which equals kGlassDefaultHeight, so the background at rest
  // ends exactly where the bar begins. Change these constants together.
  const double barTop = kHeaderHeight - kBottomBarHeight;
  const auto captionColor = uikit::UIColor::grayColor();
  const auto valueColor = uikit::UIColor::colorWithRed(1, 83.0 / 255, 83.0 / 255, 1);
  // The title stays empty because the value and its caption are labels laid over the button, with
  // frames relative to it: value 12 to 38, caption 40 to 58, within a height of 70.
  receivedKMBtn = makeButton(CGRectMake(0, barTop, width / 2, kBottomBarHeight), "",
                             whileAlive([this] { goToReceivedKMDetail(); }));
  moneyBtn =
      makeButton(CGRectMake(width / 2, barTop, width / 2, kBottomBarHeight), "", whileAlive([this] { goToMoney(); }));
  auto kmCaption = makeLabel(12, captionColor);
  kmCaption->setText("收到的里程");
  kmCaption->setFrame(CGRectMake(0, 40, width / 2, 18));
  receivedKMLabel = makeLabel(18, valueColor, true);
  receivedKMLabel->setFrame(CGRectMake(0, 12, width / 2, 26));
  auto moneyCaption = makeLabel(12, captionColor);
  moneyCaption->setText("余额");
  moneyCaption->setFrame(CGRectMake(0, 40, width / 2, 18));
  moneyLabel = makeLabel(18, valueColor, true);
  moneyLabel->setFrame(CGRectMake(0, 12, width / 2, 26));
  receivedKMBtn->addSubview(receivedKMLabel);
  receivedKMBtn->addSubview(kmCaption);
  moneyBtn->addSubview(moneyLabel);
  moneyBtn->addSubview(moneyCaption);
  tableHeaderView->addSubview(receivedKMBtn);
  tableHeaderView->addSubview(moneyBtn);
  headerDivider_ = std::make_shared<uikit::UIView>();
  headerDivider_->setBackgroundColor(uikit::UIColor::colorWithWhite(0.85, 1));
  tableHeaderView->addSubview(headerDivider_);
}

// Gives picture and blurred copy the same frame, so the blur lies exactly over its source. The top
// and height come from the fields scrollViewDidScroll writes.
void MeVC::layoutGlass() {
  const double width = view()->bounds().size.width;
  const uikit::CGRect frame = CGRectMake(0, glassBgViewTopSpace, width, glassBgViewHeight);
  bgImageView->setFrame(frame);
  glassView->setFrame(frame);
}

void MeVC::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // The home frames its tab above the tab bar after the list was made with
  // the whole screen: the list follows, so its last row can come into view.
  myTableView->setFrame(view()->bounds());
  refreshTheView();
  getUserDataFromServer();
}

void MeVC::getUserDataFromServer() {
  const auto user = UserManager::sharedInstance()->loginUser();
  if (!user) return;
  const auto refresh = whileAlive([this] { refreshTheView(); });
  AuthorizeURL::sharedInstance().startWithM(
      "User", "hommePage", Value::Dictionary{{"uid", user->uid}}, false, false, false, false,
      [refresh](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
        // A failed or malformed reply leaves the stored user and the page as they were. The login
        // is looked up again because the user may have logged out while the request was running.
        if (!success || !reply["info"].isDictionary()) return;
        const auto session = UserManager::sharedInstance();
        if (!session->loginUser()) return;
        session->convertDicToLoginUserObj(reply["info"]);
        session->saveUserNormalPropertyToLocalWithDic(reply["info"], false);
        refresh();
      },
      screenRequests());
}

void MeVC::refreshTheView() {
  const auto user = UserManager::sharedInstance()->loginUser();
  if (!user) return;
  // The tab outlives a log-out: another traveller's page starts at its top,
  // with the whole header in view and none of the last one's background.
  if (user->uid != shownUid_) {
    shownUid_ = user->uid;
    // The top of the content lies at minus the top inset: with an inset of 20 the offset is -20,
    // with none it is 0.
    myTableView->setContentOffset({0, -myTableView->contentInset().top});
    // Forgetting the drawn address makes the check below treat the background as not shown, so it
    // is loaded again even if both travellers have the same head picture.
    backImagePic.clear();
    bgImageView->setImage(nullptr);
    glassView->layer()->setContents(nullptr);
  }
  nameLabel->setText(user->username);
  uidLabel->setText("护照号：" + uikit::isolatedField(user->uid));
  declarationLabel->setText(user->signature);
  const std::string bigHead = user->head_pic_big;
  // The closure keeps the address as it was at this redraw, and each redraw replaces it. An
  // address shorter than 6 characters opens no viewer.
  personView->setUpWithUserObj(user, whileAlive([this, bigHead] {
    if (bigHead.size() < kShortestBigHeadURL) return;
    PicViewerFun::watchPictureWithTitle("", {bigHead}, 0, false, Value(), {}, true, shared_from_this());
  }));
  const bool shown = backImagePic == user->head_pic && !backImagePic.empty();
  // An empty optional differs from every string, so with no download under way this test passes. A
  // download that failed left backImagePic unchanged, so the next refresh tries again.
  if (!shown && loadingBackImagePic_ != user->head_pic) showBackground(user->head_pic);
  receivedKMLabel->setText(user->income);
  moneyLabel->setText(user->money);
  myTableView->reloadData();
}

void MeVC::showBackground(const std::string& headPic) {
  // Marked before the request starts, so that a callback arriving at once finds its own mark to
  // clear.
  loadingBackImagePic_ = headPic;
  YYWebGetImage::downloadImageWithURL(
      headPic, whileAlive([this, headPic](const uikit::UIImagePtr& image, bool success, services::WebImageFromType,
                                          const std::string&) {
        // Clears the mark only if it is still this download's. If the head picture changed from A
        // to B meanwhile, the end of A must leave B marked, or the next refresh would start B a
        // second time.
        if (loadingBackImagePic_ == headPic) loadingBackImagePic_.reset();
        // A picture that arrives for a traveller no longer shown is not drawn.
        const auto user = UserManager::sharedInstance()->loginUser();
        if (!success || !user || user->head_pic != headPic) return;
        // The picture has to be in the view before glassBlurHandle runs, because that method takes
        // its snapshot from the view.
        bgImageView->setImage(image);
        backImagePic = headPic;
        glassBlurHandle();
      }));
}

void MeVC::glassBlurHandle() {
  // The view tree is drawn on the main thread; only the blur goes to the
  // screen's queue.
  const uikit::UIImagePtr snapshot = CameraAndPhoto::screenShotWithView(*bgImageView, false);
  const auto show = whileAlive([this](const uikit::UIImagePtr& blurred) { glassView->layer()->setContents(blurred); });
  // The job holds only the snapshot and the wrapped closure, so it does not read the screen's
  // members off the main thread.
  blurQueue_->async([show, snapshot] {
    const uikit::UIImagePtr blurred = ImageFun::blurryImage(snapshot, kBlurLevel);
    foundation::DispatchQueue::main()->async([show, blurred] { show(blurred); });
  });
}

long MeVC::tableViewNumberOfRowsInSection(uikit::UITableView&, long section) {
  if (section == 0) return static_cast<long>(sectionFirstArray.size());
  if (section == 1) return static_cast<long>(sectionSecondArray.size());
  return static_cast<long>(secitonThirdArray.size());
}

uikit::UITableViewCellPtr MeVC::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                               const uikit::NSIndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(MeVCTVCell::kIdentifier, path);
  const auto row = std::dynamic_pointer_cast<MeVCTVCell>(cell);
  const auto user = UserManager::sharedInstance()->loginUser();
  // With nobody logged in the dequeued cell is returned unfilled, since a table needs a cell for
  // every row it asks about.
  if (!row || !user) return cell;
  const auto at = [&](const std::vector<std::string>& titles) {
    const auto index = static_cast<std::size_t>(path.row);
    return index < titles.size() ? titles[index] : std::string();
  };
  if (path.section == 0) {
    const std::string contents[] = {countText(user->has_live_country_num), withUnit(user->income, "里程"),
                                    withUnit(user->received_prasie_num, "个"), user->live_all_dur};
    // The last argument is true just for the rows that tableViewDidSelectRowAtIndexPath acts on:
    // the first two here, and all of the other two sections.
    row->configureWithName(at(sectionFirstArray), path.row < 4 ? contents[path.row] : std::string(), path.row < 2);
  } else if (path.section == 1) {
    row->configureWithName(at(sectionSecondArray), countText(path.row == 0 ? user->focus_num : user->fans_num), true);
  } else {
    row->configureWithName(at(secitonThirdArray), "", true);
  }
  return cell;
}

// With 4 + 2 + 2 rows the content is 270 for the header, 3 × 10 for section headers, 8 × 45 for
// rows and 10 for the last footer: 670 points.
double MeVC::tableViewHeightForRowAtIndexPath(uikit::UITableView&, const uikit::NSIndexPath&) { return kRowHeight; }
double MeVC::tableViewHeightForHeaderInSection(uikit::UITableView&, long) { return kSectionHeaderHeight; }
double MeVC::tableViewHeightForFooterInSection(uikit::UITableView&, long section) {
  return section == 2 ? kLastSectionFooterHeight : 0;
}

void MeVC::tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) {
  // Done before the user check, so the row does not stay highlighted when the tap leads nowhere,
  // as with the last two rows of the first section.
  table.deselectRowAtIndexPath(path, true);
  const auto user = UserManager::sharedInstance()->loginUser();
  if (!user) return;
  const auto go = goToVC::sharedInstance();
  if (path.section == 0 && path.row == 0) {
    const auto screen = travel::destination::instantiateDestination(travel::people::kHasLiveCountryVC);
    // The countries are set before the push, so the screen has them when it appears.
    if (const auto countries = std::dynamic_pointer_cast<HasLiveCountryVC>(screen)) {
      countries->setDataArray(user->has_live_country);
    }
    travel::rootstack::push(screen);
  } else if (path.section == 0 && path.row == 1) {
    go->goToRichGuysVCWithUid(user->uid);
  } else if (path.section == 1) {
    // The types follow the row titles: 2 lists those the user follows, 1 the user's fans.
    go->goToFocusAndFansVCWithType(path.row == 0 ? 2 : 1, user->uid);
  } else if (path.section == 2 && path.row == 0) {
    SysFun::goToAppStore();
  } else if (path.section == 2 && path.row == 1) {
    travel::rootstack::pushInterfaceFile(kSettingVC);
  }
}

void MeVC::scrollViewDidScroll(uikit::UIScrollView& scrollView) {
  const double t = scrollView.contentOffset().y;
  if (t <= 0) {
    // A pull gives a negative offset. At t = -30 the top is -30 and the height 200 + 30 = 230, so
    // the lower edge stays at 200 while the picture grows upwards; the blur's alpha is 1 - 30 / 60
    // = 0.5, and at -60 it reaches 0, baring the sharp picture.
    glassBgViewHeight = bgImageViewDefaultHeight - t;
    glassBgViewTopSpace = t;
    glassView->setAlpha(1 + t / kBlurFadeDistance);
    layoutGlass();
  } else {
    // A fast scroll can jump from a pulled position straight past 0, so full blur is set again
    // here.
    glassView->setAlpha(1);
  }
}

void MeVC::goToEditInfo() { travel::rootstack::pushInterfaceFile(kUserInfoEditVC); }

void MeVC::goToShare() {
  // The result closure captures nothing from the screen, so it needs no whileAlive and can still
  // show its toast after the page is gone.
  ShareView::create()->setUpWithParentVC(
      nullptr, MHandle::sharedInstance()->getShareObj(),
      [](bool success) { travel::rootstack::toast(success ? kShareSucceeded : kShareFailed); }, nullptr);
}

void MeVC::goToReceivedKMDetail() {
  const auto user = UserManager::sharedInstance()->loginUser();
  if (!user) return;
  if (user->km_go_type != kExchangeKmGoType) {
    travel::rootstack::pushInterfaceFile(kBindWeChatVC);
    return;
  }
  auto exchange = std::make_shared<KMToMoneyVC>();
  // Hands over the mileage as stored at the tap, before the screen is pushed.
  exchange->setMyKm(user->income);
  travel::rootstack::push(exchange);
}

void MeVC::goToMoney() { goToVC::sharedInstance()->goToRecharge(); }
