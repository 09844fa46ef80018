/*
 * Trades mileage for balance from a fixed table of offers. viewDidLoad builds the views first and
 * fills them afterwards, because the label and the table it writes to come from buildViews. A tap
 * passes the isInBuying gate, gets its id from exchangeIdFor and goes out as a request. The reply
 * opens the gate again, and a success also drops the stored id and reports the new balance. That
 * id lives in the user defaults, not in the screen, so it can be stored and dropped by static
 * methods.
 */
#include "Src/account/money/KMToMoneyVC.h"

#include "Src/account/navigation/ScreenTopBar.h"
#include "Src/account/money/MyAccountTVCell.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/UserManager.h"
#include "Src/ui/TableViewFun.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"

using foundation::Value;
using uikit::CGRectMake;

namespace {

constexpr double kMileageFontSize = 36;
constexpr double kCaptionFontSize = 14;
constexpr double kSideMargin = 15;
// Random bytes behind an exchange id.
constexpr std::size_t kExchangeIdBytes = 16;

}  // namespace

void KMToMoneyVC::registerInterfaceFile() {
  travel::destination::registerDestination(kInterfaceFile, [] { return std::make_shared<KMToMoneyVC>(); });
}

// The number in "price" and the "cost" sent come from the same string, so the row and the request
// cannot differ: the first row reads "1000里程" and sends money "100" with km "1000".
Value KMToMoneyVC::exchangeOffers() {
  Value offers = Value::makeArray();
  for (const auto& [money, cost] : {std::pair{"100", "1000"}, {"200", "2000"}, {"500", "5000"}, {"1000", "10000"}}) {
    offers.addObject(Value::Dictionary{{"price", std::string(cost) + "里程"}, {"money", money}, {"cost", cost}});
  }
  return offers;
}

void KMToMoneyVC::viewDidLoad() {
  BaseViewController::viewDidLoad();
  buildViews();
  // myKm has to be set before the view loads: a later setMyKm changes the field but not the label.
  myAccountLabel->setText(myKm);
  dataArray = exchangeOffers();
  myTableView->reloadData();
}

void KMToMoneyVC::buildViews() {
  const double width = view()->bounds().size.width;
  const double height = view()->bounds().size.height;
  navTopContentView = ScreenTopBar::draw(*this, "里程兑换", whileAlive([this] { goBack(); })).navTopContentView;

  auto header = std::make_shared<uikit::UIView>(CGRectMake(0, kScreenContentTop, width, kHeaderHeight));
  header->setBackgroundColor(uikit::UIColor::whiteColor());
  auto caption = std::make_shared<uikit::UILabel>(CGRectMake(kSideMargin, 15, width - 2 * kSideMargin, 20));
  caption->setText("可兑换里程");
  caption->setFont(uikit::UIFont::systemFontOfSize(kCaptionFontSize));
  caption->setTextColor(uikit::UIColor::grayColor());
  myAccountLabel = std::make_shared<uikit::UILabel>(CGRectMake(kSideMargin, 45, width - 2 * kSideMargin, 50));
  myAccountLabel->setFont(uikit::UIFont::boldSystemFontOfSize(kMileageFontSize));
  myAccountLabel->setTextColor(uikit::UIColor::colorWithRed(1, 83.0 / 255, 83.0 / 255, 1));
  header->addSubview(caption);
  header->addSubview(myAccountLabel);
  // Index 0 puts the header behind whatever the view already holds, so it covers nothing drawn
  // earlier.
  view()->insertSubview(header, 0);

  const double tableTop = kScreenContentTop + kHeaderHeight;
  myTableView = std::make_shared<uikit::UITableView>(CGRectMake(0, tableTop, width, height - tableTop));
  myTableView->setRowHeight(MyAccountTVCell::kRowHeight);
  myTableView->setBackgroundColor(uikit::UIColor::clearColor());
  // shared_from_this needs an existing shared owner, so the screen must be made as
  // registerInterfaceFile does it, with make_shared, and this method cannot run from a
  // constructor.
  const auto table = std::static_pointer_cast<KMToMoneyVC>(shared_from_this());
  myTableView->setDataSource(table);
  myTableView->setDelegate(table);
  MyAccountTVCell::registerIn(*myTableView);
  TableViewFun::setExtraCellLineHidden(*myTableView);
  view()->insertSubview(myTableView, 0);
}

void KMToMoneyVC::goBack() { goBackWithIsPop(true, true); }

std::string KMToMoneyVC::exchangeIdFor(const Value& offer) {
  const auto defaults = foundation::UserDefaults::standardUserDefaults();
  const std::string uid = UserManager::currentUidForRequests();
  const Value pending = defaults->dictionaryForKey(kPendingExchangeKey);
  const std::string pendingId = pending["id"].stringValue();
  // An empty id counts as nothing pending, and all three fields must match for the id to be
  // reused. With 100 for 1000 pending, another tap on that offer returns the stored id; a tap on
  // 200 for 2000, or the same offer under another uid, gets a new id that replaces the single
  // entry.
  if (!pendingId.empty() && pending["uid"].stringValue() == uid &&
      pending["money"].stringValue() == offer["money"].stringValue() &&
      pending["cost"].stringValue() == offer["cost"].stringValue()) {
    return pendingId;
  }
  // What makes the id unique is the random bytes; the digest only turns them into a string that
  // can be stored and sent.
  const foundation::Data random = foundation::SecureRandom::bytes(kExchangeIdBytes);
  const std::string id = foundation::Digest::md5(std::string(random.begin(), random.end()));
  defaults->setObject(Value::Dictionary{{"uid", uid},
                                        {"money", offer["money"].stringValue()},
                                        {"cost", offer["cost"].stringValue()},
                                        {"id", id}},
                      kPendingExchangeKey);
  // The entry is written out before the caller sends its request, so an app that stops while
  // waiting for the reply still finds the id when it runs again.
  defaults->synchronize();
  return id;
}

void KMToMoneyVC::confirmExchange(const std::string& id) {
  const auto defaults = foundation::UserDefaults::standardUserDefaults();
  // A reply can arrive after a newer exchange has taken over the entry. Comparing the ids leaves
  // the newer one's retry id in place.
  if (defaults->dictionaryForKey(kPendingExchangeKey)["id"].stringValue() != id) return;
  defaults->removeObjectForKey(kPendingExchangeKey);
  defaults->synchronize();
}

long KMToMoneyVC::tableViewNumberOfRowsInSection(uikit::UITableView&, long) {
  return static_cast<long>(dataArray.count());
}

uikit::UITableViewCellPtr KMToMoneyVC::tableViewCellForRowAtIndexPath(uikit::UITableView& table,
                                                                      const uikit::NSIndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifierForIndexPath(MyAccountTVCell::kIdentifier, path);
  if (auto row = std::dynamic_pointer_cast<MyAccountTVCell>(cell)) row->configureWithDic(dataArray[path.row]);
  return cell;
}

void KMToMoneyVC::tableViewDidSelectRowAtIndexPath(uikit::UITableView& table, const uikit::NSIndexPath& path) {
  // Deselecting comes before the isInBuying check, so an ignored tap does not leave its row
  // highlighted.
  table.deselectRowAtIndexPath(path, true);
  const Value offer = dataArray[path.row];
  if (isInBuying) return;
  isInBuying = true;
  // Only this part touches the screen, so only this part is bound to its life. The request's own
  // handler works with static calls and captured values. After a failure the label keeps its old
  // mileage, and taps are accepted again.
  const auto ended = whileAlive([this](const Value& reply, bool success) {
    isInBuying = false;
    if (success) myAccountLabel->setText(reply["km"].stringValue());
  });
  const std::string id = exchangeIdFor(offer);
  // Read at the tap and captured, so the balance in the reply is reported for the user who made
  // the exchange, even if someone else has logged in by then.
  const std::string uid = UserManager::currentUidForRequests();
  AuthorizeURL::sharedInstance().startWithM(
      "Live", "addMoney",
      Value::Dictionary{
          {"money", offer["money"]}, {"km", offer["cost"]}, {"type", kExchangeType}, {kExchangeIdKey, id}},
      true, true, true, true,
      [ended, id, uid](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
        if (success) {
          confirmExchange(id);
          UserManager::sharedInstance()->balanceChanged(uid, reply);
        }
        ended(reply, success);
      },
      screenRequests());
}
