/*
 * Shows the panel from which a viewer picks a gift, sends it to the liver and repeats it as a
 * combo. Nibs built in code supply the views, setUp() wires them and asks for the list, and the
 * grid draws its cells from dataArray. A tap in the grid sets currentSelectedObj, which both send
 * paths read before they issue a "gifts" request. A successful reply updates the balance in
 * UserManager, goes on to the chat view and, for a combo gift, puts up a bar that the countdown
 * later removes. Objects must come from create(), because setUp() needs a shared_ptr to exist
 * already.
 */
#include "Src/live/room/LiveSendGiftView.h"

#include <cstdio>
#include <mutex>

#include "Src/core/AuthorizeURL.h"
#include "Src/core/UserManager.h"
#include "Src/core/goToVC.h"
#include "Src/live/room/LiveContainerView.h"
#include "Src/live/room/RoomToast.h"
#include "Src/ui/Common.h"
#include "Src/ui/YYWebGetImage.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

using foundation::Value;
using uikit::CGRectMake;

// Body layout: the grid, the page dots and a bar with the balance, the
// recharge button and the send button.
constexpr double kGridHeight = 200;
constexpr double kDotsHeight = 20;
constexpr double kBarHeight = 44;
// Comes to 200 + 20 + 44 = 264 points. The nib builder stacks grid, dots and bar by the same three
// constants, so a change to one moves everything below it and the panel's top edge with it.
constexpr double kBodyHeight = kGridHeight + kDotsHeight + kBarHeight;
constexpr double kButtonWidth = 70;
constexpr double kButtonHeight = 30;
constexpr double kMargin = 10;
constexpr double kComboBarHeight = 110;
// A circle of 90 in a bar of 110 leaves 10 points above and below. setUp() rounds it by half its
// width, so it stays a circle only while this one value serves as both width and height.
constexpr double kComboSide = 90;
constexpr double kCellFont = 12;
// The selected gift's tick (top right of its cell) and the combo badge (top
// left), inside the cell so the last column's tick stays on screen.
constexpr double kMarkSide = 20;
constexpr double kMarkInset = 4;
constexpr const char* kSelectedMarkImage = "gift_selected_mark";
constexpr const char* kComboBadgeImage = "gift_combo_badge";
// The combo label shows the time left in seconds, to a tenth.
constexpr const char* kComboTextFormat = "%.1f s";
// The %lld requires the cast to long long at the place where the cost is printed.
constexpr const char* kCostFormat = "    ×%lld";

std::shared_ptr<uikit::UILabel> label(const uikit::CGRect& frame, double size) {
  auto text = std::make_shared<uikit::UILabel>(frame);
  text->setFont(uikit::UIFont::systemFontOfSize(size));
  text->setTextColor(uikit::UIColor::whiteColor());
  return text;
}

// The radius is half the height, which gives round ends: a button 30 high gets a radius of 15. A
// later change of frame would need a new radius, as it is worked out once here.
std::shared_ptr<uikit::UIButton> button(const uikit::CGRect& frame, const std::string& title, const uikit::UIColorPtr& color) {
  auto made = uikit::UIButton::buttonWithType(uikit::UIButtonType::Custom);
  made->setFrame(frame);
  made->setTitle(title, uikit::UIControlStateNormal);
  made->setBackgroundColor(color);
  made->layer()->setCornerRadius(frame.size.height / 2);
  return made;
}

// Has to run before any loadNibNamed for these two classes, so SendGiftCVCell::create() and
// LiveSendGiftView::setUp() both call it first. The once_flag makes repeated calls free of a
// second registration; the builders themselves run for each view that is loaded.
void registerNibs() {
  static std::once_flag once;
  std::call_once(once, [] {
    uikit::UINib::registerNib<SendGiftCVCell>(SendGiftCVCell::kNibName, [](SendGiftCVCell& owner) {
      const double width = owner.bounds().size.width;
      const double height = owner.bounds().size.height;
      // All rows follow from the cell's height. In a cell 100 high the picture is 45 square and
      // spans 8 to 53, the name 57 to 73 and the cost 75 to 91.
      const double side = height * 0.45;
      auto picture = std::make_shared<uikit::UIImageView>(CGRectMake((width - side) / 2, 8, side, side));
      picture->setContentMode(uikit::UIViewContentMode::ScaleAspectFit);
      auto name = label(CGRectMake(0, 12 + side, width, 16), kCellFont);
      name->setTextAlignment(uikit::NSTextAlignment::Center);
      auto cost = label(CGRectMake(0, 30 + side, width - 16, 16), kCellFont);
      cost->setTextColor(uikit::UIColor::colorWithRed(0.91, 0.65, 0.16, 1));
      cost->setTextAlignment(uikit::NSTextAlignment::Center);
      auto selected = std::make_shared<uikit::UIImageView>(uikit::UIImage::imageNamed(kSelectedMarkImage));
      // Measured back from the right edge: in a cell 80 wide the tick spans 56 to 76, 4 points
      // short of the edge.
      selected->setFrame(CGRectMake(width - kMarkSide - kMarkInset, kMarkInset, kMarkSide, kMarkSide));
      auto combo = std::make_shared<uikit::UIImageView>(uikit::UIImage::imageNamed(kComboBadgeImage));
      combo->setFrame(CGRectMake(kMarkInset, kMarkInset, kMarkSide, kMarkSide));
      owner.myImageView = picture;
      owner.nameLabel = name;
      owner.costLabel = cost;
      owner.selectedTagsImageView = selected;
      owner.comboImageView = combo;
      // The owner's fields are weak, so this vector is what keeps the views alive after the
      // builder returns, until create() has added them to the content view.
      return std::vector<uikit::UIViewPtr>{picture, name, cost, selected, combo};
    });
    uikit::UINib::registerNib<LiveSendGiftView>(LiveSendGiftView::kNibName, [](LiveSendGiftView& owner) {
      const double width = owner.bounds().size.width;
      // The body is built at the top of the panel; setUp() moves it to the bottom edge once it
      // knows the height.
      auto body = std::make_shared<uikit::UIView>(CGRectMake(0, 0, width, kBodyHeight));
      auto grid = std::make_shared<uikit::UICollectionView>(CGRectMake(0, 0, width, kGridHeight), std::make_shared<uikit::UICollectionViewFlowLayout>());
      auto dots = std::make_shared<uikit::UIPageControl>(CGRectMake(0, kGridHeight, width, kDotsHeight));
      auto money = label(CGRectMake(kMargin, kGridHeight + kDotsHeight, width / 2, kBarHeight), 14);
      money->setTextColor(uikit::UIColor::colorWithRed(0.91, 0.65, 0.16, 1));
      // Centres a 30 point button in the 44 point bar: 200 + 20 + 7 = 227. On a panel 320 wide,
      // recharge then spans 160 to 230 and send 240 to 310.
      const double buttonTop = kGridHeight + kDotsHeight + (kBarHeight - kButtonHeight) / 2;
      auto recharge = button(CGRectMake(width - 2 * (kButtonWidth + kMargin), buttonTop, kButtonWidth, kButtonHeight),
                             "充值", uikit::UIColor::colorWithRed(0.3, 0.3, 0.3, 1));
      auto send = button(CGRectMake(width - kButtonWidth - kMargin, buttonTop, kButtonWidth, kButtonHeight), "发送",
                         uikit::UIColor::colorWithRed(0.91, 0.65, 0.16, 1));
      // The grid and the controls are held by the body, since the owner keeps most of them only
      // weakly. A control left out of this list would be gone when the builder returns and its
      // lock() would give null.
      for (const uikit::UIViewPtr& view : std::vector<uikit::UIViewPtr>{grid, dots, money, recharge, send}) {
        body->addSubview(view);
      }
      auto comboBar = std::make_shared<uikit::UIView>(CGRectMake(0, 0, width, kComboBarHeight));
      auto comboCircle = std::make_shared<uikit::UIView>(
          CGRectMake(width - kComboSide - kMargin, (kComboBarHeight - kComboSide) / 2, kComboSide, kComboSide));
      comboCircle->setBackgroundColor(uikit::UIColor::colorWithRed(1, 0.25, 0.17, 1));
      auto comboTap = button(CGRectMake(0, 10, kComboSide, 40), "连击", uikit::UIColor::clearColor());
      auto comboTime = label(CGRectMake(0, 50, kComboSide, 24), 16);
      comboTime->setTextAlignment(uikit::NSTextAlignment::Center);
      comboCircle->addSubview(comboTap);
      comboCircle->addSubview(comboTime);
      comboBar->addSubview(comboCircle);
      owner.customView = body;
      owner.myCollectionView = grid;
      owner.pageControl = dots;
      owner.moneyLabel = money;
      owner.rechargeButton = recharge;
      owner.sendButton = send;
      // The combo bar is held by this strong field alone until a send puts it on the panel, and
      // again after the countdown has taken it off.
      owner.COMBOContainerView = comboBar;
      owner.COMBOBgView = comboCircle;
      owner.comboButton = comboTap;
      owner.comboTimeLabel = comboTime;
      return std::vector<uikit::UIViewPtr>{body, comboBar};
    });
  });
}

// Gives an empty string when nobody is logged in. The request callbacks capture the result at the
// time of sending, so a reply is booked to the account that asked, even if the login has changed
// by then.
std::string loginUid() {
  const auto user = UserManager::sharedInstance()->loginUser();
  return user ? user->uid : std::string();
}

std::string accesskey() {
  const auto user = UserManager::sharedInstance()->loginUser();
  return user ? user->accesskey : std::string();
}

}  // namespace

// --- cell ---

std::shared_ptr<SendGiftCVCell> SendGiftCVCell::create() {
  registerNibs();
  auto cell = std::make_shared<SendGiftCVCell>();
  const double width = uikit::UIScreen::mainScreen().bounds().size.width / LiveSendGiftView::kGiftsPerRow;
  // The grid's height is shared out among the rows of a page, and their number is gifts per page
  // over gifts per row. With 8 to a page and 4 to a row, for example, each cell would be 200 / 2 =
  // 100 high. The frame must be set before the nib is loaded, because the builder lays out from
  // the owner's bounds.
  cell->setFrame(CGRectMake(0, 0, width, kGridHeight / (LiveSendGiftView::kGiftsPerPage / LiveSendGiftView::kGiftsPerRow)));
  cell->setBackgroundColor(uikit::UIColor::clearColor());
  for (const auto& view : uikit::UINib::loadNibNamed(kNibName, *cell)) cell->contentView()->addSubview(view);
  return cell;
}

// Cells are reused for different gifts, so both marks are set on every call, to hidden as well as
// to visible. Otherwise a cell would keep the tick or badge of the gift it showed before.
void SendGiftCVCell::configureWithGiftObj(const GiftObj& gift) {
  // Fading in, with no placeholder.
  if (auto picture = myImageView.lock()) YYWebGetImage::setImageWithImageView(picture, gift.imageSrc, nullptr, true);
  if (auto name = nameLabel.lock()) name->setText(gift.name);
  if (auto cost = costLabel.lock()) {
    char text[64];
    std::snprintf(text, sizeof text, kCostFormat, static_cast<long long>(gift.costMoney));
    cost->setText(text);
  }
  if (auto mark = selectedTagsImageView.lock()) mark->setHidden(!gift.isSelected);
  // A selected combo gift shows the tick alone; the badge comes back when the selection is lifted.
  if (auto badge = comboImageView.lock()) badge->setHidden(gift.isSelected || !gift.isCanCombo);
}

// --- panel ---

std::shared_ptr<LiveSendGiftView> LiveSendGiftView::create(const std::string& liverUId,
                                                           const std::shared_ptr<LiveContainerView>& container) {
  // Construction takes two steps because setUp() calls shared_from_this(), which has no owner to
  // refer to while the constructor is still running.
  auto panel = std::make_shared<LiveSendGiftView>(liverUId, container);
  panel->setUp();
  return panel;
}

LiveSendGiftView::LiveSendGiftView(std::string uid, const std::shared_ptr<LiveContainerView>& container)
    : uikit::UIView(uikit::UIScreen::mainScreen().bounds()), liverUId(std::move(uid)), liveContainerView(container) {}

LiveSendGiftView::~LiveSendGiftView() {
  // The notification centre outlives the panel, so the observer made in
  // refreshWhenAddMoneySuccess() is taken out here.
  foundation::NotificationCenter::defaultCenter().removeObserver(moneyObserver_);
}

void LiveSendGiftView::setUp() {
  registerNibs();
  uikit::UINib::loadNibNamed(kNibName, *this);
  setBackgroundColor(uikit::UIColor::clearColor());
  // Every tap while the panel is up is the panel's: picking a gift, a spot
  // of the grid or of the panel between its controls, or outside, which
  // closes it; none reaches the room.
  setKeepsTaps(true);
  const uikit::CGRect bounds = this->bounds();
  // This view fills the whole panel and is added before the body, so it lies underneath. Taps on
  // the body reach the body, and only those beside it land here and close the panel. Adding it
  // after the body would cover the controls.
  auto outside = std::make_shared<uikit::UIView>(bounds);
  outside->addGestureRecognizer(
      std::make_shared<uikit::UITapGestureRecognizer>(whileAlive([this](uikit::UIGestureRecognizer&) { hide(); })));
  addSubview(outside);
  if (customView) {
    customView->setBackgroundColor(uikit::UIColor::colorWithRed(0, 0, 0, kBodyAlpha));
    uikit::CGRect frame = customView->frame();
    frame.size.width = bounds.size.width;
    // Rests the body on the bottom edge: on a panel 667 high, a body of 264 starts at 403.
    frame.origin.y = bounds.size.height - frame.size.height;
    customView->setFrame(frame);
    addSubview(customView);
  }
  if (auto grid = myCollectionView.lock()) {
    grid->registerClass([](const std::string&) { return SendGiftCVCell::create(); }, SendGiftCVCell::kIdentifier);
    grid->setBackgroundColor(uikit::UIColor::clearColor());
    // getFlowLayout() also stores the layout in a member, which the reply in getData() reads for
    // the page count. It is therefore set before the list is requested at the end of setUp().
    grid->setCollectionViewLayout(getFlowLayout());
    auto self = std::static_pointer_cast<LiveSendGiftView>(shared_from_this());
    grid->setDataSource(self);
    grid->setDelegate(self);
  }
  // The bar is only styled and widened here. It gets its place and its superview in
  // handleSendGiftDataWithServer(), after a combo gift has been sent.
  if (COMBOContainerView) {
    COMBOContainerView->setBackgroundColor(uikit::UIColor::colorWithRed(0, 0, 0, kBodyAlpha));
    uikit::CGRect frame = COMBOContainerView->frame();
    frame.size.width = bounds.size.width;
    COMBOContainerView->setFrame(frame);
  }
  if (auto circle = COMBOBgView.lock()) circle->layer()->setCornerRadius(circle->frame().size.width / 2);
  if (auto send = sendButton.lock()) {
    send->addTarget(this, whileAlive([this](uikit::UIControl&) { sendGift(); }), uikit::UIControlEventTouchUpInside);
  }
  if (auto combo = comboButton.lock()) {
    combo->addTarget(this, whileAlive([this](uikit::UIControl&) { comboSendGift(); }),
                     uikit::UIControlEventTouchUpInside);
  }
  if (auto recharge = rechargeButton.lock()) {
    recharge->addTarget(this, whileAlive([this](uikit::UIControl&) { goToRecharge(); }),
                        uikit::UIControlEventTouchUpInside);
  }
  getData();
  refreshWhenAddMoneySuccess();
}

std::shared_ptr<ChatFaceTopCollectionViewFlowLayout> LiveSendGiftView::getFlowLayout() {
  layout = std::make_shared<ChatFaceTopCollectionViewFlowLayout>();
  layout->numsOfEveryRow = kGiftsPerRow;
  layout->perPageNum = kGiftsPerPage;
  layout->setScrollDirection(uikit::UICollectionViewScrollDirection::Horizontal);
  return layout;
}

void LiveSendGiftView::getData() {
  // A list that has arrived is kept for the panel's life. While it is empty, each show() asks
  // again, which also covers an earlier request that brought nothing.
  if (!dataArray.empty()) return;
  Value params = Value::makeDictionary();
  params.setObject(accesskey(), "accesskey");
  AuthorizeURL::sharedInstance().startWithM("Live", "giftList", params, false, false, true, true,
                                            whileAlive([this, uid = loginUid()](const auto&, const Value& reply,
                                                                                bool, const auto&) {
                                              // The list reply is passed on for its balance too,
                                              // so opening the panel can refresh the money label
                                              // through the notification observed below.
                                              UserManager::sharedInstance()->balanceChanged(uid, reply);
                                              dataArray = GiftObj::convertToGiftObjArrayWithDictArray(reply["list"]);
                                              if (auto grid = myCollectionView.lock()) {
                                                grid->reloadData();
                                                // The layout pass is run at once so that totalPages
                                                // is read after it and not before the new items have
                                                // been laid out.
                                                grid->layoutIfNeeded();
                                              }
                                              pageControl->setNumberOfPages(layout ? layout->totalPages : 0);
                                              pageControl->setCurrentPage(0);
                                            }),
                                            roomRequests());
}

void LiveSendGiftView::refreshWhenAddMoneySuccess() {
  // The label shows the balance UserManager holds, and follows it.
  if (auto money = moneyLabel.lock()) money->setText(UserManager::sharedInstance()->balance());
  moneyObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      UserManager::kMoneyChangeNotification, nullptr, nullptr,
      whileAlive([this](const foundation::Notification& notification) {
        // The notification's object is the new balance itself, so the label needs no second look
        // at UserManager.
        if (auto money = moneyLabel.lock()) money->setText(notification.object.stringValue());
      }));
}

void LiveSendGiftView::show() {
  getData();
  const auto container = liveContainerView.lock();
  const auto parent = container ? container->superview() : nullptr;
  // The panel goes two levels above the room's container, or one level if there is no second. If
  // the container is gone or has no superview, the panel is not added anywhere.
  const auto host = parent && parent->superview() ? parent->superview() : parent;
  if (host) host->addSubview(shared_from_this());
  if (!customView) return;
  const double height = bounds().size.height;
  uikit::CGRect frame = customView->frame();
  // Starts the body just below the visible area, whatever position an earlier hide() left it in,
  // so that the slide always covers the body's full height.
  frame.origin.y = height;
  customView->setFrame(frame);
  uikit::UIView::animateWithDuration(kSlideSeconds, whileAlive([this, height] {
                                       uikit::CGRect body = customView->frame();
                                       body.origin.y = height - body.size.height;
                                       customView->setFrame(body);
                                     }));
}

void LiveSendGiftView::hide() {
  const double height = bounds().size.height;
  uikit::UIView::animateWithDuration(kSlideSeconds, whileAlive([this, height] {
                                       for (const auto& view : {customView, COMBOContainerView}) {
                                         if (!view) continue;
                                         uikit::CGRect frame = view->frame();
                                         frame.origin.y = height;
                                         view->setFrame(frame);
                                       }
                                     }),
                                     whileAlive([this](bool) { removeFromSuperview(); }));
}

// Ends the countdown only: the panel, the bar and currentLeftTime stay as they are.
void LiveSendGiftView::destory() { comboTimer.stop(); }

// Sends once for the current selection. Unlike comboSendGift(), it leaves the countdown alone, and
// the bar first appears when the reply reports success.
void LiveSendGiftView::sendGift() {
  if (currentSelectedObj && currentSelectedObj->isSelected) {
    handleSendGiftDataWithServer();
    return;
  }
  travel::roomtoast::showOverRootNavigation(kNoSelectionToast);
}

void LiveSendGiftView::comboSendGift() {
  // A combo repeats the selected combo gift; without one there is nothing
  // to repeat.
  if (!currentSelectedObj || !currentSelectedObj->isSelected || !currentSelectedObj->isCanCombo) {
    travel::roomtoast::showOverRootNavigation(kNoSelectionToast);
    return;
  }
  handleSendGiftDataWithServer();
  // The countdown restarts with the tap and does not wait for the reply. The reply would not
  // restart it either, because it starts the timer only when the bar is not yet up.
  handleComboGiftTimer();
}

void LiveSendGiftView::goToRecharge() { goToVC::sharedInstance()->goToRecharge(); }

// Makes a new id for every send, also for repeats of the same gift. The counter separates two
// sends that read the same clock value, and the random part separates panels whose counters have
// reached the same number.
std::string LiveSendGiftView::newPurchaseId() {
  const std::string seed = accesskey() + "|" + liverUId + "|" + std::to_string(foundation::Clock::current()) + "|" +
                           std::to_string(++purchaseCount_) + "|" + std::to_string(Common::getRandomNumber(0, 1 << 30));
  return Common::md5(seed);
}

void LiveSendGiftView::handleSendGiftDataWithServer() {
  Value params = Value::makeDictionary();
  params.setObject(liverUId, "live_uid");
  // Both callers have checked the selection, so the id is normally present; the test guards the
  // dereference.
  if (currentSelectedObj) params.setObject(currentSelectedObj->giftId, "gift_id");
  const std::string key = accesskey();
  if (!key.empty()) params.setObject(key, "accesskey");
  params.setObject(newPurchaseId(), kPurchaseIdKey);
  // The reply is handled in two parts. This one touches the panel and is wrapped in whileAlive;
  // the request's own callback captures no `this`, only this closure and the uid, so it can do its
  // work without the panel.
  const auto shown = whileAlive([this](const Value& reply, bool success) {
    if (success) {
      if (auto container = liveContainerView.lock()) {
        if (auto chat = container->liveChatRoomView.lock()) chat->sendGiftMessageWithDetailInfo(reply);
      }
      const bool combo = currentSelectedObj && currentSelectedObj->isCanCombo;
      // The bar is placed only when it is not already up, so a reply that arrives during a combo
      // neither moves it nor resets its time.
      if (combo && COMBOContainerView && !isComboBarShown()) {
        uikit::CGRect frame = COMBOContainerView->frame();
        // On a panel 667 high, the 110 point bar starts at 557. It is added last and so lies over
        // the lower part of the body, including the send button.
        frame.origin.y = bounds().size.height - frame.size.height;
        COMBOContainerView->setFrame(frame);
        addSubview(COMBOContainerView);
        handleComboGiftTimer();
      }
      return;
    }
    // Only the low balance flag gets an answer here; for any other failure this method shows
    // nothing.
    if (reply["flag"].intValue() != kLowBalanceFlag) return;
    // The alert is put off to a later turn of the main queue, so it comes up after this reply has
    // been dealt with. The panel is its delegate and receives the button press below.
    foundation::DispatchQueue::main()->async(whileAlive([this] {
      auto alert = std::make_shared<uikit::UIAlertView>(
          kLowBalanceTitle, kLowBalanceMessage, std::static_pointer_cast<LiveSendGiftView>(shared_from_this()),
          kCancelButton, std::vector<std::string>{kRechargeButton});
      alert->showOverView(shared_from_this());
    }));
  });
  // A gift is paid for: its new balance is kept also once the room has gone.
  AuthorizeURL::sharedInstance().startWithM(
      "Live", "gifts", params, false, false, true, true,
      [shown, uid = loginUid()](const auto&, const Value& reply, bool success, const auto&) {
        // The balance is stored before the panel's part runs, so whatever that part triggers
        // already finds the new amount.
        if (success) UserManager::sharedInstance()->balanceChanged(uid, reply);
        shown(reply, success);
      },
      RequestOwner::outlivingScreen(roomRequests()));
}

// Null once the container has gone, so callers pass on whatever this gives without a check of
// their own.
std::shared_ptr<ScreenRequests> LiveSendGiftView::roomRequests() const {
  const auto container = liveContainerView.lock();
  return container ? container->roomRequests : nullptr;
}

void LiveSendGiftView::alertViewClickedButtonAtIndex(uikit::UIAlertView&, long index) {
  // Index 0 is the cancel button, and the one extra button, recharge, follows at 1.
  if (index == 1) goToRecharge();
}

bool LiveSendGiftView::isComboBarShown() const {
  // Asks the view tree instead of keeping a flag, so the answer cannot drift from what addSubview
  // and removeFromSuperview have done.
  return COMBOContainerView && COMBOContainerView->superview().get() == this;
}

// Begins a full countdown, for the first send as well as for each repeat. The label is written
// before the timer starts; otherwise it would show the old time until the first tick.
void LiveSendGiftView::handleComboGiftTimer() {
  currentLeftTime = kComboTicks;
  showComboTimeLeft();
  comboTimer.start(kComboTickSeconds, whileAlive([this](foundation::Timer&) { comboTiming(); }));
}

// Time is counted in whole ticks and turned into seconds only for display, so rounding errors do
// not add up. With a tick of 0.1 seconds, 27 ticks would read "2.7 s".
std::string LiveSendGiftView::comboTimeText(int ticksLeft) {
  char text[16];
  std::snprintf(text, sizeof text, kComboTextFormat, ticksLeft * kComboTickSeconds);
  return text;
}

void LiveSendGiftView::showComboTimeLeft() {
  if (auto time = comboTimeLabel.lock()) time->setText(comboTimeText(currentLeftTime));
}

void LiveSendGiftView::comboTiming() {
  --currentLeftTime;
  showComboTimeLeft();
  // The last tick writes zero to the label, then stops the timer and takes the bar off. That makes
  // isComboBarShown() false, so the next successful combo send can put the bar up again.
  if (currentLeftTime > 0) return;
  comboTimer.stop();
  if (COMBOContainerView) COMBOContainerView->removeFromSuperview();
}

long LiveSendGiftView::collectionViewNumberOfItemsInSection(uikit::UICollectionView&, long) {
  return static_cast<long>(dataArray.size());
}

uikit::UICollectionViewCellPtr LiveSendGiftView::collectionViewCellForItemAtIndexPath(uikit::UICollectionView& grid,
                                                                                     const uikit::NSIndexPath& path) {
  auto cell = std::dynamic_pointer_cast<SendGiftCVCell>(grid.dequeueReusableCellWithReuseIdentifier(SendGiftCVCell::kIdentifier, path));
  // Covers a dequeue that gives null or a cell of another class, so the code below can use the
  // cell without a check.
  if (!cell) cell = SendGiftCVCell::create();
  // A path outside the list still gets a cell, though an unconfigured one, because the grid must
  // be given something.
  if (path.item() >= 0 && static_cast<size_t>(path.item()) < dataArray.size()) {
    cell->configureWithGiftObj(*dataArray[path.item()]);
  }
  return cell;
}

void LiveSendGiftView::collectionViewDidSelectItemAtIndexPath(uikit::UICollectionView& grid,
                                                             const uikit::NSIndexPath& path) {
  if (path.item() < 0 || static_cast<size_t>(path.item()) >= dataArray.size()) return;
  const auto gift = dataArray[path.item()];
  // Keeps one gift at most selected, with currentSelectedObj pointing to it or null. Tapping A
  // selects A; tapping B then selects B and clears A; tapping B again clears B and leaves null,
  // after which a send shows the toast.
  gift->isSelected = !gift->isSelected;
  if (currentSelectedObj && currentSelectedObj != gift) currentSelectedObj->isSelected = false;
  currentSelectedObj = gift->isSelected ? gift : nullptr;
  // One tap can change two cells, the old choice and the new one, and the flags live in the gift
  // objects, so the whole grid is redrawn from them.
  grid.reloadData();
}

void LiveSendGiftView::scrollViewDidEndDecelerating(uikit::UIScrollView& grid) {
  const double width = grid.bounds().size.width;
  // The cast drops the fraction: an offset of 750 at a width of 375 gives page 2, counted from 0.
  // The test keeps a grid without width from dividing by zero.
  if (width > 0) pageControl->setCurrentPage(static_cast<long>(grid.contentOffset().x / width));
}
