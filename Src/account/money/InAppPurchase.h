#pragma once
// InAppPurchase: buys one product through the platform store. The one
// instance observes the store's default payment queue for the life of the
// process. A purchase asks the store for the product, pays for it and reports
// (product id, success, message, transaction) to the last completion set.
// The transaction of a reported purchase stays unfinished: the caller credits
// it on the server (StoreCredit), which finishes it. A bought transaction
// that is not the running purchase (one left from an earlier run) is
// credited here, silently, and finished once the server confirmed it; one
// whose buyer is not the one logged in is held (unfinished) until its buyer
// logs in, so it is never credited to whoever happens to be logged in; one
// that names no buyer stays unfinished in the store's queue.
//
// Thread safety: main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Src/ui/WaitSign.h"
#include "platform/foundation/Lifeline.h"
#include "platform/services/store/StoreKit.h"

class InAppPurchase : public services::SKProductsRequestDelegate,
                      public services::SKPaymentTransactionObserver,
                      public std::enable_shared_from_this<InAppPurchase> {
 public:
  static constexpr const char* kNoProductMessage = "没有查询到你要购买的商品的信息";
  static constexpr const char* kProductRequestFailedMessage = "获得商品信息失败，请重试";
  static constexpr const char* kCancelledMessage = "你取消了购买";
  static constexpr const char* kFailedMessage = "没有购买成功";

  using CompleteBlock = std::function<void(const std::string& produceId, bool success, const std::string& message,
                                           const services::SKPaymentTransaction& transaction)>;

  // Created on first use (the app's launch asks for it, so transactions left
  // from an earlier run are credited); a relaunch in a test drops it with
  // SharedInstance<InAppPurchase>::set(nullptr).
  static std::shared_ptr<InAppPurchase> sharedInstance();

  void buySomethingWithProduceId(const std::string& produceId, CompleteBlock completeBlock);
  const std::string& produceId() const { return produceId_; }

  void productsRequestDidReceiveResponse(services::SKProductsRequest&,
                                         const std::vector<services::SKProduct>& products) override;
  void requestDidFailWithError(services::SKProductsRequest&, const std::string& error) override;
  void paymentQueueUpdatedTransactions(services::SKPaymentQueue& queue,
                                       const std::vector<services::SKPaymentTransaction>& transactions) override;

 private:
  void initBuy();
  void getAppleProduceInfo();
  void completeTransaction(const services::SKPaymentTransaction& transaction);
  void failedTransaction(const services::SKPaymentTransaction& transaction);
  void restoreTransaction(const services::SKPaymentTransaction& transaction);
  // Credits a transaction left from an earlier run now, or holds it until
  // its buyer is logged in.
  void creditRecovered(const services::SKPaymentTransaction& transaction);
  // Credits the held transactions of the user now logged in.
  void creditHeldOfLoggedInUser();
  void report(bool success, const std::string& message, const services::SKPaymentTransaction& transaction);

  std::string produceId_;
  CompleteBlock completeBlock_;
  std::shared_ptr<services::SKProductsRequest> request_;
  WaitSign waitSign_;  // held from asking the store for the product to the purchase's end
  // Recovered transactions waiting for their buyer, by transaction id.
  std::map<std::string, services::SKPaymentTransaction> heldCredits_;
  foundation::Lifeline lifeline_;  // the log-in notices it observes
};
