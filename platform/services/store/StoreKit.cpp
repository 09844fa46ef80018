/*
 * Payments, product requests and test scripting meet here. addPayment() passes each state of a
 * transaction through update(), which stores it by identifier, writes the file and then queues a
 * notification per observer; finishTransaction() removes it and writes again, without notifying.
 * The constructor reads the file back, and addTransactionObserver() hands what is left to the new
 * observer. StoreSimulation holds the catalogue, the receipt key and the one-time failures that
 * requests and payments consume. Blocks on the main queue hold the payment queue and observers
 * weakly, so either may go away before delivery.
 */
#include "platform/services/store/StoreKit.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSONSerialization.h"
#include "platform/foundation/SingleInstances.h"
#include "platform/services/store/StoreReceipt.h"

namespace services {
namespace {

constexpr const char* kStorageFolder = "StoreSimulation";
constexpr const char* kStorageFile = "transactions.json";
constexpr int kTransactionIdentifierBytes = 8;

std::string newTransactionIdentifier() {
  unsigned char bytes[kTransactionIdentifierBytes];
  RAND_bytes(bytes, sizeof bytes);
  std::string text;
  // Two digits per byte, high half first: 0xA7 becomes "a7", so eight bytes give 16 characters.
  for (unsigned char byte : bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

// These keys and the numeric state are the file's format, and fromValue() reads the same ones.
// Renumbering SKPaymentTransactionState or renaming a key changes how transactions kept by an
// earlier run are read.
foundation::Value toValue(const SKPaymentTransaction& t) {
  return foundation::Value::Dictionary{{"id", t.transactionIdentifier},
                                       {"product", t.productIdentifier},
                                       {"state", static_cast<int>(t.transactionState)},
                                       {"error", t.errorCode},
                                       {"receipt", t.transactionReceipt},
                                       {"user", t.applicationUsername}};
}

SKPaymentTransaction fromValue(const foundation::Value& v) {
  // Filled by position, so the order must follow the fields of SKPaymentTransaction.
  return {v["id"].stringValue(), v["product"].stringValue(),
          static_cast<SKPaymentTransactionState>(v["state"].intValue()), v["error"].intValue(),
          v["receipt"].stringValue(), v["user"].stringValue()};
}

// Returns the slot by reference so that defaultQueue() can fill it and
// resetDefaultQueueForTesting() can empty it.
std::shared_ptr<SKPaymentQueue>& defaultQueueSlot() {
  static std::shared_ptr<SKPaymentQueue> queue;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services,
                                   [] { SKPaymentQueue::resetDefaultQueueForTesting(); });
  return queue;
}

}  // namespace

SKProductsRequest::SKProductsRequest(std::set<std::string> productIdentifiers)
    : productIdentifiers_(std::move(productIdentifiers)) {}

void SKProductsRequest::start() {
  // shared_from_this() needs the request to be owned by a shared_ptr already; on any other object
  // it throws std::bad_weak_ptr.
  foundation::DispatchQueue::main()->async([self = shared_from_this()] {
    auto delegate = self->delegate_.lock();
    if (!delegate) return;
    // The failure is taken when the answer is made, not in start(), and only after the delegate
    // was found. A request whose delegate is gone therefore leaves the scripted failure for the
    // next one.
    if (auto failure = StoreSimulation::shared().takeProductRequestFailure()) {
      delegate->requestDidFailWithError(*self, *failure);
      return;
    }
    std::vector<SKProduct> found;
    for (const SKProduct& product : StoreSimulation::shared().products()) {
      // Unknown identifiers are left out without an error, and the answer follows catalogue order:
      // asking for {a, x} from a catalogue of b, a yields just a.
      if (self->productIdentifiers_.count(product.productIdentifier)) found.push_back(product);
    }
    delegate->productsRequestDidReceiveResponse(*self, found);
  });
}

SKPaymentQueue& SKPaymentQueue::defaultQueue() {
  auto& slot = defaultQueueSlot();
  if (!slot) {
    // It must be made as a shared_ptr: updates are delivered through weak_from_this(), which is
    // empty for a queue owned in another way, and such a queue would notify nobody.
    slot = std::make_shared<SKPaymentQueue>(foundation::FileManager::libraryDirectory() + "/" + kStorageFolder + "/" +
                                            kStorageFile);
  }
  return *slot;
}

void SKPaymentQueue::resetDefaultQueueForTesting() { defaultQueueSlot().reset(); }

SKPaymentQueue::SKPaymentQueue(std::string storagePath) : storagePath_(std::move(storagePath)) { load(); }

void SKPaymentQueue::addTransactionObserver(const std::weak_ptr<SKPaymentTransactionObserver>& observer) {
  observers_.push_back(observer);
  if (transactions_.empty()) return;
  // A copy taken now, so a transaction finished before the block runs is still delivered to this
  // observer. Updates queued earlier do not reach it, as they were addressed to the observers of
  // that time.
  std::vector<SKPaymentTransaction> pending = transactions_;
  foundation::DispatchQueue::main()->async([weak = weak_from_this(), observer, pending] {
    auto self = weak.lock();
    if (auto o = observer.lock(); o && self) o->paymentQueueUpdatedTransactions(*self, pending);
  });
}

void SKPaymentQueue::addPayment(const SKProduct& product, const std::string& applicationUsername) {
  SKPaymentTransaction transaction;
  transaction.transactionIdentifier = newTransactionIdentifier();
  transaction.productIdentifier = product.productIdentifier;
  transaction.applicationUsername = applicationUsername;
  // The purchasing state is saved and announced before the outcome is known. The second update()
  // below has the same identifier and replaces this entry, so one payment leaves one kept
  // transaction but two notifications.
  update(transaction);
  const std::optional<int> failure = StoreSimulation::shared().takePaymentFailure();
  // Tests whether a failure was scripted, not its value: SKErrorUnknown is 0 and still has to fail
  // the payment.
  if (failure) {
    transaction.transactionState = SKPaymentTransactionState::Failed;
    transaction.errorCode = *failure;
  } else {
    transaction.transactionState = SKPaymentTransactionState::Purchased;
    // The receipt binds the product to this transaction's identifier, under the key in force at
    // this moment; a later setReceiptKey() does not re-sign it.
    transaction.transactionReceipt =
        StoreReceipt::sign({transaction.productIdentifier, transaction.transactionIdentifier},
                           StoreSimulation::shared().receiptKey());
  }
  update(transaction);
}

void SKPaymentQueue::finishTransaction(const SKPaymentTransaction& transaction) {
  // Matched by identifier alone, so a stale copy from a notification will do. An unknown
  // identifier removes nothing, though the file is still written. Failed transactions also stay
  // until they are finished here.
  std::erase_if(transactions_, [&](const SKPaymentTransaction& kept) {
    return kept.transactionIdentifier == transaction.transactionIdentifier;
  });
  save();
}

void SKPaymentQueue::update(const SKPaymentTransaction& transaction) {
  auto kept = std::find_if(transactions_.begin(), transactions_.end(), [&](const SKPaymentTransaction& t) {
    return t.transactionIdentifier == transaction.transactionIdentifier;
  });
  if (kept == transactions_.end()) {
    transactions_.push_back(transaction);
  } else {
    *kept = transaction;
  }
  // Saved before notifying, so isSaved() already speaks for this change when the observer runs,
  // unless a later change has been made by then.
  save();
  notify({transaction});
}

void SKPaymentQueue::notify(std::vector<SKPaymentTransaction> transactions) {
  // Observers are not called inside this loop, so one that adds an observer or a payment from its
  // callback cannot disturb the iteration. Expired observers stay in the list and are skipped by
  // the lock().
  for (const auto& observer : observers_) {
    foundation::DispatchQueue::main()->async([weak = weak_from_this(), observer, transactions] {
      auto self = weak.lock();
      if (auto o = observer.lock(); o && self) o->paymentQueueUpdatedTransactions(*self, transactions);
    });
  }
}

void SKPaymentQueue::load() {
  std::ifstream file(storagePath_);
  // A file that cannot be opened, as on a first run, means an empty queue.
  if (!file) return;
  std::stringstream text;
  text << file.rdbuf();
  const foundation::JSONResult json = foundation::JSONSerialization::JSONObjectWithData(text.str());
  for (const foundation::Value& entry : json.value.arrayValue()) {
    SKPaymentTransaction transaction = fromValue(entry);
    // update() and finishTransaction() find entries by identifier, so one without it is dropped.
    if (!transaction.transactionIdentifier.empty()) transactions_.push_back(std::move(transaction));
  }
}

void SKPaymentQueue::save() {
  foundation::Value::Array entries;
  for (const SKPaymentTransaction& transaction : transactions_) entries.push_back(toValue(transaction));
  const std::string text = foundation::JSONSerialization::dataWithJSONObject(foundation::Value(entries)).text;
  std::error_code error;
  // The error_code overload keeps a failure from throwing; saved_ takes its value from the write
  // alone.
  std::filesystem::create_directories(std::filesystem::path(storagePath_).parent_path(), error);
  saved_ = foundation::FileManager::writeAtomically(storagePath_, foundation::Data(text.begin(), text.end()));
}

StoreSimulation& StoreSimulation::shared() {
  static StoreSimulation simulation;
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Services, [] { simulation.reset(); });
  return simulation;
}

// Assigning a fresh object restores the member initialisers, so a field added later is reset too.
void StoreSimulation::reset() { *this = StoreSimulation(); }

std::string StoreSimulation::catalogueText(const std::vector<SKProduct>& products) {
  foundation::Value::Array entries;
  for (const SKProduct& product : products) {
    entries.push_back(foundation::Value::Dictionary{{"product", product.productIdentifier}, {"price", product.price}});
  }
  return foundation::JSONSerialization::dataWithJSONObject(foundation::Value(entries)).text;
}

std::optional<std::vector<SKProduct>> StoreSimulation::parseCatalogue(const std::string& text) {
  const foundation::JSONResult json = foundation::JSONSerialization::JSONObjectWithData(text);
  if (!json.ok() || !json.value.isArray()) return std::nullopt;
  std::vector<SKProduct> products;
  for (const foundation::Value& entry : json.value.arrayValue()) {
    // One bad entry refuses the whole catalogue. The price must be text: {"product": "a", "price":
    // 6} is refused, while an empty price string passes. An empty array is a valid, empty
    // catalogue and not nullopt.
    if (!entry["product"].isString() || entry["product"].stringValue().empty() || !entry["price"].isString()) {
      return std::nullopt;
    }
    products.push_back({entry["product"].stringValue(), entry["price"].stringValue()});
  }
  return products;
}

bool StoreSimulation::setProductsFromEnvironment() {
  const char* text = std::getenv(kCatalogueVariable);
  // An unset variable is no error: the catalogue stays as it is.
  if (text == nullptr) return true;
  std::optional<std::vector<SKProduct>> products = parseCatalogue(text);
  if (!products) return false;
  products_ = std::move(*products);
  return true;
}

std::optional<std::string> StoreSimulation::takeProductRequestFailure() {
  // Reads and clears in one step, so a scripted failure hits a single request.
  return std::exchange(productRequestFailure_, std::nullopt);
}

std::optional<int> StoreSimulation::takePaymentFailure() { return std::exchange(paymentFailure_, std::nullopt); }

}  // namespace services
