#pragma once
// A simulation of the platform store: product requests answered from the
// simulation's catalogue, and the default payment queue whose transactions
// are kept in a file until the app finishes them, so a transaction left
// unfinished is delivered again to the observer of the next run. Every
// purchased transaction carries a receipt the store signed (StoreReceipt).
// Tests script the catalogue and the outcome of the next request or payment
// through StoreSimulation.
//
// Answers and transaction updates reach observers and delegates on the main
// queue, one update per state change, as the store sends them.
//
// The queue's file is replaced whole at each change: written beside it,
// flushed to disk and renamed over it only once complete, readable by the
// owner alone. A change that cannot be written leaves the file as it was
// and isSaved() false until a later change is written.
//
// Thread safety: main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace services {

enum class SKPaymentTransactionState { Purchasing = 0, Purchased = 1, Failed = 2, Restored = 3, Deferred = 4 };

// Error codes of a failed transaction.
inline constexpr int SKErrorUnknown = 0;
inline constexpr int SKErrorPaymentCancelled = 2;

struct SKProduct {
  std::string productIdentifier;
  std::string price;
};

struct SKPaymentTransaction {
  std::string transactionIdentifier;
  std::string productIdentifier;
  SKPaymentTransactionState transactionState = SKPaymentTransactionState::Purchasing;
  int errorCode = SKErrorUnknown;       // for a failed transaction
  std::string transactionReceipt;       // for a purchased transaction
  // Who paid, as the app named the buyer when it added the payment; kept
  // with the transaction so a credit made in a later run goes to the buyer.
  std::string applicationUsername;
};

class SKProductsRequest;

class SKProductsRequestDelegate {
 public:
  virtual ~SKProductsRequestDelegate() = default;
  virtual void productsRequestDidReceiveResponse(SKProductsRequest&, const std::vector<SKProduct>& products) = 0;
  virtual void requestDidFailWithError(SKProductsRequest&, const std::string& error) = 0;
};

class SKProductsRequest : public std::enable_shared_from_this<SKProductsRequest> {
 public:
  explicit SKProductsRequest(std::set<std::string> productIdentifiers);
  void setDelegate(const std::weak_ptr<SKProductsRequestDelegate>& delegate) { delegate_ = delegate; }
  // Answers later on the main queue; the request keeps itself alive until then.
  void start();

 private:
  std::set<std::string> productIdentifiers_;
  std::weak_ptr<SKProductsRequestDelegate> delegate_;
};

class SKPaymentQueue;

class SKPaymentTransactionObserver {
 public:
  virtual ~SKPaymentTransactionObserver() = default;
  virtual void paymentQueueUpdatedTransactions(SKPaymentQueue&, const std::vector<SKPaymentTransaction>&) = 0;
};

class SKPaymentQueue : public std::enable_shared_from_this<SKPaymentQueue> {
 public:
  static SKPaymentQueue& defaultQueue();
  // Drops the default queue; the next defaultQueue() reads the kept
  // transactions again, as the next run of the app does.
  static void resetDefaultQueueForTesting();

  explicit SKPaymentQueue(std::string storagePath);
  SKPaymentQueue(const SKPaymentQueue&) = delete;
  SKPaymentQueue& operator=(const SKPaymentQueue&) = delete;

  // Unfinished transactions are delivered to a new observer on the main queue.
  void addTransactionObserver(const std::weak_ptr<SKPaymentTransactionObserver>& observer);
  // `applicationUsername`: the buyer, carried by the transaction.
  void addPayment(const SKProduct& product, const std::string& applicationUsername = "");
  // Removes the transaction from the queue (and its file).
  void finishTransaction(const SKPaymentTransaction& transaction);
  // The transactions not yet finished.
  const std::vector<SKPaymentTransaction>& transactions() const { return transactions_; }
  // False when the last change could not be written to the queue's file.
  bool isSaved() const { return saved_; }

 private:
  void update(const SKPaymentTransaction& transaction);
  void notify(std::vector<SKPaymentTransaction> transactions);
  void load();
  void save();

  const std::string storagePath_;
  std::vector<SKPaymentTransaction> transactions_;
  std::vector<std::weak_ptr<SKPaymentTransactionObserver>> observers_;
  bool saved_ = true;
};

// What tests script of the store, and the key it signs receipts with.
class StoreSimulation {
 public:
  // The default signing key, shared with the application server's setting.
  static constexpr const char* kDefaultReceiptKey = "store-simulation-receipt-key";

  // The variable that gives a process run outside tests its catalogue, as
  // the store's console lists the app's products: catalogueText().
  static constexpr const char* kCatalogueVariable = "TL_STORE_PRODUCTS";

  static StoreSimulation& shared();

  // A catalogue as text: a JSON array of {"product": id, "price": text}.
  static std::string catalogueText(const std::vector<SKProduct>& products);
  // The catalogue in `text`; nullopt when it is not such an array.
  static std::optional<std::vector<SKProduct>> parseCatalogue(const std::string& text);
  // Takes the catalogue from kCatalogueVariable when it is set; false (the
  // catalogue unchanged) when it is set but no catalogue.
  bool setProductsFromEnvironment();

  void setProducts(std::vector<SKProduct> products) { products_ = std::move(products); }
  const std::vector<SKProduct>& products() const { return products_; }
  // The next product request fails with `error`.
  void failNextProductRequest(std::string error) { productRequestFailure_ = std::move(error); }
  // The next payment fails with `errorCode` (SKErrorPaymentCancelled: the
  // user cancelled).
  void failNextPayment(int errorCode) { paymentFailure_ = errorCode; }
  void setReceiptKey(std::string key) { receiptKey_ = std::move(key); }
  const std::string& receiptKey() const { return receiptKey_; }
  // Back to an empty catalogue, no scripted failure, the default key.
  void reset();

  std::optional<std::string> takeProductRequestFailure();
  std::optional<int> takePaymentFailure();

 private:
  std::vector<SKProduct> products_;
  std::optional<std::string> productRequestFailure_;
  std::optional<int> paymentFailure_;
  std::string receiptKey_ = kDefaultReceiptKey;
};

}  // namespace services
