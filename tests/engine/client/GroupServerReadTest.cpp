// Groups read from the server through the client interface: the joined
// groups, one group's details, public groups page by page and a
// group's ban list, with the REST peer's replies scripted per path.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/client/VQGroupManager.h"
#include "engine/runtime/VQError.h"
#include "tests/engine/client/ClientEnvironment.h"
#include "tests/support/Wait.h"

namespace vqsdk::clienttest {
namespace {

using Names = VQGroupManager::Names;

constexpr char kJoinedPath[] = "/org/app/users/alice/joined_chatgroups";
constexpr char kPublicPath[] = "/org/app/publicchatgroups";
constexpr char kOwnGroupPath[] = "/org/app/chatgroups/g1";
constexpr char kOwnBansPath[] = "/org/app/chatgroups/g1/blocks/users";

// A group without an id gives an empty string instead of being skipped, so positions and counts
// still match the list.
std::vector<std::string> idsOf(const VQGroupArray& groups) {
  std::vector<std::string> ids;
  for (const auto& group : groups) ids.push_back(group->groupId().value_or(""));
  return ids;
}

class GroupServerReadTest : public ClientEnvironment {
 protected:
  // Alice, logged in, with the joined groups g1 (hers) and g2 (bob's) read
  // from the server.
  std::shared_ptr<VQGroupManager> aliceWithTwoGroups() {
    const auto groups = loggedIn("alice").client->groupManager();
    // The entry with an empty id must be dropped, which leaves g1 and g2. Their owners matter
    // later: alice may read the bans of g1 but not those of g2, which is bob's.
    peer_.script(kJoinedPath, {200, R"({"data":[
        {"groupid":"g1","groupname":"Trip","description":"Tibet","owner":"alice","public":true,"maxusers":50},
        {"groupid":"","groupname":"no id"},
        {"groupid":"g2","groupname":"Other","owner":"bob"}]})"});
    VQErrorPtr error;
    EXPECT_EQ(idsOf(groups->getMyGroupsFromServerWithError(&error)), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(error, nullptr);
    return groups;
  }
};

TEST_F(GroupServerReadTest, JoinedGroupsDetailsAndBansComeFromTheServer) {
  const auto groups = aliceWithTwoGroups();
  // The whole target is compared, so an additional or changed query parameter fails the test as
  // well.
  EXPECT_EQ(peer_.requestsTo(kJoinedPath).front().target, std::string(kJoinedPath) + "?detail=true");
  const auto held = groups->getAllGroups();
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->size(), 2u);

  // The member array mixes in the owner, an empty name and a number. Only bob and carol count as
  // members; alice comes back as the first of the occupants.
  peer_.script(kOwnGroupPath, {200, R"({"data":[{"groupid":"g1","groupname":"Lhasa","description":"Plateau",
      "owner":"alice","public":true,"membersonly":true,"maxusers":50,"affiliations_count":3,
      "member":["alice","bob","",7,"carol"]}]})"});
  VQErrorPtr error;
  const VQGroupPtr group = groups->fetchGroupInfo("g1", true, &error);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(error, nullptr);
  // The true passed to fetchGroupInfo shows up as needmembers=true.
  EXPECT_EQ(peer_.requestsTo(kOwnGroupPath).back().target, std::string(kOwnGroupPath) + "?version=v2&needmembers=true");
  EXPECT_EQ(group->subject(), "Lhasa");
  EXPECT_EQ(group->description(), "Plateau");
  EXPECT_EQ(group->owner(), "alice");
  EXPECT_EQ(group->members(), (Names{"bob", "carol"}));
  EXPECT_EQ(group->occupants(), (Names{"alice", "bob", "carol"}));
  EXPECT_EQ(group->occupantsCount(), 3);
  EXPECT_TRUE(group->isPublic());
  ASSERT_NE(group->setting(), nullptr);
  // Public together with members-only gives style 2, although the reply itself carries no style.
  EXPECT_EQ(group->setting()->style(), 2);
  EXPECT_EQ(group->setting()->maxUsersCount(), 50);

  peer_.script(kOwnBansPath, {200, R"({"data":["mallory",1,"trudy"]})"});
  EXPECT_EQ(groups->fetchGroupBansList("g1", &error), (Names{"mallory", "trudy"}));
  EXPECT_EQ(error, nullptr);
  // This group object was fetched before the ban list was read, yet it shows the new bans: it
  // reads the group that the manager updates and not a copy of its own.
  EXPECT_EQ(group->bans(), (Names{"mallory", "trudy"}));

  peer_.script(kOwnBansPath, {200, R"({"data":["trudy"]})"});
  // The optional tells an answer that has arrived from one still to come. It is filled through a
  // reference, so the wait below must succeed before the test ends.
  foundation::Watched<std::optional<Names>> bans;
  groups->asyncFetchGroupBansList(
      "g1", [&](Names names) { bans.set(std::move(names)); }, [](VQErrorPtr e) { ADD_FAILURE() << e->code; });
  ASSERT_TRUE(supporttest::waitUntil([&] { return bans.get().has_value(); }));
  EXPECT_EQ(bans.get(), Names{"trudy"});
}

TEST_F(GroupServerReadTest, PublicGroupsPageByPage) {
  const auto groups = loggedIn("alice").client->groupManager();
  // Two replies scripted for one path are served in turn, the first to the first read and the
  // second to the next. The group p2 has no name and must still be listed.
  peer_.script(kPublicPath, {200, R"({"data":[{"groupid":"p1","groupname":"One"},{"groupid":"p2"}],"cursor":"c 2"})"});
  peer_.script(kPublicPath, {200, R"({"data":[{"groupid":"p3","groupname":"Three"}]})"});

  VQErrorPtr error;
  const auto first = groups->getPublicGroupsFromServerWithCursor("", 2, &error);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(idsOf(first->list), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(first->list[0]->subject(), "One");
  EXPECT_EQ(first->cursor, "c 2");

  // A null page means no answer yet, so the failure callback has to report a failed read itself;
  // otherwise only the wait would fail.
  foundation::Watched<std::shared_ptr<VQGroupManager::GroupPage>> page;
  groups->asyncGetPublicGroupsFromServerWithCursor(
      first->cursor, 2, [&](std::shared_ptr<VQGroupManager::GroupPage> got) { page.set(std::move(got)); },
      [](VQErrorPtr e) { ADD_FAILURE() << e->code; });
  ASSERT_TRUE(supporttest::waitUntil([&] { return page.get() != nullptr; }));
  const auto second = page.get();
  EXPECT_EQ(idsOf(second->list), std::vector<std::string>{"p3"});
  // The second reply has no cursor, which reads as an empty one and marks the last page.
  EXPECT_EQ(second->cursor, "");

  const auto requests = peer_.requestsTo(kPublicPath);
  ASSERT_EQ(requests.size(), 2u);
  // An empty cursor is left out of the query altogether. The cursor "c 2" has its space escaped
  // and goes out as c%202.
  EXPECT_EQ(requests[0].target, std::string(kPublicPath) + "?limit=2");
  EXPECT_EQ(requests[1].target, std::string(kPublicPath) + "?limit=2&cursor=c%202");
}

// Each read's failure reaches the caller with the engine's code and the
// result the interface gives with an error; the joined groups stay as read.
TEST_F(GroupServerReadTest, RestFailuresReachTheCaller) {
  // Reads the joined groups first, so that each failure can be checked against a list that holds
  // something.
  const auto groups = aliceWithTwoGroups();
  const struct {
    const char* name;
    const char* path;
    std::optional<peers::RestReply> reply;  // none: no request may reach the path
    int code;
    std::function<bool(VQErrorPtr*)> read;  // whether the result is the expected one
  } cases[] = {
      {"unknown group", "/org/app/chatgroups/g9", peers::RestReply(404, "{}"), velquo::VQError::GROUP_INVALID_ID,
       [&](VQErrorPtr* e) {
         // A 404 on details becomes the invalid group code, and the caller still gets a group
         // object carrying the id asked for. The count of two in the loop shows that g9 does not
         // join the held groups.
         const auto group = groups->fetchGroupInfo("g9", false, e);
         return group != nullptr && group->groupId() == "g9";
       }},
      {"bad details", kOwnGroupPath, peers::RestReply(200, R"({"data":[]})"), velquo::VQError::SERVER_UNKNOWN_ERROR,
       [&](VQErrorPtr* e) { return groups->fetchGroupInfo("g1", false, e) != nullptr; }},
      {"joined list refused", kJoinedPath, peers::RestReply(500, "{}"), velquo::VQError::SERVER_UNKNOWN_ERROR,
       [&](VQErrorPtr* e) { return groups->getMyGroupsFromServerWithError(e).empty(); }},
      {"public page unreadable", kPublicPath, peers::RestReply(200, "[]"), velquo::VQError::SERVER_UNKNOWN_ERROR,
       [&](VQErrorPtr* e) { return groups->getPublicGroupsFromServerWithCursor("", 10, e) == nullptr; }},
      {"bans busy", kOwnBansPath, peers::RestReply(503, "{}"), velquo::VQError::SERVER_BUSY,
       [&](VQErrorPtr* e) { return groups->fetchGroupBansList("g1", e).empty(); }},
      {"bans of a group not owned", "/org/app/chatgroups/g2/blocks/users", std::nullopt, velquo::VQError::GROUP_PERMISSION_DENIED,
       [&](VQErrorPtr* e) { return groups->fetchGroupBansList("g2", e).empty(); }},
  };
  // The last case has no reply because the refusal comes from the client: g2 belongs to bob, so
  // permission is denied before a request goes out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the requests of the setup and of earlier cases, so that the count below covers this
    // read alone.
    peer_.clearRequests();
    if (c.reply) peer_.script(c.path, *c.reply);
    VQErrorPtr error;
    EXPECT_TRUE(c.read(&error));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, c.code);
    // Exactly one request also shows that a refused or unreadable reply, even the 503, is not
    // tried again before the error is reported.
    EXPECT_EQ(peer_.requestsTo(c.path).size(), c.reply ? 1u : 0u);
    EXPECT_EQ(groups->getAllGroups()->size(), 2u);
  }
}

}  // namespace
}  // namespace vqsdk::clienttest
