/*
 * Answers an account's money requests and keeps its balance, mileage, offers and orders in memory.
 * Server threads enter through the handlers that install() registers, tests through the public
 * setters and payOrder(); both sides share one mutex. Credits and exchanges check the request
 * first, then move the balance through changeBalance(), and their success replies pass through
 * withBalance(), so the amount and its version are read under the same lock as the change. An
 * order credits nothing until payOrder() is called.
 */
#include "tests/peers/appserver/AccountBook.h"

#include "Src/core/data/BalanceVersion.h"
#include "platform/services/store/StoreReceipt.h"

namespace peers {
namespace {

constexpr const char* kExchangeType = "1";

// Accepts a number only when it fills the whole text: "12" gives 12, while "12a" stops after two
// of three characters and gives the fallback. Empty or out-of-range text makes stoi throw, which
// ends in the fallback too.
int parsedInt(const std::string& text, int fallback) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(text, &used);
    return used == text.size() ? value : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

}  // namespace

const std::map<int, int>& AccountBook::exchangeRates() {
  static const std::map<int, int> rates = {{1000, 100}, {2000, 200}, {5000, 500}, {10000, 1000}};
  return rates;
}

AccountBook::AccountBook(std::string receiptKey) : receiptKey_(std::move(receiptKey)) {}

// The handlers capture this book by pointer, so it must outlive their use by the server. Those
// that call storeCredit(), exchange() or createOrder() take no lock here, because these methods
// lock the non-recursive mutex themselves.
void AccountBook::install(AppServer& server) {
  server.setHandler("Charge", "getList", [this](const AppRequest&) {
    std::lock_guard<std::mutex> lock(mutex_);
    return AppReply::envelope(1, "", withBalance({{"order_type", orderType_}, {"list", offerList()}}));
  });
  server.setHandler("Live", "addMoney", [this](const AppRequest& request) {
    return request.param("type") == kExchangeType ? exchange(request) : storeCredit(request);
  });
  server.setHandler("User", "getMoney", [this](const AppRequest&) {
    std::lock_guard<std::mutex> lock(mutex_);
    return AppReply::envelope(1, "", withBalance({}));
  });
  server.setHandler("Charge", "createOrder", [this](const AppRequest& request) { return createOrder(request); });
}

// Takes no lock, so the caller must hold the mutex; otherwise the amount and its version could
// come from two different changes.
foundation::Value AccountBook::withBalance(foundation::Value::Dictionary payload) const {
  payload["money"] = std::to_string(balance_);
  payload[BalanceVersion::kKey] = balanceVersion_;
  return payload;
}

// Every change of the balance goes through here, with the mutex held, so that the version moves
// along with the amount.
void AccountBook::changeBalance(long long by) {
  balance_ += by;
  ++balanceVersion_;
}

foundation::Value AccountBook::offerList() const {
  foundation::Value::Array list;
  for (const RechargeOffer& offer : offers_) {
    list.push_back(foundation::Value::Dictionary{
        {"InAppPurchaseId", offer.productId}, {"money", std::to_string(offer.money)}, {"price", offer.price}});
  }
  return list;
}

AppReply AccountBook::storeCredit(const AppRequest& request) {
  // The store kept who paid: a credit of their purchase is theirs alone.
  const std::string buyer = request.param(kBuyerKey);
  if (!buyer.empty() && buyer != request.param("Luid")) return AppReply::envelope(0, kNotTheBuyerMessage);
  // Needs no lock: it reads the request and the receipt key, which is const.
  const auto receipt = services::StoreReceipt::verify(request.param("receipt"), receiptKey_);
  std::lock_guard<std::mutex> lock(mutex_);
  if (!receipt || receipt->transactionIdentifier != request.param("transaction_id")) {
    return AppReply::envelope(0, "购买凭证无效");
  }
  const auto offer = std::find_if(offers_.begin(), offers_.end(),
                                  [&](const RechargeOffer& o) { return o.productId == receipt->productIdentifier; });
  if (offer == offers_.end()) return AppReply::envelope(0, "购买凭证无效");
  // insert() reports true just for an identifier not yet in the set, so a repeated transaction
  // skips the credit and still gets the success reply with the current balance.
  if (creditedTransactions_.insert(receipt->transactionIdentifier).second) {
    changeBalance(offer->money);
    ++storeCredits_;
  }
  return AppReply::envelope(1, "充值成功", withBalance({}));
}

AppReply AccountBook::exchange(const AppRequest& request) {
  // The fallback -1 is neither a cost nor a gain in the rate table, so missing or malformed
  // numbers end in the refusal below.
  const int cost = parsedInt(request.param("km"), -1);
  const int money = parsedInt(request.param("money"), -1);
  std::lock_guard<std::mutex> lock(mutex_);
  const auto rate = exchangeRates().find(cost);
  if (rate == exchangeRates().end() || rate->second != money) return AppReply::envelope(0, "兑换数额不对");
  if (mileage_ < cost) return AppReply::envelope(0, "里程不足");
  // Both checks have passed by now, so a refusal changes nothing. With 2500 mileage, "km" 2000 and
  // "money" 200, 500 mileage is left and the balance grows by 200.
  mileage_ -= cost;
  changeBalance(money);
  return AppReply::envelope(1, "兑换成功", withBalance({{"km", std::to_string(mileage_)}}));
}

AppReply AccountBook::createOrder(const AppRequest& request) {
  const int goods = parsedInt(request.param("goods"), -1);
  std::lock_guard<std::mutex> lock(mutex_);
  if (goods < 0 || goods >= static_cast<int>(offers_.size())) return AppReply::envelope(0, "没有这个商品");
  const std::string prepayId = "prepay" + std::to_string(nextOrder_++);
  // The amount is fixed when the order is made, so a later setOffers() does not alter what
  // payOrder() credits.
  openOrders_[prepayId] = offers_[static_cast<std::size_t>(goods)].money;
  return AppReply::envelope(1, "", foundation::Value::Dictionary{{"retcode", 0},
                                                                 {"partnerid", "1900000109"},
                                                                 {"prepayid", prepayId},
                                                                 {"noncestr", "n" + prepayId},
                                                                 {"timestamp", "1700000000"},
                                                                 {"package", "Sign=WXPay"},
                                                                 {"sign", "signed-" + prepayId}});
}

bool AccountBook::payOrder(const std::string& prepayId) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto order = openOrders_.find(prepayId);
  if (order == openOrders_.end()) return false;
  // Credit before erasing: erase() invalidates the iterator that holds the amount.
  changeBalance(order->second);
  openOrders_.erase(order);
  return true;
}

void AccountBook::setBalance(long long money) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Expressed as a difference so that the version advances as well: from 300 to 500 is a change of
  // 200. Setting the same amount again still raises the version.
  changeBalance(money - balance_);
}

long long AccountBook::balance() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return balance_;
}

void AccountBook::setMileage(long long km) {
  std::lock_guard<std::mutex> lock(mutex_);
  mileage_ = km;
}

long long AccountBook::mileage() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return mileage_;
}

void AccountBook::setOrderType(int orderType) {
  std::lock_guard<std::mutex> lock(mutex_);
  orderType_ = orderType;
}

void AccountBook::setOffers(std::vector<RechargeOffer> offers) {
  std::lock_guard<std::mutex> lock(mutex_);
  offers_ = std::move(offers);
}

int AccountBook::storeCredits() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return storeCredits_;
}

}  // namespace peers
