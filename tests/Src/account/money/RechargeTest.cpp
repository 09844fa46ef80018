/*
 * Buys from the store simulation, credits the purchases at the local server, and checks mileage
 * exchanges against the server's own rates, all without a screen. Buying and crediting are
 * separate steps: buy returns the transaction and credit sends it, so a test can alter the
 * transaction or script the server's answer in between. A bought transaction stays in the payment
 * queue until its credit is accepted, and the queue's file carries it over a relaunch. The
 * exchange tests send their requests straight through a client. In both fixtures the account book
 * holds the balance that the results are checked against.
 */
#include <gtest/gtest.h>

#include "Src/account/money/InAppPurchase.h"
#include "Src/account/money/StoreCredit.h"
#include "Src/core/SharedInstance.h"
#include "tests/support/TestEnvironment.h"
#include "platform/services/store/StoreReceipt.h"
#include "tests/Src/core/ServerAPITestSupport.h"
#include "tests/peers/appserver/AccountBook.h"

namespace {

using services::SKPaymentQueue;
using services::SKPaymentTransaction;
using services::StoreSimulation;

class RechargeTest : public servertest::ServerAPITest {
 protected:
  void SetUp() override {
    ServerAPITest::SetUp();
    StoreSimulation::shared().setProducts({{"coins.60", "6元"}, {"coins.300", "30元"}});
    book.setOffers({{"coins.60", 60, "6元"}, {"coins.300", 300, "30元"}});
    book.install(server);
    client = makeClient("42", std::nullopt);
    // Lent, not given: the deleter does nothing, since the unique_ptr owns the client. The shared
    // pointer must therefore not be used once the fixture has dropped the client.
    SharedInstance<AuthorizeURL>::set(std::shared_ptr<AuthorizeURL>(client.get(), [](AuthorizeURL*) {}));
    InAppPurchase::sharedInstance();  // the store's observer, as the app makes it at launch
  }
  void TearDown() override {
    servertest::waitUntilTransportIdle(*transport);
    harness.environment().resetSingleInstances();  // the purchase observer goes before the client it uses
  }

  // The next run of the app: a new store queue read from its file and a new
  // purchase observer.
  void relaunch() {
    SharedInstance<InAppPurchase>::set(nullptr);
    SKPaymentQueue::resetDefaultQueueForTesting();
    InAppPurchase::sharedInstance();
  }

  // calls counts the callbacks, so a test can ask for exactly one; the other fields hold what the
  // last one brought.
  struct Report {
    int calls = 0;
    bool success = false;
    std::string message;
    SKPaymentTransaction transaction;
  };
  // The callback writes into a local variable, so the store has to answer within the run loop call
  // below.
  Report buy(const std::string& productId) {
    Report report;
    InAppPurchase::sharedInstance()->buySomethingWithProduceId(
        productId, [&](const std::string&, bool success, const std::string& message, const SKPaymentTransaction& t) {
          ++report.calls;
          report.success = success;
          report.message = message;
          report.transaction = t;
        });
    foundation::RunLoop::main().runUntilIdle();
    return report;
  }
  bool credit(const SKPaymentTransaction& transaction, const std::string& money) {
    // Empty until the server has answered, which keeps a refusal apart from no answer yet.
    std::optional<bool> credited;
    StoreCredit::send(
        transaction, money, {}, [&](const foundation::Value&, bool ok) { credited = ok; }, RequestOwner::app());
    servertest::waitFor([&] { return credited.has_value(); });
    return *credited;
  }

  peers::AccountBook book{StoreSimulation::kDefaultReceiptKey};
  std::unique_ptr<AuthorizeURL> client;
};

TEST_F(RechargeTest, ABoughtOfferIsCreditedFromTheServersTableAndThenFinished) {
  const Report report = buy("coins.300");
  ASSERT_EQ(report.calls, 1);
  EXPECT_TRUE(report.success);
  EXPECT_EQ(SKPaymentQueue::defaultQueue().transactions().size(), 1u);

  EXPECT_TRUE(credit(report.transaction, "300"));
  EXPECT_EQ(book.balance(), 300);
  const auto requests = server.requestsTo("Live", "addMoney");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].param("money"), "300");
  EXPECT_EQ(requests[0].param("transaction_id"), report.transaction.transactionIdentifier);
  EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());
}

TEST_F(RechargeTest, StoreFailuresReportTheirMessages) {
  struct Case {
    std::function<void()> script;
    std::string product;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[] { StoreSimulation::shared().failNextPayment(services::SKErrorPaymentCancelled); }, "coins.60",
       InAppPurchase::kCancelledMessage},
      {[] { StoreSimulation::shared().failNextPayment(services::SKErrorUnknown); }, "coins.60",
       InAppPurchase::kFailedMessage},
      {[] {}, "unknown.product", InAppPurchase::kNoProductMessage},
      {[] { StoreSimulation::shared().failNextProductRequest("offline"); }, "coins.60",
       InAppPurchase::kProductRequestFailedMessage},
  };
  for (const Case& c : cases) {
    c.script();
    const Report report = buy(c.product);
    EXPECT_EQ(report.calls, 1) << c.message;
    EXPECT_FALSE(report.success);
    EXPECT_EQ(report.message, c.message);
  }
  // A failed purchase leaves nothing in the queue, so there is nothing to credit at the next
  // launch.
  EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());
  EXPECT_EQ(book.balance(), 0);
}

// Bought with nobody logged in, the purchase names no buyer: a credit that
// failed stays unfinished at the next launch rather than going to whoever
// is logged in then. (Logged in, it is credited at the next launch exactly
// once: MoneyScreensTest.)
TEST_F(RechargeTest, AFailedCreditNamingNoBuyerStaysUnfinishedAtTheNextLaunch) {
  const Report report = buy("coins.60");
  EXPECT_TRUE(report.transaction.applicationUsername.empty());
  server.script("Live", "addMoney", peers::AppReply::envelope(0, "服务器忙"));
  EXPECT_FALSE(credit(report.transaction, "60"));
  EXPECT_EQ(SKPaymentQueue::defaultQueue().transactions().size(), 1u);

  relaunch();
  // Gives the new observer the chance to send before the count is taken; a second request here
  // would mean that it had credited a purchase without a buyer.
  foundation::RunLoop::main().runUntilIdle();
  servertest::waitUntilTransportIdle(*transport);
  EXPECT_EQ(server.requestsTo("Live", "addMoney").size(), 1u);
  EXPECT_EQ(SKPaymentQueue::defaultQueue().transactions().size(), 1u);
  EXPECT_EQ(book.balance(), 0);
}

TEST_F(RechargeTest, TheServerCreditsATransactionOnceAndRefusesForgedReceipts) {
  const Report report = buy("coins.60");
  SKPaymentTransaction forged = report.transaction;
  // The forged receipt names the dearer product under the true transaction id, but is signed with
  // another key. The next attempt keeps the true receipt and changes the id instead, which then no
  // longer fits the receipt.
  forged.transactionReceipt = services::StoreReceipt::sign({"coins.300", forged.transactionIdentifier}, "guess");
  EXPECT_FALSE(credit(forged, "300"));
  SKPaymentTransaction otherTransaction = report.transaction;
  otherTransaction.transactionIdentifier = "another";
  EXPECT_FALSE(credit(otherTransaction, "60"));
  EXPECT_EQ(book.balance(), 0);

  EXPECT_TRUE(credit(report.transaction, "60"));
  // A repeat is answered as accepted but adds nothing: 60, not 120. A client that missed the first
  // answer can so finish its transaction.
  EXPECT_TRUE(credit(report.transaction, "60"));
  EXPECT_EQ(book.balance(), 60);
  EXPECT_EQ(book.storeCredits(), 1);
}

}  // namespace

namespace {

class MileageExchangeServerTest : public servertest::ServerAPITest {
 protected:
  void SetUp() override {
    ServerAPITest::SetUp();
    book.install(server);
    book.setMileage(2500);
    client = makeClient("42", std::nullopt);
  }
  // Sends one exchange; answers (accepted, reply).
  std::pair<bool, foundation::Value> exchange(const std::string& money, const std::string& km) {
    std::optional<std::pair<bool, foundation::Value>> outcome;
    client->startWithM(
        "Live", "addMoney", foundation::Value::Dictionary{{"money", money}, {"km", km}, {"type", "1"}}, false, false,
        false, true,
        [&](const auto&, const foundation::Value& reply, bool ok, const auto&) { outcome = std::make_pair(ok, reply); },
        RequestOwner::app());
    servertest::waitFor([&] { return outcome.has_value(); });
    return *outcome;
  }

  peers::AccountBook book{services::StoreSimulation::kDefaultReceiptKey};
  std::unique_ptr<AuthorizeURL> client;
};

TEST_F(MileageExchangeServerTest, TheServerComputesExchangesFromItsOwnRates) {
  // The rate is ten of mileage for one coin, in whole offers. The first two pairs ask too many
  // coins, 999 isn't an offer, "1000x" isn't a number, and 500 for 5000 fits the rate but exceeds
  // the 2500 there is.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"1000", "1000"}, {"200", "1000"}, {"100", "999"}, {"", ""}, {"100", "1000x"}, {"500", "5000"}};
  for (const auto& [money, km] : refused) {
    EXPECT_FALSE(exchange(money, km).first) << money << " for " << km;
  }
  EXPECT_EQ(book.mileage(), 2500);
  // 2500 less 2000 leaves the 500 in the reply.
  const auto accepted = exchange("200", "2000");
  EXPECT_TRUE(accepted.first);
  EXPECT_EQ(accepted.second["km"].stringValue(), "500");
  EXPECT_EQ(book.balance(), 200);
}

}  // namespace
