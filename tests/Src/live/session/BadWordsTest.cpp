// The sensitive-word filter: its built-in list, the server's list replacing
// and outliving it, and which word a text is refused for.
#include <gtest/gtest.h>

#include <set>

#include "Src/core/AFNetGetData.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/data/UserDataBasic.h"
#include "Src/live/session/BadWordsManager.h"
#include "tests/support/TestEnvironment.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Unicode.h"
#include "tests/peers/appserver/AppServer.h"
#include "tests/support/Wait.h"

namespace {

using foundation::Value;

// Drives BadWordsManager with replies shaped like the server's, a dictionary with flag 1 and an
// optional deny value, then reads back its word list and its verdict on sample texts. A list taken
// by handleWhenGetBadWordsDic is also stored under kDenyWordsArrayLocalKey, so a manager
// constructed later starts from it, and the built-in list shows only while nothing is stored. A
// null deny leaves the key out altogether. The last test fetches the list over HTTP from a local
// server instead.
Value replyWithDeny(Value deny) {
  Value reply = Value::makeDictionary();
  reply.setObject(1, "flag");
  if (!deny.isNull()) reply.setObject(std::move(deny), "deny");
  return reply;
}

Value words(std::initializer_list<Value> entries) { return Value(Value::Array(entries)); }

class BadWordsTest : public ::testing::Test {
 protected:
  supporttest::TestEnvironment environment_;
};

TEST_F(BadWordsTest, BuiltInListHoldsDistinctWordsOfTwoToFiveCharacters) {
  const auto& list = BadWordsManager::builtInWords();
  EXPECT_EQ(list.size(), 107u);
  EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size());
  std::map<size_t, int> byLength;
  for (const auto& word : list) ++byLength[foundation::UTF16::length(word)];
  // Lengths count UTF-16 units, and the four groups add up to the size checked above: 7 + 62 + 37
  // + 1 = 107.
  EXPECT_EQ(byLength, (std::map<size_t, int>{{2, 7}, {3, 62}, {4, 37}, {5, 1}}));
  EXPECT_EQ(BadWordsManager().denyWordsArray(), list);
}

TEST_F(BadWordsTest, MatchingFollowsListOrderExactlyAndCaseSensitively) {
  BadWordsManager manager;
  manager.handleWhenGetBadWordsDic(replyWithDeny(words({"广告", "Spam", "加微信"})));
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"加微信看广告", "广告"},  // the list's first entry, not the text's first
      {"便宜买广告", "广告"},    // a word at the very end
      {"this is Spam", "Spam"},
      {"this is SPAM", std::nullopt},
      {"spam", std::nullopt},
      {"加微 信", std::nullopt},
      {"", std::nullopt},
  };
  // The answer is the refused word itself, or nullopt when no word matches. In the first case 加微信
  // stands earlier in the text, but 广告 comes earlier in the list and is the one returned.
  for (const auto& [text, word] : cases) EXPECT_EQ(manager.handleCanSendWithSendText(text), word) << text;
}

TEST_F(BadWordsTest, ServerListReplacesTheBuiltInOneAndANewLaunchStartsFromIt) {
  BadWordsManager manager;
  // The number 7 and the empty string are dropped while the words around them keep their order; an
  // empty word would be found in any text by a substring search.
  manager.handleWhenGetBadWordsDic(replyWithDeny(words({"广告", 7, "", "刷屏"})));
  EXPECT_EQ(manager.denyWordsArray(), (std::vector<std::string>{"广告", "刷屏"}));
  EXPECT_EQ(manager.handleCanSendWithSendText("赌博"), std::nullopt);

  BadWordsManager relaunched;
  EXPECT_EQ(relaunched.denyWordsArray(), (std::vector<std::string>{"广告", "刷屏"}));
}

TEST_F(BadWordsTest, EmptyOrMissingServerListChangesNothing) {
  BadWordsManager manager;
  manager.handleWhenGetBadWordsDic(replyWithDeny(words({"广告"})));
  const Value stored = UserDataBasic::getObjectForKey(BadWordsManager::kDenyWordsArrayLocalKey);
  // An empty array, an absent key, a bare string and a dictionary each count as no list, so
  // neither the words in memory nor the stored copy may change.
  for (const Value& deny : {Value::makeArray(), Value(), Value("广告"), Value::makeDictionary()}) {
    manager.handleWhenGetBadWordsDic(replyWithDeny(deny));
    EXPECT_EQ(manager.denyWordsArray(), (std::vector<std::string>{"广告"}));
    EXPECT_EQ(UserDataBasic::getObjectForKey(BadWordsManager::kDenyWordsArrayLocalKey), stored);
  }
}

TEST_F(BadWordsTest, ListDownloadedFromTheApplicationServerIsTheOneUsed) {
  const ServerAPISettings defaults;
  peers::AppServer server({defaults.requestSignPhrase, defaults.replySignPhrase});
  ASSERT_TRUE(server.start());
  Value payload = Value::makeDictionary();
  payload.setObject(words({"刷礼物", "Cash"}), "deny");
  server.script("Index", "badwords", peers::AppReply::envelope(1, "", payload));
  auto reachability = std::make_shared<net::ManualReachabilitySource>();
  reachability->set(net::NetworkType::WiFi);
  AFNetGetData transport(net::HttpSessionOptions(), reachability);
  ServerAPISettings settings;
  settings.baseURL = server.baseURL();
  AuthorizeURL api(transport, {settings, std::nullopt, [] { return std::string(); }, [] {}});

  BadWordsManager manager;
  bool done = false;
  api.startWithM(
      "Index", "badwords", Value(), false, false, false, false,
      [&](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
        if (success) manager.handleWhenGetBadWordsDic(reply);
        done = true;
      },
      RequestOwner::app());
  // The reply arrives asynchronously and its block writes to locals by reference, so the checks
  // wait until done is set.
  ASSERT_TRUE(supporttest::waitUntil([&] { return done; }));
  EXPECT_EQ(manager.handleCanSendWithSendText("一起刷礼物吧"), "刷礼物");
  EXPECT_EQ(manager.handleCanSendWithSendText("cash"), std::nullopt);
  EXPECT_EQ(BadWordsManager().denyWordsArray(), (std::vector<std::string>{"刷礼物", "Cash"}));
}

}  // namespace
