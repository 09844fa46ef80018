// The world's money: gifts, balances, recharge offers, store credit, WeChat
// orders and the mileage exchange. Every amount comes from the world's own
// tables; nothing the client says about an amount is credited.
#include <algorithm>
#include <exception>

#include "Src/core/data/BalanceVersion.h"
#include "Src/live/session/LiveSessionSettings.h"
#include "Src/live/session/VelqMacroFile.h"
#include "platform/services/store/StoreReceipt.h"
#include "tests/peers/world/LocalWorld.h"
#include "tests/peers/world/WorldReplies.h"

namespace peers {
namespace {

using foundation::Value;

// The whole text as a number; `fallback` when it is none.
long long parsedNumber(const std::string& text, long long fallback) {
  try {
    std::size_t used = 0;
    // stoll throws both when there are no digits and when the number does not fit; either way the
    // catch below gives the fallback.
    const long long value = std::stoll(text, &used);
    // `used` is how many characters were read. "12abc" yields 12 with 2 of 5 used, so the fallback
    // is returned instead of 12.
    return used == text.size() ? value : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

// Writes the balance as text together with its version, so a reply never has one without the
// other. Handlers that change the balance call this afterwards, to report the new figure.
void LocalWorld::Books::tellBalance(Value& payload) const {
  payload.setObject(std::to_string(balance), "money");
  payload.setObject(balanceVersion, BalanceVersion::kKey);
}

// Fills the tables without taking mutex_, so it has to finish before handlers can run. Offers are
// appended, while a later exchange rate with the same km replaces the earlier one. It fails, with
// `error` set, when either table ends up empty.
bool LocalWorld::readMoney(const Value& money, std::string& error) {
  orderType_ = money["order_type"].intValue();
  for (const Value& offer : money["offers"].arrayValue()) {
    // The order of offers matters: createOrder takes the position in this list as the goods
    // number.
    offers_.push_back({offer["product"].stringValue(), offer["money"].longLongValue(), offer["price"].stringValue(),
                       offer["refusal"].stringValue()});
  }
  for (const Value& rate : money["exchange"].arrayValue()) {
    exchangeRates_[rate["km"].longLongValue()] = rate["money"].longLongValue();
  }
  if (offers_.empty() || exchangeRates_.empty()) return error = "money.json: offers and exchange rates", false;
  return true;
}

// addMoney stands for two operations, a store credit and a mileage exchange, told apart by the
// request's type.
void LocalWorld::installMoney(AppServer& server) {
  server.setHandler("Live", "giftList", [this](const AppRequest& r) { return giftList(r); });
  server.setHandler("Live", "gifts", [this](const AppRequest& r) { return sendGift(r); });
  server.setHandler("Charge", "getList", [this](const AppRequest& r) { return chargeList(r); });
  server.setHandler("User", "getMoney", [this](const AppRequest& r) { return getMoney(r); });
  server.setHandler("Live", "addMoney", [this](const AppRequest& r) { return addMoney(r); });
  server.setHandler("Charge", "createOrder", [this](const AppRequest& r) { return createOrder(r); });
}

// An unknown uid reads as 0, the same as an empty account. find is used because at() would throw.
long long LocalWorld::balance(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  const auto found = books_.find(uid);
  return found == books_.end() ? 0 : found->second.balance;
}

long long LocalWorld::mileage(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  const auto found = books_.find(uid);
  return found == books_.end() ? 0 : found->second.mileage;
}

// A gift raises this and the mileage alike, but an exchange lowers only the mileage, so the two
// drift apart once mileage is spent.
long long LocalWorld::giftIncome(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  const auto found = books_.find(uid);
  return found == books_.end() ? 0 : found->second.giftIncome;
}

// Counts transactions credited for the first time; a receipt presented again does not raise it.
int LocalWorld::storeCredits() const {
  std::lock_guard lock(mutex_);
  return storeCredits_;
}

// Needs no login: the gifts are listed for anyone, and the balance is added only when the caller
// is known.
AppReply LocalWorld::giftList(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  std::lock_guard lock(mutex_);
  Value list = Value::makeArray();
  for (const Gift& gift : gifts_) {
    list.addObject(Value::Dictionary{{"id", gift.id},
                                     {"type", gift.type},
                                     {"name", gift.name},
                                     {"pic", pictureURL(gift.picture)},
                                     {"is_combo", gift.combo ? 1 : 0},
                                     {"price", gift.price}});
  }
  Value payload = Value::Dictionary{{"list", list}};
  if (me) books_.at(me->id).tellBalance(payload);
  return accepted("", payload);
}

// Moves the price from the giver's balance to the host's mileage. With a balance of 100 and a
// price of 30, the giver keeps 70 and the host's mileage and giftIncome each grow by 30. The check
// and both changes share one lock, so two sends at once cannot spend the same money.
AppReply LocalWorld::sendGift(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  const WorldTraveller* host = traveller(request.param("live_uid"));
  if (!host || host->id == me->id) return refusal(kNoSuchPersonMessage);
  Value detail;
  std::string giverName;
  SaleListener listener;
  {
    std::lock_guard lock(mutex_);
    const auto gift =
        std::find_if(gifts_.begin(), gifts_.end(), [&](const Gift& g) { return g.id == request.param("gift_id"); });
    if (gift == gifts_.end()) return refusal("礼物不存在");
    Books& buyer = books_.at(me->id);
    // Tested before anything changes, so a refused gift leaves both books as they were. A balance
    // equal to the price is enough. The reply has a flag of its own instead of going through
    // refusal().
    if (buyer.balance < gift->price) return AppReply::envelope(kLowBalanceFlag, kLowBalanceMessage);
    buyer.changeBalance(-gift->price);
    Books& receiver = books_.at(host->id);
    receiver.mileage += gift->price;
    receiver.giftIncome += gift->price;
    detail = Value::Dictionary{{"type", gift->type},
                               {"gift_id", gift->id},
                               // One sender's sends of one gift share the combo key.
                               {"messageId", me->id + "_" + gift->id},
                               {"price", std::to_string(gift->price)},
                               {"name", gift->name},
                               {"pic", pictureURL(gift->picture)},
                               {"viewer_text", "送了一个" + gift->name},
                               {"liver_text", "送给你一个" + gift->name}};
    // Comes after the debit, so the detail carries the balance that is left.
    buyer.tellBalance(detail);
    // Set last because the check value is worked out from the detail as it stands: a key added
    // after this call could not be reflected in "temp".
    detail.setObject(
        VelqMacroFile::giftCheckValueWithDetail(detail, LiveSessionSettings::fromEnvironment().giftCheckText), "temp");
    // The giver as the room knows them now, a new name and all.
    giverName = profiles_.at(me->id)["username"].stringValue();
    // Copied under the lock so that it can be called once the lock is gone; detail and giverName
    // are declared outside the block for the same reason.
    listener = saleListener_;
  }
  // Outside the lock: the listener sends into the messaging server.
  if (listener) listener(host->id, me->id, giverName, detail);
  return accepted("", detail);
}

// Lists the offers in table order, which is the numbering createOrder expects. An offer with a
// refusal text is listed like the others and is turned down only when someone tries to buy it.
AppReply LocalWorld::chargeList(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  std::lock_guard lock(mutex_);
  Value list = Value::makeArray();
  for (const Offer& offer : offers_) {
    list.addObject(Value::Dictionary{
        {"InAppPurchaseId", offer.productId}, {"money", std::to_string(offer.money)}, {"price", offer.price}});
  }
  Value payload = Value::Dictionary{{"order_type", orderType_}, {"list", list}};
  books_.at(me->id).tellBalance(payload);
  return accepted("", payload);
}

AppReply LocalWorld::getMoney(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  std::lock_guard lock(mutex_);
  Value payload = Value::makeDictionary();
  books_.at(me->id).tellBalance(payload);
  return accepted("", payload);
}

// Settles who is asking, so both branches get a known traveller. Any type other than the exchange
// one is handled as a store credit.
AppReply LocalWorld::addMoney(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  return request.param("type") == kExchangeType ? exchange(request, *me) : storeCredit(request, *me);
}

// Credits a store purchase once. The buyer, the receipt and the offer are checked in turn, and
// only then is the transaction recorded and the offer's own amount added.
AppReply LocalWorld::storeCredit(const AppRequest& request, const WorldTraveller& buyer) {
  // The store kept who paid: a credit names that buyer and is theirs alone;
  // one naming nobody could go to whoever happens to ask, so it is refused.
  if (request.param(kBuyerKey) != buyer.id) return refusal(kNotTheBuyerMessage);
  // The product and the transaction are read from the verified receipt. The transaction_id in the
  // request has to match it but is not used for anything else.
  const auto receipt = services::StoreReceipt::verify(request.param("receipt"), receiptKey_);
  if (!receipt || receipt->transactionIdentifier != request.param("transaction_id")) {
    return refusal(kBadReceiptMessage);
  }
  std::lock_guard lock(mutex_);
  const auto offer = std::find_if(offers_.begin(), offers_.end(),
                                  [&](const Offer& o) { return o.productId == receipt->productIdentifier; });
  if (offer == offers_.end()) return refusal(kBadReceiptMessage);
  // Returns before the transaction is recorded, so a refused product does not mark its receipt as
  // credited.
  if (!offer->refusal.empty()) return refusal(offer->refusal);
  Books& books = books_.at(buyer.id);
  // insert reports true only the first time an id is seen. With a balance of 100 and an offer of
  // 60, the first request gives 160; a repeat is accepted too but still answers 160.
  if (creditedTransactions_.insert(receipt->transactionIdentifier).second) {
    books.changeBalance(offer->money);
    ++storeCredits_;
  }
  Value payload = Value::makeDictionary();
  books.tellBalance(payload);
  return accepted("充值成功", payload);
}

// The client names both sides of the trade, and they must match one row of the table. With a row
// of 100 km for 40, a traveller with 250 km ends with 150 km and 40 more in balance.
AppReply LocalWorld::exchange(const AppRequest& request, const WorldTraveller& buyer) {
  const long long cost = parsedNumber(request.param("km"), -1);
  const long long money = parsedNumber(request.param("money"), -1);
  std::lock_guard lock(mutex_);
  const auto rate = exchangeRates_.find(cost);
  // Text that is no whole number arrives here as -1 and is refused like any other amount without a
  // row.
  if (rate == exchangeRates_.end() || rate->second != money) return refusal("兑换数额不对");
  Books& books = books_.at(buyer.id);
  if (books.mileage < cost) return refusal(kLowMileageMessage);
  books.mileage -= cost;
  books.changeBalance(money);
  Value payload = Value::Dictionary{{"km", std::to_string(books.mileage)}};
  books.tellBalance(payload);
  return accepted("兑换成功", payload);
}

// Opens an order but credits nothing; the money arrives when payOrder is called with the prepay
// id.
AppReply LocalWorld::createOrder(const AppRequest& request) {
  const WorldTraveller* me = caller(request);
  if (!me) return refusal(kNotLoggedInMessage);
  const long long goods = parsedNumber(request.param("goods"), -1);
  std::lock_guard lock(mutex_);
  // Goods is a position counted from 0, so three offers allow 0 to 2. The -1 from unreadable text
  // fails the first test, before the cast to an unsigned index.
  if (goods < 0 || goods >= static_cast<long long>(offers_.size())) return refusal("没有这个商品");
  const Offer& offer = offers_[static_cast<std::size_t>(goods)];
  if (!offer.refusal.empty()) return refusal(offer.refusal);
  // Taken after the refusals above, so they use up no number. The number makes the prepay id
  // unique and later gives openOrdersOf its order.
  const int number = nextOrder_++;
  const std::string prepayId = "prepay" + std::to_string(number);
  // The amount is stored with the order, so payOrder needs no second look at the offers.
  openOrders_[prepayId] = {me->id, offer.money, number};
  return accepted("", Value::Dictionary{{"retcode", 0},
                                        {"partnerid", "1900000109"},
                                        {"prepayid", prepayId},
                                        {"noncestr", "n" + prepayId},
                                        {"timestamp", "1700000000"},
                                        {"package", "Sign=WXPay"},
                                        {"sign", "signed-" + prepayId}});
}

std::vector<std::string> LocalWorld::openOrdersOf(const std::string& uid) const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<int, std::string>> numbered;
  for (const auto& [prepayId, order] : openOrders_) {
    if (order.buyer == uid) numbered.emplace_back(order.number, prepayId);
  }
  // Sorted by the number and not by the id, because as text "prepay10" comes before "prepay9". The
  // result runs from oldest to newest.
  std::sort(numbered.begin(), numbered.end());
  std::vector<std::string> ids;
  for (const auto& entry : numbered) ids.push_back(entry.second);
  return ids;
}

void LocalWorld::setOrderType(int type) {
  std::lock_guard lock(mutex_);
  orderType_ = type;
}

// Reads offers_ without the lock, which holds only as long as the table stays unchanged after
// readMoney.
std::vector<std::pair<std::string, std::string>> LocalWorld::storeProducts() const {
  std::vector<std::pair<std::string, std::string>> products;
  for (const Offer& offer : offers_) products.emplace_back(offer.productId, offer.price);
  return products;
}

// Credits the buyer kept in the order, then removes it, so a second call with the same id returns
// false and pays nothing.
bool LocalWorld::payOrder(const std::string& prepayId) {
  std::lock_guard lock(mutex_);
  const auto order = openOrders_.find(prepayId);
  if (order == openOrders_.end()) return false;
  // Must come before the erase, which would leave `order` pointing at nothing.
  books_.at(order->second.buyer).changeBalance(order->second.money);
  openOrders_.erase(order);
  return true;
}

}  // namespace peers
