// Groups and contacts through the client interface, against the local
// messaging server and REST peer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/client/VQContactManager.h"
#include "engine/client/VQGroupManager.h"
#include "tests/engine/client/ClientEnvironment.h"
#include "tests/support/Wait.h"

namespace vqsdk::clienttest {
namespace {

// Delegate calls as text, in arrival order.
class SocialRecorder : public VQContactManagerDelegate, public VQGroupManagerDelegate, public EventLog {
 public:
  // The tests wait for these exact strings, so a change to their format must be made in the waits
  // as well. An invitation from alice with the message hi is logged as "invited:alice:hi".
  void didReceiveFriendInvitationFromUsername(const std::string& name, const std::string& message) override {
    add("invited:" + name + ":" + message);
  }
  void didReceiveAgreedFromUsername(const std::string& name) override { add("agreed:" + name); }
  void didReceiveAddedFromUsername(const std::string& name) override { add("added:" + name); }
  void didReceiveDeletedFromUsername(const std::string& name) override { add("deleted:" + name); }
  void didReceiveGroupInvitation(const std::string& groupId, const std::string& inviter, const std::string&) override {
    add("group-invitation:" + groupId + ":" + inviter);
  }
  void didJoinedGroup(const VQGroupPtr& group, const std::string& inviter, const std::string&) override {
    // A null group is logged with an empty id, as in "joined::alice", instead of being
    // dereferenced.
    add("joined:" + (group ? group->groupId().value_or("") : "") + ":" + inviter);
  }
  void didReceiveLeavedGroup(const VQGroupPtr& group, int reason) override {
    add("left:" + group->groupId().value_or("") + ":" + std::to_string(reason));
  }
};

class SocialClientTest : public ClientEnvironment {
 protected:
  void TearDown() override {
    // The clients must be logged out while the environment is still up, so this runs before the
    // base class takes it down.
    for (TestClient& entry : clients_) entry.client->logout(false);
    ClientEnvironment::TearDown();
  }
};

TEST_F(SocialClientTest, ContactsAndBlackListWithDelegateEvents) {
  TestClient& alice = loggedIn("alice");
  TestClient& bob = loggedIn("bob");
  auto aliceEvents = std::make_shared<SocialRecorder>();
  auto bobEvents = std::make_shared<SocialRecorder>();
  // Both recorders are added before the first contact request; an event that arrived earlier would
  // be missing from the log and its wait would time out.
  alice.client->contactManager()->addDelegate(aliceEvents);
  bob.client->contactManager()->addDelegate(bobEvents);

  const auto aliceContacts = alice.client->contactManager();
  const auto bobContacts = bob.client->contactManager();
  // Surrounding white space is trimmed from the name: "  bob\n" reaches bob, while the name made
  // only of spaces further down is refused with 101.
  EXPECT_EQ(aliceContacts->addContact("  bob\n", "hi"), nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return bobEvents->has("invited:alice:hi"); }));
  EXPECT_EQ(bobContacts->addContact("   ", "")->code, 101);

  EXPECT_EQ(bobContacts->acceptInvitationForUsername("alice"), nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return aliceEvents->has("agreed:bob"); }));
  EXPECT_EQ(aliceContacts->getContacts(), VQContactManager::Names{"bob"});

  // Stays empty until one of the two blocks runs, so the wait ends on failure as well and the next
  // assertion then tells the outcomes apart.
  foundation::Watched<std::optional<bool>> blocked;
  aliceContacts->asyncAddUserToBlackList(
      "bob", true, [&] { blocked.set(true); }, [&](VQErrorPtr) { blocked.set(false); });
  ASSERT_TRUE(supporttest::waitUntil([&] { return blocked.get().has_value(); }));
  ASSERT_TRUE(*blocked.get());
  EXPECT_EQ(aliceContacts->getBlackList(), VQContactManager::Names{"bob"});
  EXPECT_EQ(aliceContacts->removeUserFromBlackList("bob"), nullptr);
  // The removal must already show in getBlackListFromDB(), with no getBlackList() call in between
  // to refresh it.
  EXPECT_EQ(aliceContacts->getBlackListFromDB(), VQContactManager::Names{});

  EXPECT_EQ(aliceContacts->deleteContact("bob"), nullptr);
  ASSERT_TRUE(supporttest::waitUntil([&] { return bobEvents->has("deleted:alice"); }));
  EXPECT_EQ(aliceContacts->getContactsFromDB(), VQContactManager::Names{});
}

// Engine failures reach the caller: operations that hand back the group do
// so with the error, joining gives nothing, and the async twin calls only
// its failure block.
TEST_F(SocialClientTest, GroupEngineFailuresReachTheCaller) {
  TestClient& alice = loggedIn("alice");
  const auto groups = alice.client->groupManager();
  ASSERT_NE(groups, nullptr);
  // Repeated calls give the same manager, so a delegate added through one call also serves
  // operations started through another.
  EXPECT_EQ(groups, alice.client->groupManager());
  EXPECT_EQ(groups->getAllGroups(), VQGroupArray{});

  VQErrorPtr error;
  EXPECT_EQ(groups->joinPublicGroup("no-such-group", &error), nullptr);
  ASSERT_NE(error, nullptr);
  // Clears the join error, so the next check proves that leaveGroup() set one itself.
  error.reset();
  groups->leaveGroup("no-such-group", &error);
  ASSERT_NE(error, nullptr);
  // Kept so that the async twin can be held to the same code as the blocking call, without fixing
  // its value here.
  const int code = error->code;

  foundation::Watched<int> failed{0};
  groups->asyncLeaveGroup("no-such-group", [](VQGroupPtr) { ADD_FAILURE(); },
                          [&](VQErrorPtr e) { failed.set(e->code); });
  ASSERT_TRUE(supporttest::waitUntil([&] { return failed.get() != 0; }));
  EXPECT_EQ(failed.get(), code);
}

TEST_F(SocialClientTest, GroupOperationsBlockingAndAsyncWithDelegateEvents) {
  TestClient& alice = loggedIn("alice");
  TestClient& bob = loggedIn("bob");
  auto bobEvents = std::make_shared<SocialRecorder>();
  bob.client->groupManager()->addDelegate(bobEvents);
  const auto groups = alice.client->groupManager();

  VQErrorPtr error;
  // The empty member name is deliberate input: creation must succeed with it in the list.
  const VQGroupPtr group = groups->createGroupWithSubject("Trip", "Tibet", {"bob", ""}, "come", nullptr, &error);
  // The streamed error->code is evaluated only when the assertion fails, and error is non-null
  // exactly then.
  ASSERT_EQ(error, nullptr) << error->code;
  ASSERT_NE(group, nullptr);
  const std::string id = *group->groupId();
  EXPECT_EQ(group->owner(), "alice");
  // Either event shows that bob heard of the group, and the test leaves open which one he gets.
  // Only the prefix is compared because the inviter's name follows the id.
  ASSERT_TRUE(supporttest::waitUntil(
      [&] { return bobEvents->hasPrefix("joined:" + id) || bobEvents->hasPrefix("group-invitation:" + id); }));

  EXPECT_EQ(group->subject(), "Trip");

  foundation::Watched<std::optional<bool>> renamed;
  // Records true only if the returned group already carries the new subject; a null group, an old
  // subject or the failure block all give false.
  groups->asyncChangeGroupSubject(
      "Lhasa", id, [&](VQGroupPtr changed) { renamed.set(changed && changed->subject() == "Lhasa"); },
      [&](VQErrorPtr) { renamed.set(false); });
  ASSERT_TRUE(supporttest::waitUntil([&] { return renamed.get().has_value(); }));
  ASSERT_TRUE(*renamed.get());
  const VQGroupPtr described = groups->changeDescription("Plateau", id, &error);
  ASSERT_EQ(error, nullptr) << error->code;
  EXPECT_EQ(described->description(), "Plateau");
  EXPECT_EQ(groups->getAllGroups()->size(), 1u);

  // Destroying still hands back the group, so success is judged by the null error and not by the
  // pointer alone.
  EXPECT_NE(groups->destroyGroup(id, &error), nullptr);
  EXPECT_EQ(error, nullptr);
  // bob did not leave himself; the owner's destroyGroup() reaches him as a leave event with reason
  // 2.
  ASSERT_TRUE(supporttest::waitUntil([&] { return bobEvents->has("left:" + id + ":2"); }));
}

}  // namespace
}  // namespace vqsdk::clienttest
