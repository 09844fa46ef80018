/*
 * Checks a world of seeded travellers mainly through the signed answers it gives over HTTP, and
 * compares them with the state read directly from the world object. Each fixture test gets a newly
 * loaded world installed on an app server, with a picture server beside it and one client to ask
 * through. Asks change the world, so the steps of a test build on each other: a code is texted
 * before a log-in, and a later balance is counted from the earlier ones. One test also reads the
 * app's sources to compare the actions it calls with those asked here. The last test needs no
 * server and loads damaged copies of the data folder.
 */
#include "tests/peers/world/LocalWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <thread>

#include "Src/account/login/LoginCoverVC.h"
#include "Src/account/settings/SettingVC.h"
#include "Src/core/data/BalanceVersion.h"
#include "Src/core/data/OpenTargetReader.h"
#include "Src/core/goToVC.h"
#include "Src/live/lists/HotListVC.h"
#include "Src/live/lists/SysMsgVC.h"
#include "Src/live/screens/AuthLiveVideoVC.h"
#include "platform/services/store/StoreKit.h"
#include "platform/services/store/StoreReceipt.h"
#include "tests/peers/rest/TestCertificate.h"
#include "tests/peers/social/PlatformWebPeer.h"
#include "tests/peers/world/WorldReplies.h"
#include "tests/peers/world/tests/WorldClient.h"
#include "tests/support/EnvironmentTest.h"

namespace {

using foundation::Digest;
using foundation::Value;
using peers::LocalWorld;
using worldtest::Answer;
using worldtest::WorldClient;

// Ids and mobile numbers of travellers in the data folder. Names, follows and counts expected
// below belong to these travellers, so a change of the data has to be matched here.
constexpr const char* kMia = "2001";
constexpr const char* kMiaMobile = "13800000001";
constexpr const char* kLin = "1001";
constexpr const char* kSofia = "1004";
constexpr const char* kRena = "1009";
constexpr const char* kNoa = "2012";
constexpr const char* kNoaMobile = "13800000012";
// The code the world texts to Mia and Noa. Log-in requests carry its MD5 digest instead of the
// digits.
constexpr const char* kSeededCode = "123456";
// A purchase of this product is refused even with a correctly signed receipt.
constexpr const char* kFailingProduct = "com.travellive.coins.fail";
// A credit for this product raises the balance by 60.
constexpr const char* kSmallProduct = "com.travellive.coins.60";

// GoogleTest builds a new fixture for each test, so balances, follows and bans changed in one test
// do not reach the next.
class LocalWorldTest : public supporttest::VirtualTimeTest {
 public:
  // The order matters: the picture server's origin goes into the world as it is loaded, the world
  // is installed before the app server starts, and the client needs the port the started server
  // listens on.
  void SetUp() override {
    ASSERT_TRUE(pictures.start());
    std::string error;
    world = LocalWorld::load(LocalWorld::defaultFolder(), pictures.origin(),
                             services::StoreSimulation::kDefaultReceiptKey, error);
    // Later steps dereference world, so a failed load has to stop the set-up here, with the
    // loader's own message.
    ASSERT_TRUE(world) << error;
    world->install(server);
    ASSERT_TRUE(server.start());
    client = std::make_unique<WorldClient>(server.port());
  }

  // Logs the traveller of `mobile` in with the code texted to it; answers
  // its access key.
  std::string logIn(const std::string& mobile) {
    // The ak of a code request is the MD5 digest taken twice over the mobile number, while the
    // code at log-in is digested once.
    const Answer sent = client->ask("User", "sendSmsCode", {{"mobile", mobile}, {"ak", Digest::md5(Digest::md5(mobile))}});
    // EXPECT is used because an ASSERT returns without a value and does not compile in a function
    // that returns a string.
    EXPECT_EQ(sent.flag(), 1) << sent.msg();
    const Answer login =
        client->ask("User", "loginNew", {{"mobile", mobile}, {"code", Digest::md5(world->codeSentTo(mobile))}});
    EXPECT_EQ(login.flag(), 1) << login.msg();
    return login.body["user"]["accesskey"].stringValue();
  }

  // Signs with the same key the world was loaded with, so the world can verify it. The transaction
  // is part of what is signed, which lets a test present a receipt made for another purchase.
  std::string receipt(const std::string& product, const std::string& transaction) const {
    return services::StoreReceipt::sign({product, transaction}, services::StoreSimulation::kDefaultReceiptKey);
  }

  // Both phrases are the app's defaults, so requests and replies are signed as the app expects
  // them.
  peers::AppServer server{{ServerAPISettings::kDefaultRequestSignPhrase, ServerAPISettings::kDefaultReplySignPhrase}};
  peers::PictureServer pictures;
  // World and client are pointers because each needs a value known only during SetUp: the picture
  // server's origin and the app server's port.
  std::unique_ptr<LocalWorld> world;
  std::unique_ptr<WorldClient> client;
};

// A C++ source as tokens: string literals (kept with their quotes),
// identifiers, and single punctuation characters; comments and character
// literals are left out.
std::vector<std::string> tokens(const std::string& source) {
  // For example, the source text ask("Live", x) gives six tokens: ask, an opening parenthesis,
  // "Live" with its quotes, a comma, x, and a closing parenthesis.
  std::vector<std::string> out;
  std::size_t i = 0;
  // The cast is needed because isalnum is undefined for negative values, which the bytes of
  // Chinese text have where char is signed.
  const auto identifierChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  while (i < source.size()) {
    const char c = source[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (source.compare(i, 2, "//") == 0) {
      // On a last line without a newline, find answers npos. That is beyond the size, so the loop
      // ends.
      i = source.find('\n', i);
    } else if (source.compare(i, 2, "/*") == 0) {
      const std::size_t end = source.find("*/", i + 2);
      // An unclosed comment runs to the end of the source. Adding 2 to npos would wrap round to 1
      // and scan the text again without end.
      i = end == std::string::npos ? source.size() : end + 2;
    } else if (c == '"' || c == '\'') {
      // A backslash steps over two characters, so an escaped quote does not close the literal.
      std::size_t end = i + 1;
      while (end < source.size() && source[end] != c) end += source[end] == '\\' ? 2 : 1;
      // Character literals are scanned like strings but not kept. Without that scan, a quote
      // character inside one would open a string and shift the tokens after it.
      if (c == '"') out.push_back(source.substr(i, end + 1 - i));
      i = end + 1;
    } else if (identifierChar(c)) {
      // Digits count as identifier characters, so a number such as 20 also becomes one token.
      std::size_t end = i;
      while (end < source.size() && identifierChar(source[end])) ++end;
      out.push_back(source.substr(i, end - i));
      i = end;
    } else {
      // Operators are split into single characters: a comparison with == gives two "=" tokens. The
      // search for constants below therefore does not take a comparison for an assignment.
      out.push_back(std::string(1, c));
      ++i;
    }
  }
  return out;
}

// The names are stored with their quotes because tokens keeps them. Calls to a module not listed
// here are not found by actionsTheAppCalls.
bool isModule(const std::string& token) {
  static const std::set<std::string> modules = {"\"Live\"", "\"User\"", "\"Index\"", "\"Charge\"",
                                                "\"Forbidden\""};
  return modules.count(token) != 0;
}

// An action name: a quoted lower-case ASCII word.
bool isAction(const std::string& token) {
  // The shortest action is one letter between two quotes, hence the size of 3. "getList" passes,
  // "live_uid" fails on its underscore and "Live" on its capital. A parameter name such as "uid"
  // passes too, so callers have to look in the right place.
  if (token.size() < 3 || token.front() != '"' || !std::islower(static_cast<unsigned char>(token[1]))) return false;
  return std::all_of(token.begin() + 1, token.end() - 1, [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// Needs a token with both quotes, as size() - 2 would wrap for a shorter one. Callers test with
// isModule or isAction first.
std::string unquoted(const std::string& token) { return token.substr(1, token.size() - 2); }

// The token must be longer than the suffix, so kLiveModule matches "Module" but the bare word
// Module does not.
bool constantEndingIn(const std::string& token, const std::string& suffix) {
  return token.size() > suffix.size() && token[0] == 'k' &&
         token.compare(token.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every (module, action) the app's code asks its server, read from the
// app's sources: a module literal and the action literals of the argument
// after it ("Live", "getList" and the paging tables' "User", x ? "myFans" :
// "myFocus"), a module constant and the action literal after it, a file's
// module and action constants, and the viewer room's reports through its
// one helper.
std::set<std::pair<std::string, std::string>> actionsTheAppCalls() {
  // A set, since the same action may be called from several places.
  std::set<std::pair<std::string, std::string>> actions;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TL_APP_SOURCE_DIR)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<std::string> t = tokens(text.str());
    // These three are created anew for each file, so a constant is paired only with actions of the
    // file that defines it.
    std::map<std::string, std::string> moduleOf;  // constant -> module
    std::vector<std::string> actionConstants;
    std::vector<std::string> reported;
    // The first pass gathers all constants of the file, so the second also recognises one that is
    // used above its definition. Writing i + 2 < t.size() instead of subtracting keeps a file of
    // fewer than three tokens from wrapping the bound.
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
      if (constantEndingIn(t[i], "Module") && t[i + 1] == "=" && isModule(t[i + 2])) moduleOf[t[i]] = unquoted(t[i + 2]);
      if (constantEndingIn(t[i], "Action") && t[i + 1] == "=" && isAction(t[i + 2])) {
        actionConstants.push_back(unquoted(t[i + 2]));
      }
      // Such a call names its action but not its module. The module is added at the end from the
      // file's module constant.
      if (t[i] == "tellServer" && t[i + 1] == "(" && isAction(t[i + 2])) reported.push_back(unquoted(t[i + 2]));
    }
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
      // Both forms looked for here have a comma directly after the module.
      if (t[i + 1] != ",") continue;
      if (moduleOf.count(t[i]) && isAction(t[i + 2])) actions.insert({moduleOf[t[i]], unquoted(t[i + 2])});
      if (!isModule(t[i])) continue;
      // Reads just the argument after the module. In "User", x ? "myFans" : "myFocus", params it
      // finds both actions and stops at the next comma, so parameter names further on are not
      // taken for actions.
      for (std::size_t j = i + 2; j < t.size() && t[j] != "," && t[j] != ";" && t[j] != ")" && t[j] != "}"; ++j) {
        if (isAction(t[j])) actions.insert({unquoted(t[i]), unquoted(t[j])});
      }
    }
    // Pairs every module constant of the file with every action constant and every reported
    // action. A file with two module constants would yield each of these actions under both.
    for (const auto& [constant, module] : moduleOf) {
      for (const std::string& action : actionConstants) actions.insert({module, action});
      for (const std::string& action : reported) actions.insert({module, action});
    }
  }
  return actions;
}

// The parameters are a function because some exist only while the test runs, such as the current
// access key or a signed receipt.
struct Ask {
  std::string module;
  std::string action;
  std::function<std::map<std::string, std::string>(LocalWorldTest&, const std::string& key)> params;
  int flag;  // the answer expected: 1 done, 0 refused by the world's own rule
};

// Compares the table with the app's sources in both directions, then asks the rows in order
// against one world, so a row sees what earlier rows changed.
TEST_F(LocalWorldTest, EveryActionTheAppCallsGetsARealSignedAnswer) {
  using Params = std::map<std::string, std::string>;
  // Both helpers capture params by value, as the function they return outlives the call that made
  // it.
  const auto just = [](Params params) { return [params](LocalWorldTest&, const std::string&) { return params; }; };
  const auto withKey = [](Params params) {
    // The key is filled in when the row is asked. The rows after loginNew thus get the key of that
    // newer log-in.
    return [params](LocalWorldTest&, const std::string& key) {
      Params all = params;
      all["accesskey"] = key;
      return all;
    };
  };
  // Flag 0 marks rows the world is meant to refuse. For instance, pfLogin carries no ak matching
  // its id and type, and bindUnionid carries no platform token.
  const std::vector<Ask> asks = {
      {"User", "sendSmsCode", just({{"mobile", kMiaMobile}, {"ak", Digest::md5(Digest::md5(kMiaMobile))}}), 1},
      {"User", "loginNew", just({{"mobile", kMiaMobile}, {"code", Digest::md5(kSeededCode)}}), 1},
      {"User", "pfLogin", just({{"pf_id", "x"}, {"pf_type", "3"}}), 0},
      {"User", "bindUnionid", withKey({{"unionid", "u"}}), 0},
      {"User", "authUser",
       [](LocalWorldTest& test, const std::string&) {
         // This row sends for a text message of its own before its parameters are built, so that
         // its code has just been texted.
         test.client->ask("User", "sendSmsCode", {{"mobile", kMiaMobile}, {"ak", Digest::md5(Digest::md5(kMiaMobile))}});
         return Params{{"name", "Mia"}, {"mobile", kMiaMobile}, {"code", Digest::md5(kSeededCode)}};
       },
       1},
      {"User", "hommePage", just({{"uid", kSofia}}), 1},
      {"User", "search", just({{"word", "so"}}), 1},
      {"User", "doFocus", withKey({{"uid", "1002"}, {"type", "1"}}), 1},
      {"User", "editUserInfo", withKey({{"signature", "在路上"}}), 1},
      {"User", "getMoney", withKey({}), 1},
      {"User", "myFans", just({{"uid", kLin}, {"last_id", "0"}, {"limit", "20"}}), 1},
      {"User", "myFocus", just({{"uid", kMia}, {"last_id", "0"}, {"limit", "20"}}), 1},
      {"Forbidden", "forbiddenRoomTalk", just({{"uid", "1005"}, {"live_uid", kMia}, {"type", "0"}}), 1},
      {"Forbidden", "blackList", just({{"uid", kMia}, {"last_id", "0"}, {"limit", "30"}}), 1},
      {"Index", "report", just({{"object_id", "1010"}, {"object_type", "1"}, {"type", "1"}, {"content", "1"}}), 1},
      {"Index", "feedback", just({{"cont", "很好用"}, {"contact", "mia@example.org"}}), 1},
      {"Index", "badwords", just({}), 1},
      {"Index", "iosAd", just({{"idfa", "A-B-C"}}), 1},
      {"Index", "getSysmsg", just({{"last_id", "0"}, {"limit", "20"}}), 1},
      {"Index", "haveNewSysmsg", just({}), 1},
      {"Live", "liveStatus", just({}), 1},
      {"Live", "createLive", just({{"title", "试播"}}), 0},
      {"Live", "closeLive", just({}), 1},
      {"Live", "getList", just({{"hot", "1"}, {"last_id", "0"}, {"limit", "20"}}), 1},
      {"Live", "focusList", just({}), 1},
      {"Live", "watchUser", just({{"live_uid", kSofia}, {"last_id", "0"}, {"limit", "20"}}), 1},
      {"Live", "incomeList", just({{"uid", kSofia}, {"last_id", "0"}, {"limit", "20"}}), 1},
      {"Live", "addViewer", just({{"live_uid", kSofia}}), 1},
      {"Live", "praise", just({{"live_uid", kSofia}}), 1},
      {"Live", "quitLive", just({{"live_uid", kSofia}}), 1},
      {"Live", "liveError", just({{"live_uid", kSofia}}), 1},
      {"Live", "qiniuReport", just({{"live_uid", kSofia}, {"country", "CN"}}), 1},
      {"Live", "giftList", withKey({}), 1},
      {"Live", "gifts", withKey({{"live_uid", kSofia}, {"gift_id", "1"}, {"purchase_id", "tap-1"}}), 1},
      {"Live", "addMoney",
       [](LocalWorldTest& test, const std::string&) {
         // The receipt is signed for the same transaction that the request names, and the buyer is
         // the traveller who asks. A credit needs both.
         return Params{{"transaction_id", "t-1"},
                       {"receipt", test.receipt(kSmallProduct, "t-1")},
                       {LocalWorld::kBuyerKey, kMia}};
       },
       1},
      {"Charge", "getList", withKey({}), 1},
      {"Charge", "createOrder", just({{"goods", "0"}}), 1},
  };

  std::set<std::pair<std::string, std::string>> asked;
  for (const Ask& ask : asks) asked.insert({ask.module, ask.action});
  const auto called = actionsTheAppCalls();
  // Finds actions newly used by the app that have no row here. The loop after it finds rows the
  // app no longer needs.
  for (const auto& action : called) {
    EXPECT_TRUE(asked.count(action)) << "the app calls " << action.first << "/" << action.second
                                     << ", which this test does not ask";
  }
  for (const auto& action : asked) {
    EXPECT_TRUE(called.count(action)) << action.first << "/" << action.second << " is no longer called by the app";
  }

  std::string key = logIn(kMiaMobile);
  for (const Ask& ask : asks) {
    const Answer answer = client->ask(ask.module, ask.action, ask.params(*this, key), kMia);
    // A new log-in gives a new access key.
    if (ask.action == "loginNew") key = answer.body["user"]["accesskey"].stringValue();
    const std::string what = ask.module + "/" + ask.action + ": " + answer.msg();
    EXPECT_EQ(answer.status, 200) << what;
    EXPECT_TRUE(answer.signedAsTheAppChecks) << what;
    // Without this, a row that expects flag 0 could pass merely because the server does not know
    // the action.
    EXPECT_NE(answer.msg(), peers::AppServer::kUnknownActionMessage) << what;
    EXPECT_EQ(answer.flag(), ask.flag) << what;
  }
}

// Mia's answers are compared with the data folder first. Noa then shows that a traveller without
// fans, follows or messages gets empty lists.
TEST_F(LocalWorldTest, ListsShowTheSeededWorldAndTheNewTravellersAreEmpty) {
  logIn(kMiaMobile);
  const Answer hot = client->ask("Live", "getList", {{"hot", "1"}}, kMia);
  ASSERT_EQ(hot.flag(), 1);
  EXPECT_EQ(hot.body["scoll"].count(), 3u);
  EXPECT_EQ(hot.body["list"].count(), 3u) << "two running hot lives and one replay";
  const Value& first = hot.body["list"][0];
  EXPECT_EQ(first["user"]["username"].stringValue(), "Sofia");
  // The world puts the picture server's origin in front of the file name, which is why the picture
  // server starts first.
  EXPECT_EQ(first["pic"].stringValue(), pictures.origin() + "/cover-venice.png");
  EXPECT_EQ(first["country"]["name"].stringValue(), "意大利");
  // The third entry is the replay, and its address has to lead to a page of the world.
  EXPECT_NE(hot.body["list"][2]["playback_url"].stringValue().find("/web/replay-kyoto.html"), std::string::npos);

  const Answer card = client->ask("User", "hommePage", {{"uid", kSofia}}, kMia);
  // Mia follows Sofia in the data, so Sofia's card as asked by Mia says 1.
  EXPECT_EQ(card.body["info"]["is_focus"].intValue(), 1);
  EXPECT_EQ(card.body["info"]["has_live_country"].count(), 5u);
  EXPECT_EQ(card.body["info"]["money"].stringValue(), "") << "another traveller's balance is not shown";

  const Answer messages = client->ask("Index", "getSysmsg", {}, kMia);
  EXPECT_EQ(messages.body["list"].count(), 4u);

  logIn(kNoaMobile);
  for (const auto& [module, action] : std::vector<std::pair<std::string, std::string>>{
           {"User", "myFans"}, {"User", "myFocus"}, {"Forbidden", "blackList"}, {"Index", "getSysmsg"},
           {"Live", "focusList"}}) {
    const Answer empty = client->ask(module, action, {{"uid", kNoa}}, kNoa);
    // Having nothing to list is still a success with flag 1, not a refusal.
    EXPECT_EQ(empty.flag(), 1) << action;
    EXPECT_EQ(empty.body["list"].count(), 0u) << action;
  }
  EXPECT_EQ(client->ask("User", "hommePage", {{"uid", kNoa}}, kNoa).body["info"]["has_live_country_num"].intValue(), 0);
}

// As the real server does, every answer that carries a live tells its viewer
// whether she follows its host: Mia follows Sofia, Noa follows nobody.
TEST_F(LocalWorldTest, ALiveTellsItsViewerWhetherSheFollowsItsHost) {
  // Hides the Ask of the table test within this test. It has no flag, because each of these asks
  // has to succeed.
  struct Ask {
    const char* action;
    std::map<std::string, std::string> params;
  };
  const Ask asks[] = {{"getList", {{"hot", "1"}}},
                      {"getList", {{"hot", "0"}}},
                      {"focusList", {}},
                      {"addViewer", {{"live_uid", kSofia}}}};
  // The second value is both the expected is_focus and, for focusList, whether Sofia's live is
  // expected at all.
  for (const auto& [viewer, follows] : {std::pair{kMia, 1}, std::pair{kNoa, 0}}) {
    for (const Ask& ask : asks) {
      const Answer answer = client->ask("Live", ask.action, ask.params, viewer);
      ASSERT_EQ(answer.flag(), 1) << ask.action;
      Value lives = answer.body["list"];
      // addViewer answers one live as the body itself, without a list. Wrapping it in an array of
      // one lets the same loop check both shapes.
      if (!lives.isArray()) lives = Value(Value::Array{answer.body});
      // Counts Sofia's lives, so an answer that leaves her out, or lists her twice, fails instead
      // of passing with nothing compared.
      int told = 0;
      for (const Value& live : lives.arrayValue()) {
        if (live["live_uid"].stringValue() != kSofia) continue;
        ++told;
        EXPECT_EQ(live["user"]["is_focus"].intValue(), follows) << viewer << " " << ask.action;
      }
      // Noa's list of followed lives is empty: nothing there to tell.
      EXPECT_EQ(told, std::string(ask.action) == "focusList" && !follows ? 0 : 1) << viewer << " " << ask.action;
    }
  }
}

TEST_F(LocalWorldTest, TheRunningLivesAreAnsweredAsTheirViewersEnterThem) {
  std::vector<std::string> hosts = world->runningHosts();
  // Sorted because the order of the hosts is not what is tested.
  std::sort(hosts.begin(), hosts.end());
  // Four lives are running, though the hot list shows only two of them.
  EXPECT_EQ(hosts, (std::vector<std::string>{"1003", "1004", "1006", "1007"}));
  // The host comes first and the viewer second. The viewer decides is_focus, which is 1 because
  // Mia follows Sofia.
  const Value live = world->runningLive(kSofia, kMia);
  EXPECT_EQ(live["room_id"].stringValue(), std::string("world-room-") + kSofia);
  EXPECT_EQ(live["user"]["is_focus"].intValue(), 1) << "as the viewer sees the host";
  // What the live has earned is the host's mileage, so both have to agree.
  EXPECT_EQ(live["income"].longLongValue(), world->mileage(kSofia));
  EXPECT_GT(live["now"].longLongValue(), 0);
  // An ended live, and a traveller with no live, are not running.
  EXPECT_TRUE(world->runningLive("1002", kMia).isNull());
  EXPECT_TRUE(world->runningLive(kMia, kMia).isNull());
}

TEST_F(LocalWorldTest, RelationsChangeAndRefusalsComeFromTheData) {
  const std::string key = logIn(kMiaMobile);
  // Asks the server again at each call, so every comparison sees the count of that moment.
  const auto fansOfAiko = [&] {
    return client->ask("User", "myFans", {{"uid", "1002"}}, kMia).body["count"].stringValue();
  };
  const std::string before = fansOfAiko();
  // Type 1 follows and type 2 stops following. The fan count rises by one and then returns to
  // where it began.
  EXPECT_EQ(client->ask("User", "doFocus", {{"accesskey", key}, {"uid", "1002"}, {"type", "1"}}, kMia).flag(), 1);
  EXPECT_EQ(std::stoi(fansOfAiko()), std::stoi(before) + 1);
  EXPECT_EQ(client->ask("User", "doFocus", {{"accesskey", key}, {"uid", "1002"}, {"type", "2"}}, kMia).flag(), 1);
  EXPECT_EQ(fansOfAiko(), before);

  const std::string stranger = "13900000000";
  // The stranger is texted a real code, so the log-in below is refused for the missing account and
  // not for a wrong code.
  client->ask("User", "sendSmsCode", {{"mobile", stranger}, {"ak", Digest::md5(Digest::md5(stranger))}});
  struct Refused {
    std::string module, action;
    std::map<std::string, std::string> params;
    std::string uid;
    std::string msg;
  };
  // The messages tell apart refusals that share flag 0. Exchanging 5000 km for 500 keeps the rate
  // of ten to one but exceeds Mia's mileage, while 1000 km for 900 breaks the rate. Noa's code has
  // the right digits, but none was texted to her in this test.
  const std::vector<Refused> refusals = {
      {"User", "doFocus", {{"accesskey", key}, {"uid", kRena}, {"type", "1"}}, kMia, peers::kRefusesFollowersMessage},
      {"User", "doFocus", {{"accesskey", "not-the-key"}, {"uid", "1002"}, {"type", "1"}}, kMia,
       peers::kNotLoggedInMessage},
      {"User", "loginNew", {{"mobile", kNoaMobile}, {"code", Digest::md5(kSeededCode)}}, "", "验证码错误"},
      {"User", "loginNew", {{"mobile", stranger}, {"code", Digest::md5(world->codeSentTo(stranger))}}, "",
       peers::kNoAccountMessage},
      {"Forbidden", "forbiddenRoomTalk", {{"uid", "1005"}, {"live_uid", kSofia}, {"type", "0"}}, kMia,
       "只有主播可以禁言"},
      {"Live", "addMoney", {{"type", "1"}, {"km", "5000"}, {"money", "500"}}, kMia, peers::kLowMileageMessage},
      {"Live", "addMoney", {{"type", "1"}, {"km", "1000"}, {"money", "900"}}, kMia, "兑换数额不对"},
      {"Charge", "createOrder", {{"goods", "3"}}, kMia, "支付未完成，请稍后再试"},
  };
  for (const Refused& r : refusals) {
    const Answer answer = client->ask(r.module, r.action, r.params, r.uid);
    EXPECT_EQ(answer.flag(), 0) << r.action << " " << r.msg;
    EXPECT_EQ(answer.msg(), r.msg) << r.action;
  }
}

TEST_F(LocalWorldTest, MoneyMovesOnlyOnTheServersOwnChecks) {
  const std::string key = logIn(kMiaMobile);
  // Every balance below is counted from this one, so the test does not depend on the amount in the
  // data.
  const long long start = world->balance(kMia);

  // A store credit: the offer's own amount, once per transaction, whatever "money" the client says.
  const auto credit = [&](const std::string& product, const std::string& transaction, const std::string& signedFor) {
    // The transaction named in the request and the one signed into the receipt are separate
    // arguments, so a mismatch can be tried.
    return client->ask("Live", "addMoney",
                       {{"transaction_id", transaction},
                        {"receipt", receipt(product, signedFor)},
                        {"money", "99999"},
                        {LocalWorld::kBuyerKey, kMia}},
                       kMia);
  };
  // The repeated credit is answered with success as well, yet the balance rises by 60 once.
  EXPECT_EQ(credit(kSmallProduct, "t-1", "t-1").flag(), 1);
  EXPECT_EQ(credit(kSmallProduct, "t-1", "t-1").flag(), 1);
  EXPECT_EQ(world->balance(kMia), start + 60);
  // The receipt is properly signed, but for t-3, so it does not prove the purchase t-2.
  EXPECT_EQ(credit(kSmallProduct, "t-2", "t-3").msg(), peers::kBadReceiptMessage);
  EXPECT_EQ(credit(kFailingProduct, "t-4", "t-4").msg(), "支付未完成，请稍后再试");
  Answer forged = client->ask(
      "Live", "addMoney", {{"transaction_id", "t-5"}, {"receipt", "00.ff"}, {LocalWorld::kBuyerKey, kMia}}, kMia);
  EXPECT_EQ(forged.msg(), peers::kBadReceiptMessage);
  EXPECT_EQ(world->balance(kMia), start + 60);
  // Five asks were made and only the purchase t-1 counts, once.
  EXPECT_EQ(world->storeCredits(), 1);

  // A WeChat order is credited on the payment's notice, once; the buyer's
  // open orders are listed oldest first until paid.
  world->setOrderType(1);
  // The order type set on the world is told to the app along with the goods.
  EXPECT_EQ(client->ask("Charge", "getList", {}, kMia).body["order_type"].intValue(), 1);
  const Answer order = client->ask("Charge", "createOrder", {{"goods", "1"}}, kMia);
  const Answer later = client->ask("Charge", "createOrder", {{"goods", "0"}}, kMia);
  ASSERT_EQ(order.flag(), 1);
  EXPECT_EQ(world->openOrdersOf(kMia), (std::vector<std::string>{order.body["prepayid"].stringValue(),
                                                                  later.body["prepayid"].stringValue()}));
  EXPECT_TRUE(world->openOrdersOf("1001").empty());
  // Opening the two orders has not moved the balance. Only payment does.
  EXPECT_EQ(world->balance(kMia), start + 60);
  EXPECT_TRUE(world->payOrder(order.body["prepayid"].stringValue()));
  // A second notice for the same order is turned down, so it cannot credit twice.
  EXPECT_FALSE(world->payOrder(order.body["prepayid"].stringValue()));
  // The paid order is worth 300: 60 from the store and 300 from the order make 360.
  EXPECT_EQ(world->balance(kMia), start + 360);
  EXPECT_EQ(world->openOrdersOf(kMia), std::vector<std::string>{later.body["prepayid"].stringValue()});

  // Only the traveller herself learns how her mileage is used (2: exchanged).
  EXPECT_EQ(world->userDic(kMia, kMia)["km_go_type"].intValue(), 2);
  EXPECT_FALSE(world->userDic(kMia, "1001").containsKey("km_go_type"));

  // A mileage exchange tapped once and sent twice is applied once.
  const long long km = world->mileage(kMia);
  // Both asks carry the purchase id tap-7. The second is answered with the same remaining mileage
  // and takes nothing more.
  for (int sent = 0; sent < 2; ++sent) {
    const Answer exchanged = client->ask(
        "Live", "addMoney", {{"type", "1"}, {"km", "1000"}, {"money", "100"}, {"purchase_id", "tap-7"}}, kMia);
    EXPECT_EQ(exchanged.body["km"].stringValue(), std::to_string(km - 1000));
  }
  EXPECT_EQ(world->mileage(kMia), km - 1000);
  // 1000 km bring 100 coins, so 360 becomes 460.
  EXPECT_EQ(world->balance(kMia), start + 460);

  // A gift moves its price from the sender to the host's mileage.
  const long long hostKm = world->mileage(kSofia);
  const Answer gift = client->ask(
      "Live", "gifts", {{"accesskey", key}, {"live_uid", kSofia}, {"gift_id", "5"}, {"purchase_id", "g-1"}}, kMia);
  EXPECT_EQ(gift.flag(), 1);
  // Gift 5 costs 300, so 460 falls to 160, and the host's mileage and gift income each rise by the
  // same 300.
  EXPECT_EQ(world->balance(kMia), start + 160);
  EXPECT_EQ(world->mileage(kSofia), hostKm + 300);
  EXPECT_EQ(world->giftIncome(kSofia), 300);
  // Gift 6 costs more than Mia has left. It has a purchase id of its own, so it is refused for its
  // price and not taken for a repeat of g-1.
  const Answer tooDear = client->ask(
      "Live", "gifts", {{"accesskey", key}, {"live_uid", kSofia}, {"gift_id", "6"}, {"purchase_id", "g-2"}}, kMia);
  EXPECT_EQ(tooDear.flag(), peers::kLowBalanceFlag);
  EXPECT_EQ(world->balance(kMia), start + 160);
}

// Every answer that carries a balance carries its number, one higher at
// each change of the balance, whichever action changed it: an answer given
// earlier never carries a higher number than one given later.
TEST_F(LocalWorldTest, EveryBalanceAnsweredCarriesItsNumberInTheWorldsOrder) {
  const std::string key = logIn(kMiaMobile);
  // The number travels in the same body as the balance, under the key the app itself reads.
  const auto number = [](const foundation::Value& body) { return body[BalanceVersion::kKey].longLongValue(); };
  // Later numbers are counted from this one, so its starting value does not matter.
  const long long first = number(client->ask("User", "getMoney", {}, kMia).body);
  const Answer gift = client->ask(
      "Live", "gifts", {{"accesskey", key}, {"live_uid", kSofia}, {"gift_id", "1"}, {"purchase_id", "n-1"}}, kMia);
  ASSERT_EQ(gift.flag(), 1);
  // The gift is the first change of the balance and the exchange below the second, hence first + 1
  // and then first + 2.
  EXPECT_EQ(number(gift.body), first + 1);
  const Answer exchanged =
      client->ask("Live", "addMoney", {{"type", "1"}, {"km", "1000"}, {"money", "100"}, {"purchase_id", "n-2"}}, kMia);
  ASSERT_EQ(exchanged.flag(), 1);
  EXPECT_EQ(number(exchanged.body), first + 2);
  // These three only read the balance, so they all repeat the number of the last change and the
  // same amount.
  for (const auto& [module, action] : {std::pair{"User", "getMoney"}, {"Charge", "getList"}, {"Live", "giftList"}}) {
    const Answer told = client->ask(module, action, {}, kMia);
    EXPECT_EQ(number(told.body), first + 2) << action;
    EXPECT_EQ(told.body["money"].stringValue(), std::to_string(world->balance(kMia))) << action;
  }
  EXPECT_EQ(number(world->userDic(kMia, kMia)), first + 2) << "her own home page";
}

// A store credit goes to the buyer it names only: one naming someone else,
// or nobody, is refused and the purchase stays its buyer's to credit.
TEST_F(LocalWorldTest, AStoreCreditNamingItsBuyerGoesToThatBuyerOnly) {
  logIn(kMiaMobile);
  const long long start = world->balance(kMia);
  // Transaction and receipt stay the same in every call, so the buyer named is the only difference
  // between a refusal and a credit.
  const auto credit = [&](const char* buyer) {
    std::map<std::string, std::string> params{{"transaction_id", "t-9"}, {"receipt", receipt(kSmallProduct, "t-9")}};
    // A null buyer leaves the parameter out, while an empty one is sent as an empty text. Both
    // count as naming nobody.
    if (buyer) params[LocalWorld::kBuyerKey] = buyer;
    return client->ask("Live", "addMoney", params, kMia);
  };
  // The cast gives the null the same type as the other two entries. With a bare nullptr the type
  // of the list could not be deduced.
  for (const char* stranger : {"1001", "", static_cast<const char*>(nullptr)}) {
    const Answer refused = credit(stranger);
    // A null pointer must not be streamed, so that case is described in words.
    EXPECT_EQ(refused.flag(), 0) << (stranger ? stranger : "no buyer named");
    EXPECT_EQ(refused.msg(), peers::kNotTheBuyerMessage);
  }
  EXPECT_EQ(world->balance(kMia), start);
  EXPECT_EQ(world->storeCredits(), 0);
  // The refusals have not used up transaction t-9: its real buyer can still claim the 60.
  EXPECT_EQ(credit(kMia).flag(), 1);
  EXPECT_EQ(world->balance(kMia), start + 60);
  EXPECT_EQ(world->storeCredits(), 1);
}

// Regression: a gift was announced under the giver's seeded name after
// they had renamed themselves.
TEST_F(LocalWorldTest, AGiftIsAnnouncedUnderTheGiversNameOfNow) {
  const std::string key = logIn(kMiaMobile);
  // The new name has to be in place before the gift is sent, as the announcement is expected to
  // carry it.
  ASSERT_EQ(client->ask("User", "editUserInfo", {{"accesskey", key}, {"username", "Mia在里昂"}}, kMia).flag(), 1);
  std::vector<std::string> announcedGivers;
  // Collects only the giver's name. The expectation at the end relies on the listener having run
  // by the time the gift is answered.
  world->setSaleListener([&](const std::string&, const std::string&, const std::string& giverName, const Value&) {
    announcedGivers.push_back(giverName);
  });
  ASSERT_EQ(client->ask("Live", "gifts", {{"accesskey", key}, {"live_uid", kSofia}, {"gift_id", "1"}, {"purchase_id", "g-9"}},
                        kMia)
                .flag(),
            1);
  EXPECT_EQ(announcedGivers, std::vector<std::string>{"Mia在里昂"});
}

// A host's talk ban reaches her room (its administrators tell it, through
// the listener) and the banned viewer's every entry of the room says it.
TEST_F(LocalWorldTest, ATalkBanIsToldToTheRoomAndInTheBannedViewersEntry) {
  struct Told {
    std::string host, uid, name;
    bool mayTalk;
    // Compares all four fields, so a single expectation covers host, viewer, name and permission.
    bool operator==(const Told&) const = default;
  };
  std::vector<Told> told;
  world->setBanListener([&](const std::string& host, const std::string& uid, const std::string& name, bool mayTalk) {
    told.push_back({host, uid, name, mayTalk});
  });
  // Enters Sofia's room as the given viewer and reads whether the entry says that viewer is
  // banned.
  const auto entryOf = [&](const std::string& viewer) {
    return client->ask("Live", "addViewer", {{"live_uid", kSofia}}, viewer).body["is_black"].intValue();
  };
  // The name is read from the world, so renaming Mia in the data does not break the test.
  const std::string name = world->userDic(kMia)["username"].stringValue();
  EXPECT_EQ(entryOf(kMia), 0);
  // Sofia, the host, first bans and then lifts. Type "0" takes the right to talk away and "1"
  // gives it back.
  for (const bool ban : {true, false}) {
    SCOPED_TRACE(ban ? "ban" : "lift");
    ASSERT_EQ(client
                  ->ask("Forbidden", "forbiddenRoomTalk",
                        {{"uid", kMia}, {"live_uid", kSofia}, {"type", ban ? "0" : "1"}}, kSofia)
                  .flag(),
              1);
    // The list must not be empty when back() is called below, so a wrong size ends the test here.
    ASSERT_EQ(told.size(), ban ? 1u : 2u) << "the room is told each change";
    EXPECT_EQ(told.back(), (Told{kSofia, kMia, name, !ban}));
    // The ban has to agree in four places: the listener's news, the world's record, a new entry of
    // the room, and the running live as this viewer sees it.
    EXPECT_EQ(world->banned(kSofia, kMia), ban);
    EXPECT_EQ(entryOf(kMia), ban ? 1 : 0);
    EXPECT_EQ(world->runningLive(kSofia, kMia)["is_black"].intValue(), ban ? 1 : 0);
    EXPECT_EQ(entryOf(kLin), 0) << "another viewer may talk";
  }
}

TEST_F(LocalWorldTest, GiftsSentAtOnceFromManyThreadsAreEachCharged) {
  // This mobile number is Lin's. All threads send as Lin with this one access key, so they draw on
  // the same balance.
  const std::string key = logIn("13800000002");
  const long long start = world->balance(kLin);
  constexpr int kThreads = 4;
  constexpr int kGiftsEach = 5;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied, since the loop variable changes while the thread runs. The rest
    // is captured by reference and outlives the threads because they are joined below.
    threads.emplace_back([&, t] {
      // Each thread asks through a client of its own, not the fixture's, so that requests can
      // reach the server at the same time.
      WorldClient own(server.port());
      for (int i = 0; i < kGiftsEach; ++i) {
        own.ask("Live", "gifts",
                {{"accesskey", key},
                 {"live_uid", kSofia},
                 {"gift_id", "2"},
                 {"purchase_id", std::to_string(t) + "-" + std::to_string(i)}},
                kLin);
        // Lists are read in between, so reading the lives overlaps with the changes the gifts
        // make.
        own.ask("Live", "getList", {{"hot", "0"}}, kLin);
      }
    });
  }
  // All gifts must have been answered before the totals are compared.
  for (std::thread& thread : threads) thread.join();
  // Four threads send five gifts at a price of 5, which makes 100. The answers are not checked one
  // by one, so a lost or doubled charge shows up in this total.
  EXPECT_EQ(world->balance(kLin), start - kThreads * kGiftsEach * 5);
  EXPECT_EQ(world->giftIncome(kSofia), kThreads * kGiftsEach * 5);
}

TEST_F(LocalWorldTest, PagesAdvertsAndTheMessageBoxAreServed) {
  std::string error;
  ASSERT_TRUE(world->addPicturesTo(pictures, LocalWorld::defaultPictureFolder(), error)) << error;
  for (const std::string& name : world->pictureNames()) {
    // A PNG file begins with one other byte followed by the letters PNG, so the comparison starts
    // at position 1.
    EXPECT_EQ(pictures.bytesOf(name).substr(1, 3), "PNG") << name;
  }

  // Until a code has been sent to a number, its message box does not exist.
  EXPECT_EQ(client->get(std::string(LocalWorld::kTextMessagesPath) + "?mobile=" + kNoaMobile).first, 404);
  client->ask("User", "sendSmsCode", {{"mobile", kNoaMobile}, {"ak", Digest::md5(Digest::md5(kNoaMobile))}});
  const auto box = client->get(std::string(LocalWorld::kTextMessagesPath) + "?mobile=" + kNoaMobile);
  EXPECT_EQ(box.first, 200);
  EXPECT_EQ(box.second, std::string(LocalWorld::kTextMessagePrefix) + kSeededCode);

  const auto page = client->get("/web/activity.html");
  EXPECT_EQ(page.first, 200);
  EXPECT_NE(page.second.find("appWebViewHasReady"), std::string::npos);
  // The page's pictures are the picture server's.
  EXPECT_NE(page.second.find(pictures.url("carousel-winter.png")), std::string::npos);
  // The mark that stands for the picture server's address in the page file must have been replaced
  // everywhere.
  EXPECT_EQ(page.second.find(LocalWorld::kPagePictureMark), std::string::npos);
  EXPECT_EQ(client->get("/web/none.html").first, 404);

  // Pages put on a page server of their own are addressed there.
  peers::WebPageServer pageServer;
  ASSERT_TRUE(pageServer.start());
  world->addPagesTo(pageServer);
  const std::string origin = "http://127.0.0.1:" + std::to_string(pageServer.port());
  // From here on, answers address the world's pages at the new server, so the list is asked for
  // only afterwards.
  world->setPageOrigin(origin);
  const Value carousel = client->ask("Live", "getList", {{"hot", "1"}}, kMia).body["scoll"];
  EXPECT_EQ(carousel[0]["id"].stringValue(), origin + "/web/activity.html");
  // The page is the same text on both servers.
  EXPECT_EQ(WorldClient(pageServer.port()).get("/web/activity.html").second, page.second);

  // Regression: the app's pages on the product's site and its bucket were
  // served nowhere, so they opened blank. The page server stands for the
  // site; the bucket's pages cover every one the app opens there.
  const auto site = WorldClient(pageServer.port()).get("/");
  EXPECT_EQ(site.first, 200);
  EXPECT_NE(site.second.find("<h1>"), std::string::npos);
  for (const char* path : {SettingVC::kSafetyPath, SettingVC::kAgreementPath, LoginCoverVC::kAgreementPagePath,
                           AuthLiveVideoVC::kAgreementPath}) {
    const auto found = world->bucketPages().find(path);
    // The iterator is dereferenced below, so a page that is not found has to stop the test here.
    ASSERT_NE(found, world->bucketPages().end()) << path;
    EXPECT_NE(found->second.find("<h1>"), std::string::npos) << path;
  }

  // The launch advert is withdrawn after its first showing, as the data says.
  const auto launch = [&] {
    // Each call is one showing of the advert, so the first answer is kept in a variable and the
    // second call already finds it withdrawn.
    return foundation::JSONSerialization::JSONObjectWithData(client->get("/ad/show?adplace_id=23").second).value;
  };
  const Value shown = launch();
  EXPECT_EQ(shown["flag"].intValue(), 1);
  EXPECT_EQ(shown["iphone6_pic"].stringValue(), pictures.origin() + "/advert-launch.png");
  EXPECT_EQ(launch()["flag"].intValue(), 0);
  // A place without an advert is answered with flag 0.
  EXPECT_EQ(foundation::JSONSerialization::JSONObjectWithData(client->get("/ad/show?adplace_id=99").second)
                .value["flag"]
                .intValue(),
            0);
}

TEST_F(LocalWorldTest, PlatformTravellersLogInAndBindOnlyOnTheirPlatformsWord) {
  using peers::PlatformWebPeer;
  peers::TestCertificate certificate;
  // The world verifies the platform's HTTPS certificate against this file, so it has to be written
  // before the first log-in.
  const std::string caFile = testing::TempDir() + "world-platforms-ca.pem";
  ASSERT_TRUE(certificate.writeCertificate(caFile));
  // The last value, qq-app, is given to the world as well, which sends it when it asks QQ for a
  // profile.
  PlatformWebPeer platforms({"wx-app", "wx-secret", "qq-app"});
  ASSERT_TRUE(platforms.startHttps(certificate.certificate(), certificate.key()));
  // Makes every platform account in the world's data known to the platform peer, so that tokens
  // can be issued for them.
  for (const peers::PlatformAccount& account : world->platformAccounts()) platforms.addAccount(account);
  // A WeChat user no traveller of the world is.
  platforms.addAccount({PlatformWebPeer::kWeChat, "wx-open-stranger", "wx-union-stranger", "路人", "", "1"});
  world->setPlatformWebAPI({platforms.origin(), caFile, "qq-app"});

  struct Case {
    std::string type;
    std::string platform;
    std::string id;
    std::string traveller;
  };
  // Hides the fixture's logIn within this test. An empty ak stands for the correct digest, so only
  // the case with a wrong one has to pass it.
  const auto logIn = [&](const Case& c, const std::string& token, const std::string& ak = "") {
    return client->ask("User", "pfLogin",
                       {{"pf_id", c.id}, {"pf_type", c.type}, {"ak", ak.empty() ? Digest::md5(c.id + c.type) : ak},
                        {"pf_access_token", token}});
  };
  // Types 3, 1 and 2 are WeChat, QQ and Weibo. Each account has to lead to its own traveller.
  for (const Case& c : {Case{"3", PlatformWebPeer::kWeChat, "wx-open-wei", "3001"},
                        Case{"1", PlatformWebPeer::kQQ, "qq-open-qing", "3002"},
                        Case{"2", PlatformWebPeer::kWeibo, "5503003", "3003"}}) {
    const Answer in = logIn(c, platforms.issueToken(c.platform, c.id));
    EXPECT_EQ(in.flag(), 1) << c.platform << ": " << in.msg();
    EXPECT_EQ(in.body["user"]["id"].stringValue(), c.traveller) << c.platform;
    EXPECT_FALSE(in.body["user"]["accesskey"].stringValue().empty()) << c.platform;
    // The platform never issued the token, or issued it to someone else, or the check digest is wrong.
    EXPECT_EQ(logIn(c, "forged").msg(), peers::kPlatformCheckFailedMessage) << c.platform;
    // The token comes from the right platform but belongs to another id, so the profile asked for
    // does not confirm the claim.
    EXPECT_EQ(logIn(c, platforms.issueToken(c.platform, "someone-else")).flag(), 0) << c.platform;
    // Here the token is good and only the digest is wrong.
    EXPECT_EQ(logIn(c, platforms.issueToken(c.platform, c.id), "0123").flag(), 0) << c.platform;
  }
  // A WeChat account the platform vouches for, but no traveller has: refused as before.
  const Case stranger{"3", PlatformWebPeer::kWeChat, "wx-open-stranger", ""};
  // The message shows how far the request came: the platform confirmed the account, and only the
  // search for a traveller failed.
  const Answer refused = logIn(stranger, platforms.issueToken(PlatformWebPeer::kWeChat, stranger.id));
  EXPECT_EQ(refused.flag(), 0);
  EXPECT_EQ(refused.msg(), peers::kNoPlatformAccountMessage);

  // Wei binds the WeChat union id WeChat confirms his token is of.
  const std::string key = this->logIn("13800000013");
  // Id and caller stay the same in every attempt, so a refusal comes from the union id, the token
  // or the access key.
  const auto bind = [&](const std::string& unionId, const std::string& token, const std::string& accessKey) {
    return client->ask("User", "bindUnionid",
                       {{"unionid", unionId}, {"pf_id", "wx-open-wei"}, {"pf_access_token", token}, {"accesskey", accessKey}},
                       "3001");
  };
  const std::string token = platforms.issueToken(PlatformWebPeer::kWeChat, "wx-open-wei");
  // Each of the three refusals changes exactly one value of the request that succeeds below.
  EXPECT_EQ(bind("wx-union-stranger", token, key).flag(), 0);
  EXPECT_EQ(bind("wx-union-wei", "forged", key).flag(), 0);
  EXPECT_EQ(bind("wx-union-wei", token, "not-his-key").flag(), 0);
  // None of the refused attempts may leave a binding behind.
  EXPECT_FALSE(world->boundWeChat("3001"));
  const Answer bound = bind("wx-union-wei", token, key);
  EXPECT_EQ(bound.flag(), 1) << bound.msg();
  EXPECT_TRUE(world->boundWeChat("3001"));
  EXPECT_EQ(world->userDic("3001", "3001")["is_bind_weixin"].intValue(), 1);
}

// Where a tappable entry leads, by the codes of the screen that shows it.
struct Destinations {
  int live;
  int page;
};

TEST_F(LocalWorldTest, EveryBannerSystemMessageAdvertAndPushLeadsWhereItSays) {
  // Reads a file of the data folder directly, so the served answers can be compared with their
  // source.
  const auto data = [](const std::string& name) {
    std::ifstream file(LocalWorld::defaultFolder() + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return foundation::JSONSerialization::JSONObjectWithData(text.str()).value;
  };
  // A live leads to a running live of its host, or to the replay page of an ended one.
  const auto leadsTo = [&](const Destinations& codes, int type, const std::string& id) -> std::string {
    const std::size_t page = id.find(LocalWorld::kPagePrefix);
    // Whether the prefix was found has to be tested first, since substr throws when given npos.
    // The rfind from position 0 tests that the id starts with "http".
    const bool served = page != std::string::npos && id.rfind("http", 0) == 0 && client->get(id.substr(page)).first == 200;
    if (type == codes.page) return served ? "" : "no page of the world at \"" + id + "\"";
    if (type == codes.live) return served || world->runningLive(id).isDictionary() ? "" : "no live nor replay of \"" + id + "\"";
    return "type " + std::to_string(type) + " opens nothing";
  };
  // Each screen has its own codes for a live and a page, taken from the app's classes, so a target
  // is judged by the codes of the screen that opens it.
  const Destinations carousel{HotListVC::kCarouselLiveType, HotListVC::kCarouselWebType};
  const Destinations messages{SysMsgVC::kLiveRoomType, SysMsgVC::kWebPageType};
  const Destinations targets{goToVC::kLiveRoomType, goToVC::kWebPageType};

  const Value banners = client->ask("Live", "getList", {{"hot", "1"}}, kMia).body["scoll"];
  // With equal counts, no banner of the data escapes the loop below by being left out of the
  // answer.
  ASSERT_EQ(banners.count(), data("carousel.json").count());
  for (const Value& banner : banners.arrayValue()) {
    EXPECT_EQ(leadsTo(carousel, banner["type"].intValue(), banner["id"].stringValue()), "") << banner["title"].stringValue();
  }

  // Each traveller is sent the messages meant for them.
  std::map<std::string, Value> sent;
  // The messages are asked for as every traveller in turn, since one traveller's list need not
  // hold them all.
  for (const peers::WorldTraveller& traveller : world->travellers()) {
    const Value list = client->ask("Index", "getSysmsg", {}, traveller.id).body["list"];
    for (const Value& message : list.arrayValue()) {
      // Keyed by text, so a message sent to several travellers counts once in the comparison with
      // the file below.
      sent[message["text"].stringValue()] = message;
    }
  }
  EXPECT_EQ(sent.size(), data("messages.json").count());
  for (const auto& [text, message] : sent) {
    // A message without a target is no link.
    if (!message.containsKey("type") && !message.containsKey("id") && !message.containsKey("url")) continue;
    EXPECT_EQ(leadsTo(messages, message["type"].intValue(), message["id"].stringValue()), "") << text;
  }

  const Value adverts = data("adverts.json");
  // An empty collection would let the loop pass without checking a single advert. The pushes are
  // guarded in the same way.
  ASSERT_GT(adverts.count(), 0u);
  for (const auto& [place, entry] : adverts.dictionaryValue()) {
    // The advert is fetched as the app would ask for it, by the place that is its key in the data.
    const Value advert =
        foundation::JSONSerialization::JSONObjectWithData(client->get("/ad/show?adplace_id=" + place).second).value;
    EXPECT_EQ(leadsTo(targets, advert["type"].intValue(), advert["id"].stringValue()), "") << "advert " << place;
  }

  const Value& pushes = world->pushes();
  ASSERT_GT(pushes.count(), 0u);
  for (const Value& push : pushes.arrayValue()) {
    // The payload goes through the app's own reader, so the test covers how the app understands a
    // push as well as the data.
    const std::optional<ADObj> target = travel::OpenTargetReader::readPushPayload(push, goToVC::kWebPageType);
    ASSERT_TRUE(target) << "a push without a target";
    EXPECT_EQ(leadsTo(targets, target->goToType, target->goToIdOrURL), "") << push["aps"]["alert"].stringValue();
  }
}

// A plain TEST, because loading fails before any server would be needed.
TEST(LocalWorldLoadTest, AFaultyFolderIsReportedByFile) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "world-load-test";
  struct Case {
    std::string file;
    std::string content;  // empty: the file is removed
  };
  // The cases cover a missing file, JSON that breaks off, and JSON that is well formed but lacks
  // what the world needs.
  for (const Case& c : std::vector<Case>{{"travellers.json", ""},
                                         {"gifts.json", "[{\"id\": "},
                                         {"travellers.json", "[{\"id\": \"1\"}]"},
                                         {"money.json", "{\"offers\": []}"},
                                         {"site.json", ""},
                                         {"site.json", "{\"bucket\": {\"common.html\": \"agreement.html\"}}"}}) {
    // Each case starts from a new full copy, so the file it changes is the only difference from a
    // folder that loads.
    std::filesystem::remove_all(folder);
    std::filesystem::copy(LocalWorld::defaultFolder(), folder, std::filesystem::copy_options::recursive);
    if (c.content.empty()) {
      std::filesystem::remove(folder / c.file);
    } else {
      // Opening the stream empties the old file, and the temporary closes at the end of the
      // statement, so the content is on disk before the load.
      std::ofstream(folder / c.file) << c.content;
    }
    std::string error;
    EXPECT_FALSE(LocalWorld::load(folder.string(), "http://127.0.0.1:1", "key", error)) << c.file;
    // The message has to name the faulty file, so that whoever edits the data knows where to look.
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
