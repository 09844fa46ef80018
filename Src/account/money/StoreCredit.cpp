/*
 * Reports a store transaction to the server and, on success, finishes it and passes on the buyer's
 * balance before calling the completion. The reply handler holds its own copies of the transaction
 * and the completion, so the caller need not wait for it.
 */
#include "Src/account/money/StoreCredit.h"

#include "Src/core/UserManager.h"

void StoreCredit::send(const services::SKPaymentTransaction& transaction, const std::string& money,
                       Presentation presentation, Completion completion, const RequestOwner& owner) {
  foundation::Value::Dictionary parameters{{"transaction_id", transaction.transactionIdentifier},
                                           {"receipt", transaction.transactionReceipt}};
  // An empty amount or buyer is left out of the request, not sent as an empty string.
  if (!money.empty()) parameters["money"] = money;
  if (!transaction.applicationUsername.empty()) parameters[kBuyerKey] = transaction.applicationUsername;
  AuthorizeURL::sharedInstance().startWithM(
      "Live", "addMoney", foundation::Value(parameters), presentation.waitView, presentation.messages,
      presentation.messages, true,
      [transaction, completion](const auto&, const foundation::Value& reply, bool success, const auto&) {
        if (success) {
          services::SKPaymentQueue::defaultQueue().finishTransaction(transaction);
          UserManager::sharedInstance()->balanceChanged(transaction.applicationUsername, reply);
        }
        // Runs after success and failure alike, and last, so the balance has already been passed
        // on. An empty completion is allowed.
        if (completion) completion(reply, success);
      },
      owner);
}
