/*
 * Runs a store purchase from the product request to the outcome, and picks up transactions that
 * belong to no running purchase. The product's answer leads to a payment, and the queue later
 * delivers its transaction, which is sorted by state. A purchased one goes to the caller's block
 * if it matches the current product; otherwise it is credited here or held for its buyer. The
 * product id and block are single fields, so a new purchase replaces the former ones.
 */
#include "Src/account/money/InAppPurchase.h"

#include "Src/account/money/StoreCredit.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/UserManager.h"
#include "platform/foundation/NotificationCenter.h"

std::shared_ptr<InAppPurchase> InAppPurchase::sharedInstance() {
  return SharedInstance<InAppPurchase>::get([] {
    auto purchase = std::make_shared<InAppPurchase>();
    // Not done in a constructor: initBuy uses weak_from_this and shared_from_this, which work only
    // once a shared_ptr owns the object.
    purchase->initBuy();
    return purchase;
  });
}

void InAppPurchase::initBuy() {
  services::SKPaymentQueue::defaultQueue().addTransactionObserver(weak_from_this());
  foundation::NotificationCenter::defaultCenter().addObserver(
      shared_from_this(), UserManager::kLoginStateChangeNotification,
      lifeline_.bind(this, [this](const foundation::Notification& note) {
        // The notice carries the login state as a boolean; a logout leaves the held transactions
        // where they are.
        if (note.object.boolValue()) creditHeldOfLoggedInUser();
      }));
}

void InAppPurchase::buySomethingWithProduceId(const std::string& produceId, CompleteBlock completeBlock) {
  produceId_ = produceId;
  completeBlock_ = std::move(completeBlock);
  getAppleProduceInfo();
}

void InAppPurchase::getAppleProduceInfo() {
  waitSign_.ask();
  // Held in a member so the request stays alive after this method returns, until its answer comes.
  request_ = std::make_shared<services::SKProductsRequest>(std::set<std::string>{produceId_});
  request_->setDelegate(weak_from_this());
  request_->start();
}

void InAppPurchase::productsRequestDidReceiveResponse(services::SKProductsRequest&,
                                                      const std::vector<services::SKProduct>& products) {
  if (!products.empty()) {
    // The buyer stays with the transaction: a credit made at a later launch
    // goes to them, not to whoever is logged in then.
    services::SKPaymentQueue::defaultQueue().addPayment(products.front(), UserManager::currentUidForRequests());
    return;
  }
  // No payment follows, so no transaction will arrive to give the sign back later. The empty
  // transaction in the report tells of no purchase to credit.
  waitSign_.giveBack();
  report(false, kNoProductMessage, {});
}

void InAppPurchase::requestDidFailWithError(services::SKProductsRequest&, const std::string&) {
  waitSign_.giveBack();
  report(false, kProductRequestFailedMessage, {});
}

void InAppPurchase::paymentQueueUpdatedTransactions(services::SKPaymentQueue&,
                                                    const std::vector<services::SKPaymentTransaction>& transactions) {
  for (const services::SKPaymentTransaction& transaction : transactions) {
    switch (transaction.transactionState) {
      case services::SKPaymentTransactionState::Purchased:
        completeTransaction(transaction);
        break;
      case services::SKPaymentTransactionState::Failed:
        failedTransaction(transaction);
        break;
      case services::SKPaymentTransactionState::Restored:
        restoreTransaction(transaction);
        break;
      case services::SKPaymentTransactionState::Purchasing:
      case services::SKPaymentTransactionState::Deferred:
        // Neither state is an outcome: nothing is reported, and a later update of the same
        // transaction brings the result.
        break;
    }
  }
}

void InAppPurchase::completeTransaction(const services::SKPaymentTransaction& transaction) {
  waitSign_.giveBack();
  // Until a purchase is started after launch, the product id is empty and there is no block, so
  // transactions left from an earlier run go on to creditRecovered.
  if (!produceId_.empty() && transaction.productIdentifier == produceId_ && completeBlock_) {
    // The purchase running now: its caller credits it with the offer's amount.
    report(true, "", transaction);
    return;
  }
  // Bought earlier (or for a purchase whose screen is gone).
  creditRecovered(transaction);
}

void InAppPurchase::creditRecovered(const services::SKPaymentTransaction& transaction) {
  const std::string& buyer = transaction.applicationUsername;
  // Nobody can tell whose purchase names no buyer: it stays unfinished in the
  // store's queue rather than going to whoever is logged in.
  if (buyer.empty()) return;
  if (buyer != UserManager::currentUidForRequests()) {
    // Keyed by transaction id, so one delivered twice is held, and later credited, only once.
    heldCredits_[transaction.transactionIdentifier] = transaction;
    return;
  }
  // No block and no screen are involved, so the request belongs to the app.
  StoreCredit::send(transaction, "", StoreCredit::Presentation{false, false}, nullptr, RequestOwner::app());
}

void InAppPurchase::creditHeldOfLoggedInUser() {
  const std::string uid = UserManager::currentUidForRequests();
  for (auto held = heldCredits_.begin(); held != heldCredits_.end();) {
    if (held->second.applicationUsername != uid) {
      ++held;
      continue;
    }
    StoreCredit::send(held->second, "", StoreCredit::Presentation{false, false}, nullptr, RequestOwner::app());
    // erase returns the next entry, so only the skipping branch above advances the iterator
    // itself.
    held = heldCredits_.erase(held);
  }
}

void InAppPurchase::failedTransaction(const services::SKPaymentTransaction& transaction) {
  waitSign_.giveBack();
  // A cancellation by the user arrives as a failure too and differs only by its error code.
  report(false, transaction.errorCode == services::SKErrorPaymentCancelled ? kCancelledMessage : kFailedMessage,
         transaction);
  // There is nothing to credit, so the transaction is finished here; left unfinished, it would
  // stay in the queue. A purchased one is not finished in this class, as its credit has to come
  // first.
  services::SKPaymentQueue::defaultQueue().finishTransaction(transaction);
}

void InAppPurchase::restoreTransaction(const services::SKPaymentTransaction&) { waitSign_.giveBack(); }

void InAppPurchase::report(bool success, const std::string& message,
                           const services::SKPaymentTransaction& transaction) {
  // Nothing is called if no purchase has set a block, as when the queue delivers an old failure at
  // launch.
  if (completeBlock_) completeBlock_(produceId_, success, message, transaction);
}
