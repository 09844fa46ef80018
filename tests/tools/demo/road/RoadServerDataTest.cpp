// The road's lives on top of the local world, asked as the app asks:
// a live begun on the road comes with what the world's own lives carry.
#include "tools/demo/road/RoadServerData.h"

#include <gtest/gtest.h>

#include "Src/core/ServerAPISettings.h"
#include "platform/foundation/Text.h"
#include "platform/services/store/StoreKit.h"
#include "tests/peers/world/tests/WorldClient.h"
#include "tests/support/EnvironmentTest.h"

namespace {

using foundation::Digest;
using foundation::Value;

constexpr const char* kHost = "1001";
constexpr const char* kHostMobile = "13800000002";
constexpr const char* kViewer = "2001";

class RoadServerDataTest : public supporttest::VirtualTimeTest {
 protected:
  void SetUp() override {
    std::string error;
    world = peers::LocalWorld::load(peers::LocalWorld::defaultFolder(), "http://127.0.0.1:1",
                                    services::StoreSimulation::kDefaultReceiptKey, error);
    ASSERT_TRUE(world) << error;
    world->install(server);
    const auto nothing = [](const std::string&, const std::string&, int) {};
    data = std::make_unique<road::RoadServerData>(
        *world, [](const std::string&, const std::string&) {}, nothing, nothing, "127.0.0.1:1", "live");
    data->install(server);
    ASSERT_TRUE(server.start());
    client = std::make_unique<worldtest::WorldClient>(server.port());
  }

  // The host's access key after a log-in with the code texted to it.
  std::string logInHost() {
    client->ask("User", "sendSmsCode", {{"mobile", kHostMobile}, {"ak", Digest::md5(Digest::md5(kHostMobile))}});
    return client
        ->ask("User", "loginNew", {{"mobile", kHostMobile}, {"code", Digest::md5(world->codeSentTo(kHostMobile))}})
        .body["user"]["accesskey"]
        .stringValue();
  }

  peers::AppServer server{{ServerAPISettings::kDefaultRequestSignPhrase, ServerAPISettings::kDefaultReplySignPhrase}};
  std::unique_ptr<peers::LocalWorld> world;
  std::unique_ptr<road::RoadServerData> data;
  std::unique_ptr<worldtest::WorldClient> client;
};

TEST_F(RoadServerDataTest, ALiveBegunOnTheRoadCarriesItsCountryAndTheServersTime) {
  const std::int64_t before = peers::LocalWorld::nowMilliseconds();
  const std::string key = logInHost();
  const worldtest::Answer created =
      client->ask("Live", "createLive", {{"title", "大理的早晨"}, {"country", "JP"}, {"accesskey", key}}, kHost);
  ASSERT_EQ(created.flag(), 1) << created.msg();
  const worldtest::Answer entered = client->ask("Live", "addViewer", {{"live_uid", kHost}}, kViewer);
  const Value listed = client->ask("Live", "getList", {{"hot", "0"}}, kViewer).body["list"][0];
  for (const Value* live : {&created.body, &entered.body, &listed}) {
    EXPECT_EQ((*live)["country"]["name"].stringValue(), "日本");
    EXPECT_EQ((*live)["country"]["code"].stringValue(), "JP");
    EXPECT_GE((*live)["now"].longLongValue(), before);
    EXPECT_LE((*live)["now"].longLongValue(), peers::LocalWorld::nowMilliseconds());
  }
  EXPECT_EQ(listed["title"].stringValue(), "大理的早晨");

  // A phone that could not locate itself sends no country: the host's home is taken.
  client->ask("Live", "closeLive", {{"accesskey", key}}, kHost);
  const worldtest::Answer unlocated = client->ask("Live", "createLive", {{"accesskey", key}}, kHost);
  EXPECT_EQ(unlocated.body["country"]["name"].stringValue(), "中国");
}

// The host banned the viewer from talking in her room: the viewer's entry
// of a live begun on the road says so, and so does the next one's.
TEST_F(RoadServerDataTest, AViewerBannedByTheHostIsToldSoAsSheEnters) {
  const std::string key = logInHost();
  ASSERT_EQ(client->ask("Live", "createLive", {{"title", "大理的早晨"}, {"accesskey", key}}, kHost).flag(), 1);
  const auto banned = [&] {
    return client->ask("Live", "addViewer", {{"live_uid", kHost}}, kViewer).body["is_black"].intValue();
  };
  EXPECT_EQ(banned(), 0);
  ASSERT_EQ(client->ask("Forbidden", "forbiddenRoomTalk", {{"uid", kViewer}, {"live_uid", kHost}, {"type", "0"}}, kHost)
                .flag(),
            1);
  EXPECT_EQ(banned(), 1);
  client->ask("Live", "quitLive", {{"live_uid", kHost}}, kViewer);
  EXPECT_EQ(banned(), 1) << "entering again";
}

}  // namespace
