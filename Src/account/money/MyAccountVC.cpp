/*
 * Shows the account's balance above a list of recharge offers and starts a purchase for the tapped
 * one. viewDidLoad builds the views, asks for the list and sets up two observers, one refreshing
 * the balance when the app becomes active, the other writing posted balances to the label. The
 * list's reply sets rechargeType and dataArray together, and a tap uses both: the type picks
 * buyInStore or orderWithWeChat, the row picks the offer. The tap sets isInBuying, and the way
 * taken must clear it in its handlers, or the list would accept no further taps.
 */
#include "Src/account/money/MyAccountVC.h"

#include "Src/account/navigation/RootStack.h"
#include "Src/account/navigation/ScreenTopBar.h"
#include "Src/account/money/InAppPurchase.h"
#include "Src/account/money/MyAccountTVCell.h"
#include "Src/account/money/StoreCredit.h"
#include "Src/account/social/SocialManager.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/UserManager.h"
#include "Src/ui/TableViewFun.h"
#include "platform/uikit/UIApplication.h"

using foundation::Value;
using uikit::CGRectMake;

namespace {

constexpr double kBalanceFontSize = 36;
constexpr double kCaptionFontSize = 14;
constexpr double kSideMargin = 15;

// With nobody logged in the dictionary stays empty, so the list is still asked for, just without
// the key.
Value accesskeyParameters() {
  Value params = Value::makeDictionary();
  if (const auto user = UserManager::sharedInstance()->loginUser()) params.setObject(user->accesskey, "accesskey");
  return params;
}

}  // namespace

void MyAccountVC::registerInterfaceFile() {
  travel::destination::registerDestination(kInterfaceFile, [] { return std::make_shared<MyAccountVC>(); });
}

MyAccountVC::~MyAccountVC() {
  // Both tokens are null until viewDidLoad has run, so a screen destroyed before its view loaded
  // has nothing to remove.
  for (const auto& observer : {activeObserver_, moneyObserver_}) {
    if (observer) foundation::NotificationCenter::defaultCenter().removeObserver(observer);
  }
}

void MyAccountVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Has to come first: the handlers set up below write to the label, the header and the table
  // without checking them for null.
  buildViews();
  getDataAndIsNeedPlayWaitView(true);
  activeObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      uikit::UIApplicationDidBecomeActiveNotification, nullptr, nullptr,
      whileAlive([this](const foundation::Notification&) { getNowMoney(); }));
  moneyObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      UserManager::kMoneyChangeNotification, nullptr, nullptr,
      whileAlive([this](const foundation::Notification& notification) {
        myAccountLabel->setText(notification.object.stringValue());
      }));
}

void MyAccountVC::buildViews() {
  const double width = view()->bounds().size.width;
  const double height = view()->bounds().size.height;
  navTopContentView = ScreenTopBar::draw(*this, "我的账户", whileAlive([this] { goBack(); })).navTopContentView;

  headerView = std::make_shared<uikit::UIView>(CGRectMake(0, kScreenContentTop, width, kHeaderHeight));
  headerView->setBackgroundColor(uikit::UIColor::whiteColor());
  auto caption = std::make_shared<uikit::UILabel>(CGRectMake(kSideMargin, 15, width - 2 * kSideMargin, 20));
  caption->setText("账户余额");
  caption->setFont(uikit::UIFont::systemFontOfSize(kCaptionFontSize));
  caption->setTextColor(uikit::UIColor::grayColor());
  myAccountLabel = std::make_shared<uikit::UILabel>(CGRectMake(kSideMargin, 45, width - 2 * kSideMargin, 50));
  myAccountLabel->setFont(uikit::UIFont::boldSystemFontOfSize(kBalanceFontSize));
  myAccountLabel->setTextColor(uikit::UIColor::colorWithRed(1, 83.0 / 255, 83.0 / 255, 1));
  headerView->addSubview(caption);
  headerView->addSubview(myAccountLabel);
  // Hidden until the list's reply arrives, so the caption never stands over an empty balance. The
  // footer waits too: it is made in this method but attached to the table only by that reply.
  headerView->setHidden(true);
  view()->insertSubview(headerView, 0);

  const double tableTop = kScreenContentTop + kHeaderHeight;
  myTableView = std::make_shared<uikit::UITableView>(CGRectMake(0, tableTop, width, height - tableTop));
  myTableView->setRowHeight(MyAccountTVCell::kRowHeight);
  myTableView->setBackgroundColor(uikit::UIColor::clearColor());
  // Needs a shared owner, so the screen must come from make_shared and its view must not be built
  // in a constructor.
  const auto table = std::static_pointer_cast<MyAccountVC>(shared_from_this());
  myTableView->setDataSource(table);
  myTableView->setDelegate(table);
  MyAccountTVCell::registerIn(*myTableView);
  TableViewFun::setExtraCellLineHidden(*myTableView);
  view()->insertSubview(myTableView, 0);

  footerView = std::make_shared<uikit::UIView>(CGRectMake(0, 0, width, kFooterHeight));
  auto note = std::make_shared<uikit::UILabel>(CGRectMake(kSideMargin, 10, width - 2 * kSideMargin, 40));
  note->setText("充值的余额可用于赠送礼物");
  note->setFont(uikit::UIFont::systemFontOfSize(kCaptionFontSize));
  note->setTextColor(uikit::UIColor::grayColor());
  footerView->addSubview(note);
}

void MyAccountVC::getDataAndIsNeedPlayWaitView(bool isNeedPlayWaitView) {
  // Captured when the request starts, so the balance in the reply is reported for the user who
  // asked, not for whoever is logged in when it arrives.
  const std::string uid = UserManager::currentUidForRequests();
  AuthorizeURL::sharedInstance().startWithM(
      "Charge", "getList", accesskeyParameters(), isNeedPlayWaitView, false, true, true,
      whileAlive([this, uid](const AFNetGetData::Task&, const Value& reply, bool success,
                             const AFNetGetData::ErrorPtr&) {
        // Nothing below runs after a failure, so on a first load the header stays hidden and the
        // table empty until the screen is left.
        if (!success) return leaveAfter(kFailedListLeaveDelay);
        headerView->setHidden(false);
        // The list's balance is told to the one place that holds it; the
        // label shows what that place holds, which may be newer.
        UserManager::sharedInstance()->balanceChanged(uid, reply);
        myAccountLabel->setText(UserManager::sharedInstance()->balance());
        rechargeType = reply["order_type"].intValue();
        myTableView->setTableFooterView(footerView);
        // A successful reply whose "list" is not an array gives an empty table. dataArray is
        // therefore an array at all times, which the row count and the row lookups rely on.
        dataArray = reply["list"].isArray() ? reply["list"] : Value::makeArray();
        myTableView->reloadData();
      }),
      screenRequests());
}

// No result is read here: a new balance reaches the label through the kMoneyChangeNotification
// observer set up in viewDidLoad.
void MyAccountVC::getNowMoney() { UserManager::sharedInstance()->refreshBalance(screenRequests()); }

void MyAccountVC::goBack() { goBackWithIsPop(true, true); }

long MyAccountVC::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
  return static_cast<long>(dataArray.count());
}

uikit::UITableViewCellPtr MyAccountVC::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                      const uikit::NSIndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(MyAccountTVCell::kIdentifier, path);
  if (auto row = std::dynamic_pointer_cast<MyAccountTVCell>(cell)) row->configureWithDic(dataArray[path.row]);
  return cell;
}

void MyAccountVC::tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) {
  // Done before the isInBuying check, so a tap that is ignored still loses its highlight.
  table.deselectRowAtIndexPath(path, true);
  const Value offer = dataArray[path.row];
  if (isInBuying) return;
  isInBuying = true;
  // Only 2 leads to the store; any other order_type, 0 and 1 alike, becomes a WeChat order.
  if (rechargeType == kStoreRechargeType) {
    buyInStore(offer);
  } else {
    orderWithWeChat(path.row);
  }
}

// One of two handlers accepts taps again: refused when the store purchase fails, credited when the
// credit request ends, with or without success. Both are bound to the screen's life, while the
// handler given to the store captures only values, so it can send the credit without the screen.
// The owner is among those values because screenRequests() can only be asked while the screen
// exists.
void MyAccountVC::buyInStore(const Value& offer) {
  const std::string money = offer["money"].stringValue();
  const auto refused = whileAlive([this] { isInBuying = false; });
  // The credit keeps the new balance itself (StoreCredit), also once the
  // screen has gone.
  const auto credited = whileAlive([this](const Value&, bool) { isInBuying = false; });
  InAppPurchase::sharedInstance()->buySomethingWithProduceId(
      offer["InAppPurchaseId"].stringValue(),
      [refused, credited, money, owner = RequestOwner::outlivingScreen(screenRequests())](
          const std::string&, bool success, const std::string& message,
          const services::SKPaymentTransaction& transaction) {
        if (!success) {
          refused();
          travel::rootstack::toast(message);
          return;
        }
        // The credit runs even when the screen has gone: the transaction
        // stays in the store's queue until the server confirmed it.
        StoreCredit::send(transaction, money, {}, credited, owner);
      });
}

// The order names its offer by row number alone: a tap on the third row sends goods 2. dataArray
// must therefore keep the order in which the server listed the offers, and sorting or filtering it
// would buy the wrong one.
void MyAccountVC::orderWithWeChat(long row) {
  AuthorizeURL::sharedInstance().startWithM(
      "Charge", "createOrder", Value::Dictionary{{"goods", Value(static_cast<std::int64_t>(row))}}, true, false, true,
      true,
      whileAlive([this](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
        isInBuying = false;
        if (!success) return;
        // The answer tells of the order: paid is paid, also when it
        // arrives after the screen has closed.
        const auto shown = std::make_shared<bool>(false);
        // A call bound to the screen gives no sign of whether it ran, so the shared flag records
        // it. With the screen alive, showPaid sets the flag and the toast appears over this view.
        // With the screen gone, the flag stays false and the payment handler shows the toast over
        // the root view instead. That handler must call showPaid before it reads the flag, or the
        // message would appear twice.
        const auto showPaid = whileAlive([this, shown] {
          *shown = true;
          travel::rootstack::toastOver(view(), kRechargedMessage);
        });
        SocialManager::sharedInstance()->payWithInfo(reply, [showPaid, shown](bool paid) {
          if (!paid) return travel::rootstack::toast(kRechargeFailedMessage);
          // The balance is asked for wherever the person is now.
          UserManager::sharedInstance()->refreshBalance(RequestOwner::app());
          showPaid();
          if (!*shown) travel::rootstack::toast(kRechargedMessage);  // over whatever screen is there now
        });
      }),
      screenRequests());
}
