#pragma once
// The money side of the local application server for one account: the
// balance, the received mileage, the recharge offers and the WeChat orders.
// Installed on an AppServer, it answers:
// - "Charge"/"getList": the balance, the order type and the offers;
// - "Live"/"addMoney" without "type": a store credit. The request must carry
//   "transaction_id" and "receipt"; the receipt must be signed with the
//   store's key, name that transaction and an offer's product. The offer's
//   own amount is credited (not the client's "money"), once per transaction:
//   a transaction credited before is answered with the balance, unchanged.
//   A credit naming its buyer ("buyer_uid") is refused to any other caller
//   ("Luid");
// - "Live"/"addMoney" with "type" "1": a mileage exchange, computed from the
//   server's own rate table; a "money"/"km" pair not in it, or more mileage
//   than the account has, is refused; it answers the mileage and balance
//   left;
// - "User"/"getMoney": the balance;
// - "Charge"/"createOrder": a WeChat order for the offer at "goods", credited
//   when payOrder() is called with its prepay id (the payment's notice).
// Every balance answered goes with its number (BalanceVersion), one higher at
// each change of the balance.
//
// Thread safety: every public member may be called from any thread; the
// handlers run on the server's threads.

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tests/peers/appserver/AppServer.h"

namespace peers {

struct RechargeOffer {
  std::string productId;  // the store's product identifier
  int money = 0;          // balance the offer adds
  std::string price;      // price as shown
};

class AccountBook {
 public:
  static constexpr const char* kBuyerKey = "buyer_uid";
  static constexpr const char* kNotTheBuyerMessage = "这笔购买不属于当前账号";

  // Mileage cost -> balance gained, the exchange's rate table.
  static const std::map<int, int>& exchangeRates();

  explicit AccountBook(std::string receiptKey);
  void install(AppServer& server);

  void setBalance(long long money);
  long long balance() const;
  void setMileage(long long km);
  long long mileage() const;
  void setOrderType(int orderType);
  void setOffers(std::vector<RechargeOffer> offers);
  // Credits the WeChat order with this prepay id, once; false when unknown.
  bool payOrder(const std::string& prepayId);
  // How many times store transactions were credited.
  int storeCredits() const;

 private:
  AppReply storeCredit(const AppRequest& request);
  AppReply exchange(const AppRequest& request);
  AppReply createOrder(const AppRequest& request);
  foundation::Value offerList() const;
  // `payload` with the balance and its number; under the lock.
  foundation::Value withBalance(foundation::Value::Dictionary payload) const;
  void changeBalance(long long by);

  const std::string receiptKey_;
  mutable std::mutex mutex_;
  long long balance_ = 0;
  long long balanceVersion_ = 0;
  long long mileage_ = 0;
  int orderType_ = 2;
  std::vector<RechargeOffer> offers_;
  std::set<std::string> creditedTransactions_;
  std::map<std::string, int> openOrders_;  // prepay id -> money
  int storeCredits_ = 0;
  int nextOrder_ = 1;
};

}  // namespace peers
