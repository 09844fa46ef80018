// The balance screen and the mileage exchange against the local application
// server's account book, the store simulation and the simulated WeChat app.
#include <gtest/gtest.h>

#include "Src/account/money/InAppPurchase.h"
#include "Src/account/money/KMToMoneyVC.h"
#include "Src/account/money/MyAccountTVCell.h"
#include "Src/account/money/MyAccountVC.h"
#include "Src/account/money/StoreCredit.h"
#include "Src/account/social/SocialManager.h"
#include "Src/ui/PopNewView.h"
#include "platform/services/store/StoreKit.h"
#include "platform/uikit/TouchDriver.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/ViewRenderer.h"
#include "tests/Src/core/AppServicesTestSupport.h"
#include "tests/peers/appserver/AccountBook.h"
#include "tests/platform/uikit/golden/ScreenGolden.h"

namespace {

using foundation::Value;
using services::SKPaymentQueue;
using services::StoreSimulation;

// Fixture for both money screens: the app runs with person 100 logged in, the account book answers
// for the server and the store simulation for the store. ServerAPIWorld stands before
// AppServicesWorld because bases are built in the order they are declared and the constructor
// hands the first to the second.
class MoneyScreensTest : public testing::Test,
                         protected servertest::ServerAPIWorld,
                         protected appservices::AppServicesWorld {
 protected:
  MoneyScreensTest() : AppServicesWorld(static_cast<ServerAPIWorld&>(*this)) {}

  // The book goes onto the server before the app launches and logs in, so requests made from then
  // on find it. The login reply carries the book's own balance, so app and server start from the
  // same number.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AppServicesWorld::start());
    // Both lists name the same product ids, since a store purchase starts from an offer of the
    // server and needs the store to know its product. The order of the offers gives the rows: row
    // 0 is 60 coins for 6元, row 1 is 300 coins for 30元.
    StoreSimulation::shared().setProducts({{"coins.60", "6元"}, {"coins.300", "30元"}});
    book.setOffers({{"coins.60", 60, "6元"}, {"coins.300", 300, "30元"}});
    book.install(server);
    MyAccountVC::registerInterfaceFile();
    launchApp();
    Value me = userDic("100", "我");
    me.setObject(std::to_string(book.balance()), "money");
    ASSERT_TRUE(phoneLogin(loginReply(me)));
    // Added after the login, so moneyNotices holds only what is told from here on. The block
    // captures this fixture, hence its removal first thing in TearDown.
    moneyObserver = foundation::NotificationCenter::defaultCenter().addObserverForName(
        UserManager::kMoneyChangeNotification, nullptr, nullptr,
        [this](const foundation::Notification& note) { moneyNotices.push_back(note.object.stringValue()); });
  }

  // The observer goes first, as it writes into this fixture. Requests still running then end
  // before the world they run in is stopped.
  void TearDown() override {
    foundation::NotificationCenter::defaultCenter().removeObserver(moneyObserver);
    servertest::waitUntilTransportIdle(*transport);
    AppServicesWorld::stop();
  }

  // The next run's store queue, read from its file, and a new observer.
  static void relaunchStore() {
    // The old observer is dropped, then the queue, and the new observer is made last so that it
    // meets the queue read anew from the file. Made before the reset, it would have met the queue
    // of the run before.
    SharedInstance<InAppPurchase>::set(nullptr);
    SKPaymentQueue::resetDefaultQueueForTesting();
    InAppPurchase::sharedInstance();
  }

  // Installs the social platforms; WeChat pays, the others take no part.
  SocialPlatformClients installPlatforms() {
    SocialPlatformClients clients{std::make_shared<services::WeChatPlatform>(),
                                  std::make_shared<services::QQPlatform>(server.baseURL(), servertest::shortOptions()),
                                  std::make_shared<services::WeiboPlatform>(),
                                  std::make_shared<services::MessageComposer>()};
    const auto registry = SocialManager::create(SocialPlatformSettings(), clients, *transport);
    SharedInstance<SocialManager>::set(registry);
    SharedInstance<SocialLogin>::set(registry);
    return clients;
  }

  // Opens the balance screen through the dispatcher and waits for its offers.
  std::shared_ptr<MyAccountVC> openAccount() {
    // Null, with a failure recorded, when another screen is on top. EXPECT is used because
    // googletest's fatal assertions work only in functions that return void, so each caller has to
    // check the result itself.
    goToVC::sharedInstance()->goToRecharge();
    harness.advance(uikit::UIViewController::kTransitionDuration);
    const auto screen = top<MyAccountVC>();
    EXPECT_NE(screen, nullptr);
    if (!screen) return nullptr;
    // The header stays hidden until the offer list has been answered, so its showing marks the
    // moment the labels and rows can be read.
    servertest::waitFor([&] { return !screen->headerView->isHidden(); });
    screen->view()->layoutIfNeeded();
    return screen;
  }

  static bool tapRow(const std::shared_ptr<uikit::UITableView>& table, long row) {
    return uikit::TouchDriver::tap(table->cellForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(row, 0)));
  }
  // Chooses a row without running the main queue, as a tap does: a second
  // choice made so lands while the first one's request surely still runs.
  template <class Screen>
  static void chooseRowAtOnce(Screen& screen, long row) {
    screen.tableViewDidSelectRowAtIndexPath(*screen.myTableView, uikit::NSIndexPath::indexPathForRow(row, 0));
  }

  void settle() {
    // The transport comes first: its last replies leave work on the main queue, which the second
    // call then runs. The other way round that work could be left undone.
    servertest::waitUntilTransportIdle(*transport);
    harness.runUntilIdle();
  }

  static std::string toast() { return PopNewView::sharedInstance()->message; }

  // Shares the key the store simulation signs its receipts with, so the book can tell a true
  // receipt from a forged one.
  peers::AccountBook book{StoreSimulation::kDefaultReceiptKey};
  // The new balance of each money change notice, in order of arrival. Tests compare the whole
  // vector, so a notice told twice fails them too.
  std::vector<std::string> moneyNotices;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> moneyObserver;
};

TEST_F(MoneyScreensTest, TheOfferListShowsTheBalanceAndTheServersOffers) {
  // The login carried the balance from before this line, so 42 on the label can only have come
  // with the offer list.
  book.setBalance(42);
  book.setOrderType(0);
  const auto screen = openAccount();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->myAccountLabel->text(), "42");
  EXPECT_EQ(screen->myTableView->tableFooterView(), screen->footerView);
  ASSERT_EQ(screen->myTableView->numberOfRowsInSection(0), 2);
  const auto cell = std::dynamic_pointer_cast<MyAccountTVCell>(
      screen->myTableView->cellForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(1, 0)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->moneyLabel->text(), "30元");
  EXPECT_EQ(cell->goldLabel->text(), "300");
  EXPECT_EQ(server.requestsTo("Charge", "getList").at(0).param("accesskey"), "ak-100");
  EXPECT_EQ(moneyNotices, std::vector<std::string>{"42"}) << "the list's balance is told to every screen";
  EXPECT_EQ(session()->balance(), "42");
  EXPECT_TRUE(screens::matchesReference(*screen->view(), "account-MyAccountVC"));
}

TEST_F(MoneyScreensTest, AStorePurchaseIsCreditedOnceAndAnnounced) {
  book.setOrderType(MyAccountVC::kStoreRechargeType);
  const auto screen = openAccount();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(tapRow(screen->myTableView, 1));
  // The purchase is still open after the tap: the flag falls only when the server has answered the
  // credit, and until then it turns further choices away.
  EXPECT_TRUE(screen->isInBuying);
  EXPECT_FALSE(screen->myTableView->indexPathForSelectedRow().has_value());
  // A second choice while the purchase runs buys nothing more.
  chooseRowAtOnce(*screen, 0);
  servertest::waitFor([&] { return !screen->isInBuying; });
  settle();

  EXPECT_EQ(screen->myAccountLabel->text(), "300");
  // One notice only: the list's balance of 0 equals the one from the login, and nothing is told
  // for a balance that has not changed.
  EXPECT_EQ(moneyNotices, std::vector<std::string>{"300"});
  // Had the choice of row 0 gone through as well, the book would stand at 360 with two credits.
  EXPECT_EQ(book.balance(), 300);
  EXPECT_EQ(book.storeCredits(), 1);
  const auto credits = server.requestsTo("Live", "addMoney");
  ASSERT_EQ(credits.size(), 1u);
  EXPECT_EQ(credits[0].param("money"), "300");
  EXPECT_FALSE(credits[0].param("transaction_id").empty());
  EXPECT_FALSE(credits[0].param("receipt").empty());
  EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty()) << "finished after the server confirmed";
}

TEST_F(MoneyScreensTest, StoreFailuresShowTheirMessageAndFreeTheScreen) {
  book.setOrderType(MyAccountVC::kStoreRechargeType);
  const auto screen = openAccount();
  ASSERT_NE(screen, nullptr);
  // Each case scripts one failure for the next attempt, then taps the same row again. The later
  // taps also show that the screen was freed, for a set isInBuying would turn them away and leave
  // the old message standing.
  struct Case {
    std::function<void()> script;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[] { StoreSimulation::shared().failNextPayment(services::SKErrorPaymentCancelled); },
       InAppPurchase::kCancelledMessage},
      {[] { StoreSimulation::shared().failNextPayment(services::SKErrorUnknown); }, InAppPurchase::kFailedMessage},
      {[] { StoreSimulation::shared().failNextProductRequest("offline"); },
       InAppPurchase::kProductRequestFailedMessage},
  };
  for (const Case& c : cases) {
    c.script();
    ASSERT_TRUE(tapRow(screen->myTableView, 0));
    harness.runUntilIdle();
    EXPECT_FALSE(screen->isInBuying) << c.message;
    EXPECT_EQ(toast(), c.message);
  }
  settle();
  EXPECT_TRUE(server.requestsTo("Live", "addMoney").empty());
  EXPECT_EQ(screen->myAccountLabel->text(), "0");
  EXPECT_TRUE(moneyNotices.empty());
}

TEST_F(MoneyScreensTest, ACreditRefusedByTheServerIsCreditedAtTheNextLaunchExactlyOnce) {
  book.setOrderType(MyAccountVC::kStoreRechargeType);
  const auto screen = openAccount();
  ASSERT_NE(screen, nullptr);
  // Envelope code 0 is a refusal, 1 an acceptance. The scripted reply serves one request; later
  // ones go to the book again, which is how the credit succeeds after the relaunch.
  server.script("Live", "addMoney", peers::AppReply::envelope(0, "服务器忙"));
  ASSERT_TRUE(tapRow(screen->myTableView, 0));
  servertest::waitFor([&] { return !screen->isInBuying; });
  settle();
  EXPECT_EQ(toast(), "服务器忙");
  EXPECT_EQ(screen->myAccountLabel->text(), "0");
  EXPECT_EQ(SKPaymentQueue::defaultQueue().transactions().size(), 1u) << "kept for the next launch";

  relaunchStore();
  // The new observer finds the kept transaction in the queue and sends its credit again; the queue
  // empties once the server accepts.
  servertest::waitFor([] { return SKPaymentQueue::defaultQueue().transactions().empty(); });
  settle();
  relaunchStore();
  settle();
  EXPECT_EQ(book.balance(), 60);
  EXPECT_EQ(book.storeCredits(), 1);
}

// Regression: a purchase left unfinished was credited at the next launch
// under whoever was logged in then. It is held until its buyer logs in.
TEST_F(MoneyScreensTest, APurchaseLeftUnfinishedIsCreditedAtTheNextLaunchToItsBuyerNotToWhoeverIsLoggedIn) {
  book.setOrderType(MyAccountVC::kStoreRechargeType);
  const auto screen = openAccount();
  ASSERT_NE(screen, nullptr);
  server.script("Live", "addMoney", peers::AppReply::envelope(0, "服务器忙"));
  ASSERT_TRUE(tapRow(screen->myTableView, 0));
  servertest::waitFor([&] { return !screen->isInBuying; });
  settle();
  ASSERT_EQ(SKPaymentQueue::defaultQueue().transactions().size(), 1u);

  // Another person logs in on the device before the next launch.
  session()->logout();
  harness.runUntilIdle();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("200", "他"))));
  relaunchStore();
  settle();
  // The one request is the refused attempt from before. The transaction stays in the queue because
  // its buyer, 100, isn't the person logged in, 200.
  EXPECT_EQ(server.requestsTo("Live", "addMoney").size(), 1u) << "credited under another person";
  EXPECT_EQ(SKPaymentQueue::defaultQueue().transactions().size(), 1u);

  // The buyer logs in again: the held credit goes, in the buyer's session.
  session()->logout();
  harness.runUntilIdle();
  ASSERT_TRUE(phoneLogin(loginReply(userDic("100", "我"))));
  servertest::waitFor([] { return SKPaymentQueue::defaultQueue().transactions().empty(); });
  settle();
  const auto credits = server.requestsTo("Live", "addMoney");
  ASSERT_EQ(credits.size(), 2u);
  // Both attempts name 100 as the buyer, the refused one and the held one. The Luid checked next
  // is the session's user, which would be 200 had the credit gone out under the other person.
  for (const auto& credit : credits) EXPECT_EQ(credit.param(StoreCredit::kBuyerKey), "100");
  EXPECT_EQ(credits[1].param("Luid"), "100") << "sent in the buyer's session";
  EXPECT_EQ(book.balance(), 60);
  EXPECT_EQ(book.storeCredits(), 1);
}

TEST_F(MoneyScreensTest, AWeChatOrderIsPaidThroughThePlatformAndTheBalanceFetched) {
  const SocialPlatformClients clients = installPlatforms();
  book.setOrderType(0);
  const auto screen = openAccount();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(tapRow(screen->myTableView, 1));
  chooseRowAtOnce(*screen, 1);  // the double tap's second
  servertest::waitFor([&] { return !clients.weChat->payRequests().empty(); });
  EXPECT_FALSE(screen->isInBuying) << "free once the order arrived";
  const auto orders = server.requestsTo("Charge", "createOrder");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].param("goods"), "1");

  // The book is told of the payment before WeChat answers, because the answer sets off the
  // fetching of the balance, which must already hold the 300.
  ASSERT_TRUE(book.payOrder(clients.weChat->payRequests()[0].prepayId));
  ASSERT_TRUE(clients.weChat->answerPay(0));
  servertest::waitFor([&] { return !moneyNotices.empty(); });
  EXPECT_EQ(screen->myAccountLabel->text(), "300");
  EXPECT_EQ(moneyNotices, std::vector<std::string>{"300"});
  EXPECT_EQ(toast(), MyAccountVC::kRechargedMessage);

  // A second order, left unpaid in the book: the answer -2 brings the failure message and the
  // balance stays at 300.
  ASSERT_TRUE(tapRow(screen->myTableView, 0));
  servertest::waitFor([&] { return clients.weChat->payRequests().size() == 2; });
  ASSERT_TRUE(clients.weChat->answerPay(-2));
  harness.runUntilIdle();
  EXPECT_EQ(toast(), MyAccountVC::kRechargeFailedMessage);
  EXPECT_EQ(book.balance(), 300);
}

TEST_F(MoneyScreensTest, AWeChatPaymentAnsweredAfterTheScreenClosedFollowsTheOrder) {
  const SocialPlatformClients clients = installPlatforms();
  book.setOrderType(0);
  // Weak, and the strong reference lives only in the block below, so that the expiry check further
  // on can prove the screen is really destroyed. Otherwise the test's own pointer would keep it
  // alive.
  std::weak_ptr<MyAccountVC> closed;
  {
    const auto screen = openAccount();
    ASSERT_NE(screen, nullptr);
    closed = screen;
    ASSERT_TRUE(tapRow(screen->myTableView, 1));
    chooseRowAtOnce(*screen, 1);
    servertest::waitFor([&] { return !clients.weChat->payRequests().empty(); });
    rootNav()->popViewControllerAnimated(false);
  }
  harness.advance(uikit::UIViewController::kTransitionDuration);
  ASSERT_TRUE(closed.expired()) << "the balance screen has closed";

  ASSERT_TRUE(book.payOrder(clients.weChat->payRequests()[0].prepayId));
  // The answer arrives with no screen left, so its handling must not depend on the screen: the
  // toast shows, the balance is fetched and the user object takes it.
  ASSERT_TRUE(clients.weChat->answerPay(0));
  harness.runUntilIdle();
  EXPECT_EQ(toast(), MyAccountVC::kRechargedMessage) << "paid, though the screen has gone";
  EXPECT_EQ(book.balance(), 300);
  servertest::waitFor([&] { return !moneyNotices.empty(); });
  EXPECT_EQ(UserManager::sharedInstance()->loginUser()->money, "300") << "the new balance is kept for every screen";
}

TEST_F(MoneyScreensTest, AFailedOfferListClosesTheScreenAfterTheDelay) {
  server.script("Charge", "getList", peers::AppReply::envelope(0, "稍后再试"));
  goToVC::sharedInstance()->goToRecharge();
  // The clock stands still until the refusal is handled: the delay counts from there.
  servertest::waitFor([&] { return toast() == "稍后再试"; });
  // The transition runs on the same clock as the leave delay, so its duration is taken off the
  // next step. The screen is then looked at 0.05 seconds before the delay ends and again when the
  // closing transition is over.
  harness.advance(uikit::UIViewController::kTransitionDuration);
  const auto screen = top<MyAccountVC>();
  ASSERT_NE(screen, nullptr);
  harness.advance(MyAccountVC::kFailedListLeaveDelay - uikit::UIViewController::kTransitionDuration - 0.05);
  EXPECT_EQ(top<MyAccountVC>(), screen);
  harness.advance(0.05 + uikit::UIViewController::kTransitionDuration);
  EXPECT_NE(top<MyAccountVC>(), screen);
}

// A screen pushed over the balance before its delayed close stays on top:
// the close takes out only the balance screen.
TEST_F(MoneyScreensTest, AFailedOfferListClosesOnlyItsOwnScreenWhenAnotherOpensMeanwhile) {
  server.script("Charge", "getList", peers::AppReply::envelope(0, "稍后再试"));
  goToVC::sharedInstance()->goToRecharge();
  servertest::waitFor([&] { return toast() == "稍后再试"; });
  const auto screen = top<MyAccountVC>();
  ASSERT_NE(screen, nullptr);
  const auto other = std::make_shared<appservices::StandInScreen>();
  rootNav()->pushViewController(other, true);
  // Long enough for the delayed close to have fired and finished. A plain pop at that moment would
  // have taken the other screen instead.
  harness.advance(MyAccountVC::kFailedListLeaveDelay + uikit::UIViewController::kTransitionDuration);
  const auto& stack = rootNav()->viewControllers();
  EXPECT_EQ(stack.back(), other);
  EXPECT_EQ(std::find(stack.begin(), stack.end(), screen), stack.end());
}

TEST_F(MoneyScreensTest, BecomingActiveRefreshesTheBalanceSilently) {
  const auto screen = openAccount();
  ASSERT_NE(screen, nullptr);
  book.setBalance(77);
  foundation::NotificationCenter::defaultCenter().postNotificationName(uikit::UIApplicationDidBecomeActiveNotification);
  servertest::waitFor([&] { return screen->myAccountLabel->text() == "77"; });
  EXPECT_EQ(moneyNotices, std::vector<std::string>{"77"});
  EXPECT_EQ(server.requestsTo("User", "getMoney").at(0).param("accesskey"), "ak-100");
}

// Adds the mileage exchange to the same world. The mileage shown at opening is handed to the
// screen and the true one is kept in the book, so a test sets both, and may let them differ.
class MileageExchangeScreenTest : public MoneyScreensTest {
 protected:
  std::shared_ptr<KMToMoneyVC> openExchange(const std::string& km) {
    auto screen = std::make_shared<KMToMoneyVC>();
    screen->setMyKm(km);
    rootNav()->pushViewController(screen, true);
    harness.advance(uikit::UIViewController::kTransitionDuration);
    screen->view()->layoutIfNeeded();
    return screen;
  }
  // Taps the offer in `row` and waits until its exchange has its answer.
  void exchange(const std::shared_ptr<KMToMoneyVC>& screen, long row) {
    // A fatal failure leaves only this helper, not the test that called it.
    ASSERT_TRUE(tapRow(screen->myTableView, row));
    servertest::waitFor([&] { return !screen->isInBuying; });
    settle();
  }
};

TEST_F(MileageExchangeScreenTest, TheFourOffersExchangeOncePerTapAndShowTheServersMileage) {
  book.setMileage(2500);
  const auto screen = openExchange("2500");
  EXPECT_EQ(screen->myAccountLabel->text(), "2500");
  ASSERT_EQ(screen->myTableView->numberOfRowsInSection(0), 4);
  // Ten of mileage buy one coin in each offer, so 1000 gives 100 and 10000 gives 1000.
  const std::vector<std::pair<std::string, std::string>> shown = {
      {"1000里程", "100"}, {"2000里程", "200"}, {"5000里程", "500"}, {"10000里程", "1000"}};
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto cell = std::dynamic_pointer_cast<MyAccountTVCell>(
        screen->myTableView->cellForRowAtIndexPath(uikit::NSIndexPath::indexPathForRow(static_cast<long>(i), 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->moneyLabel->text(), shown[i].first);
    EXPECT_EQ(cell->goldLabel->text(), shown[i].second);
  }
  EXPECT_TRUE(screens::matchesReference(*screen->view(), "account-KMToMoneyVC"));

  ASSERT_TRUE(tapRow(screen->myTableView, 1));
  chooseRowAtOnce(*screen, 1);  // the double tap's second
  servertest::waitFor([&] { return !screen->isInBuying; });
  settle();
  const auto requests = server.requestsTo("Live", "addMoney");
  ASSERT_EQ(requests.size(), 1u) << "a double tap sends once";
  EXPECT_EQ(requests[0].param("money"), "200");
  EXPECT_EQ(requests[0].param("km"), "2000");
  EXPECT_EQ(requests[0].param("type"), "1");
  EXPECT_FALSE(requests[0].param("purchase_id").empty()) << "the tap's id, applied once by the server";
  // 2500 less the 2000 of row 1 leaves 500, and 2000 of mileage is worth 200 coins.
  EXPECT_EQ(screen->myAccountLabel->text(), "500");
  EXPECT_EQ(toast(), "兑换成功");
  EXPECT_EQ(book.balance(), 200);
  EXPECT_EQ(moneyNotices, std::vector<std::string>{"200"}) << "the exchange's new balance is told to every screen";
  EXPECT_EQ(session()->balance(), "200");

  // More than is left, then a tampered pair: refused, the label stays.
  ASSERT_TRUE(tapRow(screen->myTableView, 0));
  servertest::waitFor([&] { return !screen->isInBuying; });
  settle();
  EXPECT_EQ(toast(), "里程不足");
  // A pair none of the four offers holds: 1000 coins for 100 of mileage. The 500 left would cover
  // it, so the refusal is for the pair itself and not for want of mileage.
  screen->dataArray = Value(Value::Array{Value::Dictionary{{"price", "x"}, {"money", "1000"}, {"cost", "100"}}});
  ASSERT_TRUE(tapRow(screen->myTableView, 0));
  servertest::waitFor([&] { return !screen->isInBuying; });
  settle();
  EXPECT_EQ(toast(), "兑换数额不对");
  EXPECT_EQ(screen->myAccountLabel->text(), "500");
  EXPECT_EQ(book.balance(), 200);
  EXPECT_EQ(book.mileage(), 500);
}

TEST_F(MileageExchangeScreenTest, ARetryAfterALostReplySendsTheSameIdAndEveryNewExchangeANewOne) {
  book.setMileage(5000);
  const auto screen = openExchange("5000");
  peers::AppReply lost = peers::AppReply::envelope(1, "兑换成功", Value::Dictionary{{"km", "4000"}});
  lost.closeConnection = true;
  server.script("Live", "addMoney", lost);
  exchange(screen, 0);
  EXPECT_EQ(screen->myAccountLabel->text(), "5000") << "no answer arrived";
  exchange(screen, 0);  // the retry
  EXPECT_EQ(screen->myAccountLabel->text(), "4000");
  exchange(screen, 0);  // a new exchange of the same offer
  exchange(screen, 1);
  const auto requests = server.requestsTo("Live", "addMoney");
  ASSERT_EQ(requests.size(), 4u);
  std::vector<std::string> ids;
  for (const auto& request : requests) ids.push_back(request.param(KMToMoneyVC::kExchangeIdKey));
  EXPECT_FALSE(ids[0].empty());
  EXPECT_EQ(ids[1], ids[0]);
  EXPECT_NE(ids[2], ids[0]);
  EXPECT_NE(ids[3], ids[2]);
  // Three exchanges count: 5000 less 1000 for the retry, 1000 for the new one and 2000 for row 1
  // leaves 1000.
  EXPECT_EQ(book.mileage(), 1000);
  EXPECT_EQ(screen->myAccountLabel->text(), "1000");
}

// Regression: the id of an exchange whose reply was lost lived with the
// screen, so a retry after leaving the screen and coming back was a new
// exchange, applied a second time.
TEST_F(MileageExchangeScreenTest, AnExchangeWhoseReplyWasLostKeepsItsIdWhenTheScreenIsOpenedAgain) {
  book.setMileage(5000);
  // Here the book applies the exchange and only the answer is lost.
  server.loseNextReply("Live", "addMoney");
  auto screen = openExchange("5000");
  exchange(screen, 0);
  EXPECT_EQ(screen->myAccountLabel->text(), "5000") << "no answer arrived";
  EXPECT_EQ(book.mileage(), 4000) << "the server applied it";
  screen->goBack();
  harness.advance(uikit::UIViewController::kTransitionDuration);

  // Opened with the old 5000, so the 4000 after the retry comes from the server's reply. The book
  // stays at 4000 because it knows the id; a new id would have brought it to 3000.
  screen = openExchange("5000");
  exchange(screen, 0);  // the retry
  EXPECT_EQ(screen->myAccountLabel->text(), "4000");
  EXPECT_EQ(book.mileage(), 4000);
  const auto requests = server.requestsTo("Live", "addMoney");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].param(KMToMoneyVC::kExchangeIdKey), requests[0].param(KMToMoneyVC::kExchangeIdKey));
}

}  // namespace
