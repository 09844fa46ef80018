// Groups and contacts through the client interface, against the local
// messaging server and REST peer.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/client/VQContactManager.h"
#include "engine/client/VQGroupManager.h"
#include "tests/engine/client/ClientEnvironment.h"

namespace vqsdk::testing {
namespace {

// Delegate calls as text, in arrival order (main queue).
class SocialRecorder : public VQContactManagerDelegate, public VQGroupManagerDelegate {
 public:
  void didReceiveFriendInvitationFromUsername(const std::string& name, const std::string& message) override {
    calls.push_back("invited:" + name + ":" + message);
  }
  void didReceiveAgreedFromUsername(const std::string& name) override { calls.push_back("agreed:" + name); }
  void didReceiveAddedFromUsername(const std::string& name) override { calls.push_back("added:" + name); }
  void didReceiveDeletedFromUsername(const std::string& name) override { calls.push_back("deleted:" + name); }
  void didReceiveGroupInvitation(const std::string& groupId, const std::string& inviter, const std::string&) override {
    calls.push_back("group-invitation:" + groupId + ":" + inviter);
  }
  void didJoinedGroup(const VQGroupPtr& group, const std::string& inviter, const std::string&) override {
    calls.push_back("joined:" + (group ? group->groupId().value_or("") : "") + ":" + inviter);
  }
  void didReceiveLeavedGroup(const VQGroupPtr& group, int reason) override {
    calls.push_back("left:" + group->groupId().value_or("") + ":" + std::to_string(reason));
  }
  bool has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
  bool hasPrefix(const std::string& prefix) const {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
  std::vector<std::string> calls;
};

class SocialClientTest : public ClientEnvironment {
 protected:
  void TearDown() override {
    for (TestClient& entry : clients_) entry.client->logout(false);
    ClientEnvironment::TearDown();
  }
  // Wakes the main loop from a block that runs on the global queue.
  static void nudge() {
    foundation::DispatchQueue::main()->async([] {});
  }
};

TEST_F(SocialClientTest, ContactsAndBlackListWithDelegateEvents) {
  TestClient& alice = loggedIn("alice");
  TestClient& bob = loggedIn("bob");
  auto aliceEvents = std::make_shared<SocialRecorder>();
  auto bobEvents = std::make_shared<SocialRecorder>();
  alice.client->contactManager()->addDelegate(aliceEvents);
  bob.client->contactManager()->addDelegate(bobEvents);

  const auto aliceContacts = alice.client->contactManager();
  const auto bobContacts = bob.client->contactManager();
  EXPECT_EQ(aliceContacts->addContact("  bob\n", "hi"), nullptr);
  ASSERT_TRUE(waitFor([&] { return bobEvents->has("invited:alice:hi"); }));
  EXPECT_EQ(bobContacts->addContact("   ", "")->code, 101);

  EXPECT_EQ(bobContacts->acceptInvitationForUsername("alice"), nullptr);
  ASSERT_TRUE(waitFor([&] { return aliceEvents->has("agreed:bob"); }));
  EXPECT_EQ(aliceContacts->getContacts(), VQContactManager::Names{"bob"});

  std::atomic<bool> blocked{false};
  aliceContacts->asyncAddUserToBlackList(
      "bob", true,
      [&] {
        blocked = true;
        nudge();
      },
      [&](VQErrorPtr) { nudge(); });
  ASSERT_TRUE(waitFor([&] { return blocked.load(); }));
  EXPECT_EQ(aliceContacts->getBlackList(), VQContactManager::Names{"bob"});
  EXPECT_EQ(aliceContacts->removeUserFromBlackList("bob"), nullptr);
  EXPECT_EQ(aliceContacts->getBlackListFromDB(), VQContactManager::Names{});

  EXPECT_EQ(aliceContacts->deleteContact("bob"), nullptr);
  ASSERT_TRUE(waitFor([&] { return bobEvents->has("deleted:alice"); }));
  EXPECT_EQ(aliceContacts->getContactsFromDB(), VQContactManager::Names{});
}

// Engine failures reach the caller: operations that hand back the group do
// so with the error, joining gives nothing, and the async twin calls only
// its failure block.
TEST_F(SocialClientTest, GroupEngineFailuresReachTheCaller) {
  TestClient& alice = loggedIn("alice");
  const auto groups = alice.client->groupManager();
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(groups, alice.client->groupManager());
  EXPECT_EQ(groups->getAllGroups(), VQGroupArray{});

  VQErrorPtr error;
  EXPECT_EQ(groups->joinPublicGroup("no-such-group", &error), nullptr);
  ASSERT_NE(error, nullptr);
  error.reset();
  groups->leaveGroup("no-such-group", &error);
  ASSERT_NE(error, nullptr);
  const int code = error->code;

  std::atomic<int> failed{0};
  groups->asyncLeaveGroup(
      "no-such-group", [](VQGroupPtr) { ADD_FAILURE(); },
      [&](VQErrorPtr e) {
        failed = e->code;
        nudge();
      });
  ASSERT_TRUE(waitFor([&] { return failed.load() != 0; }));
  EXPECT_EQ(failed.load(), code);
}

TEST_F(SocialClientTest, GroupOperationsBlockingAndAsyncWithDelegateEvents) {
  TestClient& alice = loggedIn("alice");
  TestClient& bob = loggedIn("bob");
  auto bobEvents = std::make_shared<SocialRecorder>();
  bob.client->groupManager()->addDelegate(bobEvents);
  const auto groups = alice.client->groupManager();

  VQErrorPtr error;
  const VQGroupPtr group = groups->createGroupWithSubject("Trip", "Tibet", {"bob", ""}, "come", nullptr, &error);
  ASSERT_EQ(error, nullptr) << error->code;
  ASSERT_NE(group, nullptr);
  const std::string id = *group->groupId();
  EXPECT_EQ(group->owner(), "alice");
  ASSERT_TRUE(
      waitFor([&] { return bobEvents->hasPrefix("joined:" + id) || bobEvents->hasPrefix("group-invitation:" + id); }));

  EXPECT_EQ(group->subject(), "Trip");

  std::atomic<bool> renamed{false};
  groups->asyncChangeGroupSubject(
      "Lhasa", id,
      [&](VQGroupPtr changed) {
        renamed = changed && changed->subject() == "Lhasa";
        nudge();
      },
      [&](VQErrorPtr) { nudge(); });
  ASSERT_TRUE(waitFor([&] { return renamed.load(); }));
  const VQGroupPtr described = groups->changeDescription("Plateau", id, &error);
  ASSERT_EQ(error, nullptr) << error->code;
  EXPECT_EQ(described->description(), "Plateau");
  EXPECT_EQ(groups->getAllGroups()->size(), 1u);

  EXPECT_NE(groups->destroyGroup(id, &error), nullptr);
  EXPECT_EQ(error, nullptr);
  ASSERT_TRUE(waitFor([&] { return bobEvents->has("left:" + id + ":2"); }));
}

}  // namespace
}  // namespace vqsdk::testing
