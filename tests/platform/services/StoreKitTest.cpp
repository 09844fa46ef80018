/*
 * Exercises the simulated store: product requests, the payment queue with its file on disk, and
 * signed receipts. The fixture sets a catalogue of two products and registers a recording
 * observer; a test then starts a request or adds a payment, runs the loop until idle and reads
 * what the observer collected. StoreSimulation and the default queue are shared objects, so a
 * planned failure must be set before the call it is meant for. Resetting the default queue plays
 * the part of a new run of the program, which knows only what the file kept.
 */
#include "platform/services/store/StoreKit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>

#include "platform/foundation/FileManager.h"

#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"
#include "platform/services/store/StoreReceipt.h"

namespace services {
namespace {

// Serves both as payment observer and as product delegate. Updates pile up in order of arrival,
// while products and error hold only the latest answer.
class RecordingObserver : public SKPaymentTransactionObserver, public SKProductsRequestDelegate {
 public:
  void paymentQueueUpdatedTransactions(SKPaymentQueue&, const std::vector<SKPaymentTransaction>& t) override {
    updates.insert(updates.end(), t.begin(), t.end());
  }
  void productsRequestDidReceiveResponse(SKProductsRequest&, const std::vector<SKProduct>& p) override {
    products = p;
  }
  void requestDidFailWithError(SKProductsRequest&, const std::string& e) override { error = e; }

  std::vector<SKPaymentTransaction> updates;
  std::vector<SKProduct> products;
  std::string error;
};

class StoreKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StoreSimulation::shared().setProducts({{"coins.60", "6元"}, {"coins.300", "30元"}});
    SKPaymentQueue::defaultQueue().addTransactionObserver(observer_);
  }
  supporttest::TestEnvironment env_;
  std::shared_ptr<RecordingObserver> observer_ = std::make_shared<RecordingObserver>();
};

TEST_F(StoreKitTest, ProductRequestsAnswerFromTheCatalogueOrFailOnRequest) {
  auto request = std::make_shared<SKProductsRequest>(std::set<std::string>{"coins.300", "unknown"});
  request->setDelegate(observer_);
  request->start();
  env_.runUntilIdle();
  // The identifier missing from the catalogue is left out of the answer and does not fail the
  // request.
  ASSERT_EQ(observer_->products.size(), 1u);
  EXPECT_EQ(observer_->products[0].productIdentifier, "coins.300");

  StoreSimulation::shared().failNextProductRequest("offline");
  auto failing = std::make_shared<SKProductsRequest>(std::set<std::string>{"coins.60"});
  failing->setDelegate(observer_);
  failing->start();
  env_.runUntilIdle();
  EXPECT_EQ(observer_->error, "offline");
}

// A process run outside tests takes its catalogue from its environment;
// anything but a catalogue leaves the one it has.
TEST_F(StoreKitTest, TheCatalogueComesFromTheEnvironmentAndAFaultyOneChangesNothing) {
  const std::vector<SKProduct> listed = {{"coins.980", "98元"}, {"coins.fail", "488元"}};
  // Written by catalogueText and read back by setProductsFromEnvironment, so the two must agree on
  // the format, prices outside ASCII included.
  ASSERT_EQ(::setenv(StoreSimulation::kCatalogueVariable, StoreSimulation::catalogueText(listed).c_str(), 1), 0);
  EXPECT_TRUE(StoreSimulation::shared().setProductsFromEnvironment());
  ASSERT_EQ(StoreSimulation::shared().products().size(), 2u);
  EXPECT_EQ(StoreSimulation::shared().products()[1].productIdentifier, "coins.fail");
  EXPECT_EQ(StoreSimulation::shared().products()[1].price, "488元");

  // Among these are an object instead of a list, a list holding a number, an entry without a price
  // and JSON that breaks off. After each, the two products set above must still be there.
  for (const char* faulty : {"", "{}", "[1]", R"([{"product":"","price":"1"}])", R"([{"product":"a"}])", "[{"}) {
    ASSERT_EQ(::setenv(StoreSimulation::kCatalogueVariable, faulty, 1), 0);
    EXPECT_FALSE(StoreSimulation::shared().setProductsFromEnvironment()) << faulty;
    EXPECT_EQ(StoreSimulation::shared().products().size(), 2u) << faulty;
  }
  ::unsetenv(StoreSimulation::kCatalogueVariable);
  // An unset variable is no fault: the call succeeds and the catalogue stays as it was.
  EXPECT_TRUE(StoreSimulation::shared().setProductsFromEnvironment());
  EXPECT_EQ(StoreSimulation::shared().products().size(), 2u);
}

TEST_F(StoreKitTest, APurchaseCarriesASignedReceiptAndStaysUntilFinished) {
  SKPaymentQueue::defaultQueue().addPayment({"coins.60", "6元"});
  env_.runUntilIdle();
  // One payment gives two updates, first Purchasing and then the outcome.
  ASSERT_EQ(observer_->updates.size(), 2u);
  EXPECT_EQ(observer_->updates[0].transactionState, SKPaymentTransactionState::Purchasing);
  const SKPaymentTransaction bought = observer_->updates[1];
  EXPECT_EQ(bought.transactionState, SKPaymentTransactionState::Purchased);
  const auto content = StoreReceipt::verify(bought.transactionReceipt, StoreSimulation::kDefaultReceiptKey);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->productIdentifier, "coins.60");
  EXPECT_EQ(content->transactionIdentifier, bought.transactionIdentifier);
  EXPECT_FALSE(StoreReceipt::verify(bought.transactionReceipt, "another key"));

  // The next run gets the unfinished transaction again.
  SKPaymentQueue::resetDefaultQueueForTesting();
  auto nextRun = std::make_shared<RecordingObserver>();
  SKPaymentQueue::defaultQueue().addTransactionObserver(nextRun);
  env_.runUntilIdle();
  // Only one update this time: the transaction comes back as already bought, with its old
  // identifier and receipt, and does not pass through Purchasing again.
  ASSERT_EQ(nextRun->updates.size(), 1u);
  EXPECT_EQ(nextRun->updates[0].transactionIdentifier, bought.transactionIdentifier);
  EXPECT_EQ(nextRun->updates[0].transactionReceipt, bought.transactionReceipt);

  // Finished, it is gone from the run after.
  SKPaymentQueue::defaultQueue().finishTransaction(nextRun->updates[0]);
  SKPaymentQueue::resetDefaultQueueForTesting();
  EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());
}

TEST_F(StoreKitTest, AFailedPaymentCarriesItsErrorCodeAndNoReceipt) {
  // Has to come before addPayment, since it applies to the next payment.
  StoreSimulation::shared().failNextPayment(SKErrorPaymentCancelled);
  SKPaymentQueue::defaultQueue().addPayment({"coins.60", "6元"});
  env_.runUntilIdle();
  ASSERT_EQ(observer_->updates.size(), 2u);
  EXPECT_EQ(observer_->updates[1].transactionState, SKPaymentTransactionState::Failed);
  EXPECT_EQ(observer_->updates[1].errorCode, SKErrorPaymentCancelled);
  EXPECT_TRUE(observer_->updates[1].transactionReceipt.empty());
}

// Files this process writes may grow to `bytes` only while it lives: a
// longer write fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code under test can handle.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit is lowered. An unprivileged process could not raise the hard limit
    // again, and the destructor would fail to restore it.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Restored after the limit, so that no write can meet the low limit with the default handler
    // back in place.
    std::signal(SIGXFSZ, previousHandler_);
  }
  // A copy would restore the limit a second time, perhaps while another one is meant to hold.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(StoreKitTest, TheQueueFileIsTheOwnersAndAFailedWriteKeepsTheOldFileAndSaysSo) {
  SKPaymentQueue::defaultQueue().addPayment({"coins.60", "6元"}, "100");
  env_.runUntilIdle();
  ASSERT_TRUE(SKPaymentQueue::defaultQueue().isSaved());
  const std::string path = foundation::FileManager::libraryDirectory() + "/StoreSimulation/transactions.json";
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The mask drops the file type bits; 0600 leaves reading and writing to the owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  const auto before = foundation::FileManager::contentsAtPath(path);
  ASSERT_TRUE(before);

  {
    // Sixteen bytes cannot hold even one transaction, so the write breaks off. The limit covers
    // every file the process writes, a redirected test log included, so the checks stay outside
    // this block.
    FileSizeLimit full(16);
    SKPaymentQueue::defaultQueue().addPayment({"coins.300", "30元"}, "100");
  }
  EXPECT_FALSE(SKPaymentQueue::defaultQueue().isSaved());
  EXPECT_EQ(foundation::FileManager::contentsAtPath(path), before);
  EXPECT_EQ(foundation::FileManager::contentsOfDirectoryAtPath(foundation::FileManager::libraryDirectory() +
                                                               "/StoreSimulation"),
            std::vector<std::string>{"transactions.json"})
      << "no half-written file is left beside it";

  // The next run still has the paid transaction, with its buyer.
  SKPaymentQueue::resetDefaultQueueForTesting();
  const auto kept = SKPaymentQueue::defaultQueue().transactions();
  // Only the first payment is back: the second never reached the file.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].productIdentifier, "coins.60");
  EXPECT_EQ(kept[0].transactionState, SKPaymentTransactionState::Purchased);
  EXPECT_EQ(kept[0].applicationUsername, "100");
  SKPaymentQueue::defaultQueue().finishTransaction(kept[0]);
  EXPECT_TRUE(SKPaymentQueue::defaultQueue().isSaved());
}

TEST(StoreReceiptTest, RefusesAlteredOrMalformedReceipts) {
  const std::string receipt = StoreReceipt::sign({"coins.60", "t1"}, "key");
  const std::string other = StoreReceipt::sign({"coins.300", "t1"}, "key");
  // A receipt is split here at its first dot. The two spliced entries join the front of one
  // receipt to the rest of the other; both were signed with the same key, so only the mismatch
  // between the parts can give them away. The last two add a character at the end and an extra
  // part in front.
  const std::vector<std::string> bad = {
      "", ".", "abc", receipt.substr(0, receipt.find('.')) + other.substr(other.find('.')),
      other.substr(0, other.find('.')) + receipt.substr(receipt.find('.')), receipt + "0", "zz." + receipt};
  for (const std::string& text : bad) EXPECT_FALSE(StoreReceipt::verify(text, "key")) << text;
  // The untouched receipt passes with the same key, so the refusals above come from the changes to
  // the text.
  EXPECT_TRUE(StoreReceipt::verify(receipt, "key"));
}

}  // namespace
}  // namespace services
