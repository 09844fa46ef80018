#pragma once
// StoreCredit: tells the application server about a bought store
// transaction ("Live"/"addMoney") and finishes the transaction in the store's
// queue only once the server confirmed the credit. The request carries the
// offer's "money" (when known) and what the server checks: the store's
// "transaction_id" and signed "receipt", and the buyer's uid the transaction
// kept ("buyer_uid", when it has one), so the server credits the account that
// paid whoever is logged in when the credit is made. A transaction whose
// credit failed stays in the queue and is delivered again at the next launch.
// The balance the server answers for a credit is the buyer's and is kept
// for them (UserManager::balanceChanged), whoever waits for it.
//
// Thread safety: main thread only.

#include <functional>
#include <string>

#include "Src/core/AuthorizeURL.h"
#include "platform/services/store/StoreKit.h"

class StoreCredit {
 public:
  static constexpr const char* kBuyerKey = "buyer_uid";

  // (reply, credited)
  using Completion = std::function<void(const foundation::Value& reply, bool credited)>;

  // Wait view and both messages on, as the balance screen asks; a credit of
  // a transaction left from an earlier run goes silently.
  struct Presentation {
    bool waitView = true;
    bool messages = true;
  };

  // The credit outlives any screen; `owner` says whose its wait view is.
  static void send(const services::SKPaymentTransaction& transaction, const std::string& money,
                   Presentation presentation, Completion completion, const RequestOwner& owner);
};
