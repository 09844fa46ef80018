/*
 * Checks the client-side group wrapper, the group options and the two listeners that pass engine
 * events on to delegates. The group tests build an engine group directly through the database's
 * factory and read it back through the wrapper, without a server or a login. The listener tests
 * fire events by hand, serve the main queue and then compare the text lines that a recording
 * delegate collected. The events do not reach a delegate until the queue is served, so the order
 * of firing, serving and comparing matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/client/VQContactManagerListener.h"
#include "engine/client/VQGroup.h"
#include "engine/client/VQGroupManagerListener.h"
#include "engine/social/VQGroupManager.h"
#include "engine/store/VQDatabase.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/TestEnvironment.h"

namespace vqsdk::clienttest {
namespace {

using Names = std::vector<std::string>;

// Fixes what the tests rely on: id g1, at most 500 users, eve as the only ban and a final true
// that makes the group read as blocked. A null member pointer is different from an empty list; it
// means that the members are not known.
std::shared_ptr<velquo::VQGroup> coreGroup(const std::string& owner, std::unique_ptr<velquo::VQNameList> members,
                                           int style = 0) {
  return velquo::VQDatabase::createGroup("g1", "Trip", "Tibet", style, 500, owner, std::move(members),
                                         std::make_unique<velquo::VQNameList>(velquo::VQNameList{"eve"}), true);
}

// The factory answers null for a null engine group, but the constructor accepts one. Such a
// wrapper reads as no value, zero or false, except for push notifications, which count as enabled.
TEST(GroupObjectsTest, AGroupWithoutEngineGroupReadsEmpty) {
  EXPECT_EQ(VQGroup::groupWithCoreImpl(nullptr), nullptr);
  const VQGroup empty(nullptr);
  EXPECT_FALSE(empty.groupId());
  EXPECT_FALSE(empty.owner());
  EXPECT_FALSE(empty.members());
  EXPECT_FALSE(empty.occupants());
  EXPECT_EQ(empty.setting(), nullptr);
  EXPECT_EQ(empty.occupantsCount(), 0);
  EXPECT_FALSE(empty.isBlocked());
  EXPECT_FALSE(empty.isPublic());
  EXPECT_TRUE(empty.isPushNotificationEnabled());
}

TEST(GroupObjectsTest, OptionsKeepAtLeastThreeUsersAndTranslate) {
  VQGroupOptions options;
  EXPECT_EQ(options.style(), 0);
  EXPECT_EQ(options.maxUsersCount(), 200);
  // Values below 3 are raised to 3, including zero and negative ones, and larger values are kept.
  // One options object serves all pairs, so each call must replace the value before it.
  for (const auto& [given, kept] : std::vector<std::pair<int64_t, int64_t>>{{2, 3}, {0, 3}, {-5, 3}, {500, 500}}) {
    options.setMaxUsersCount(given);
    EXPECT_EQ(options.maxUsersCount(), kept) << given;
  }
  // Null options translate to the same defaults as a new options object: style 0 and 200 users.
  const auto none = VQGroup::translateGroupSetting(nullptr);
  EXPECT_EQ(none.style(), 0);
  EXPECT_EQ(none.maxUsersCount(), 200);
  auto given = std::make_shared<VQGroupOptions>();
  given->setStyle(3);
  given->setMaxUsersCount(1000);
  const auto setting = VQGroup::translateGroupSetting(given);
  EXPECT_EQ(setting.style(), 3);
  EXPECT_EQ(setting.maxUsersCount(), 1000);
}

// Occupants are put together from the owner and the member list. An empty owner adds no entry, and
// without a member list there are no occupants at all, even though the owner is known.
TEST(GroupObjectsTest, OccupantsAreTheOwnerThenTheMembers) {
  const VQGroup withOwner(coreGroup("alice", std::make_unique<velquo::VQNameList>(velquo::VQNameList{"bob", "carol"})));
  EXPECT_EQ(*withOwner.groupId(), "g1");
  EXPECT_EQ(*withOwner.occupants(), (Names{"alice", "bob", "carol"}));
  EXPECT_EQ(*withOwner.members(), (Names{"bob", "carol"}));
  EXPECT_EQ(*withOwner.bans(), Names{"eve"});
  EXPECT_TRUE(withOwner.isBlocked());
  EXPECT_EQ(withOwner.setting()->maxUsersCount(), 500);

  const VQGroup noOwner(coreGroup("", std::make_unique<velquo::VQNameList>(velquo::VQNameList{"bob"})));
  EXPECT_EQ(*noOwner.occupants(), Names{"bob"});
  const VQGroup noMembers(coreGroup("alice", nullptr));
  EXPECT_FALSE(noMembers.members());
  EXPECT_FALSE(noMembers.occupants());

  // Styles 0 and 1 are private, 2 and 3 public.
  for (int style = 0; style <= 3; ++style) {
    EXPECT_EQ(VQGroup(coreGroup("a", nullptr, style)).isPublic(), style >= 2) << style;
  }
}

// Records every delegate call as text.
class GroupRecorder : public VQGroupManagerDelegate {
 public:
  void didReceiveGroupInvitation(const std::string& groupId, const std::string& inviter,
                                 const std::string& message) override {
    calls.push_back("invitation:" + groupId + ":" + inviter + ":" + message);
  }
  void didReceiveAcceptedGroupInvitation(const VQGroupPtr& group, const std::string& invitee) override {
    calls.push_back("accepted:" + group->groupId().value_or("") + ":" + invitee);
  }
  // Handles a null group, because a join may be reported without one; the other group callbacks
  // here use the group unchecked. The last argument is left out of the text, so the "hi" sent by
  // the test does not appear.
  void didJoinedGroup(const VQGroupPtr& group, const std::string& inviter, const std::string&) override {
    calls.push_back(std::string("joined:") + (group ? *group->groupId() : "nil") + ":" + inviter);
  }
  void didReceiveLeavedGroup(const VQGroupPtr& group, int reason) override {
    calls.push_back("left:" + *group->groupId() + ":" + std::to_string(reason));
  }
  void didUpdateGroupList(const VQGroupArray& groups) override {
    // Joins the ids in the order received, so a reordered list changes the text.
    std::string text = "list";
    for (const auto& group : groups) text += ":" + *group->groupId();
    calls.push_back(text);
  }
  std::vector<std::string> calls;
};

TEST(GroupListenerTest, EngineEventsReachDelegatesOnTheirQueue) {
  supporttest::TestEnvironment environment;
  VQGroupManagerListener listener;
  auto recorder = std::make_shared<GroupRecorder>();
  // A null queue means the main queue here: the calls arrive when the environment runs it.
  listener.addDelegate(recorder, nullptr);
  const auto group = coreGroup("alice", nullptr);
  const auto other = velquo::VQDatabase::createGroup("g2", "", "", 0, 200, "", nullptr, nullptr, false);

  listener.onReceiveGroupInvitation("g1", "bob", "");
  // An acceptance without a group is dropped, whereas a join without one is passed on. That is why
  // seven events leave six lines.
  listener.onReceiveAcceptedGroupInvitation(nullptr, "carol");
  listener.onReceiveAcceptedGroupInvitation(group, "carol");
  listener.onJoinedGroup(nullptr, "bob", "hi");
  // The reason reaches the delegate as a plain number: 0 for a removed user and 2 for a destroyed
  // group, as the expected lines show.
  listener.onReceiveLeavedGroup(group, velquo::kGroupUserRemoved);
  listener.onReceiveLeavedGroup(group, velquo::kGroupDestroyed);
  listener.onUpdateMyGroupList({other, group});
  // Nothing runs before the main queue is served.
  EXPECT_TRUE(recorder->calls.empty());
  EXPECT_TRUE(environment.runUntilIdle());
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"invitation:g1:bob:", "accepted:g1:carol", "joined:nil:bob",
                                                       "left:g1:0", "left:g1:2", "list:g2:g1"}));

  // Removal goes by the raw pointer. The count must stay at 6 after another event has been fired
  // and the queue served.
  listener.removeDelegate(recorder.get());
  listener.onReceiveGroupInvitation("g3", "bob", "");
  EXPECT_TRUE(environment.runUntilIdle());
  EXPECT_EQ(recorder->calls.size(), 6u);
}

// Gives each callback its own prefix, so an event that is routed to the wrong callback shows in
// the text and not only in the count.
class ContactRecorder : public VQContactManagerDelegate {
 public:
  void didReceiveAddedFromUsername(const std::string& name) override { calls.push_back("added:" + name); }
  void didReceiveDeletedFromUsername(const std::string& name) override { calls.push_back("deleted:" + name); }
  void didReceiveFriendInvitationFromUsername(const std::string& name, const std::string& message) override {
    calls.push_back("invited:" + name + ":" + message);
  }
  void didReceiveAgreedFromUsername(const std::string& name) override { calls.push_back("agreed:" + name); }
  void didReceiveDeclinedFromUsername(const std::string& name) override { calls.push_back("declined:" + name); }
  std::vector<std::string> calls;
};

TEST(ContactListenerTest, RosterEventsReachDelegatesOnTheirQueue) {
  supporttest::TestEnvironment environment;
  VQContactManagerListener listener;
  // Without delegates an event is dropped.
  listener.onContactAdded("early");
  // Registered after the first event, so "early" must not turn up later: events are not kept for
  // delegates that come afterwards.
  auto recorder = std::make_shared<ContactRecorder>();
  auto twice = std::make_shared<ContactRecorder>();
  listener.addDelegate(recorder, nullptr);
  listener.addDelegate(twice, foundation::DispatchQueue::main());
  // The same object is registered a second time, and each registration counts: five events
  // delivered twice make the 10 calls expected below.
  listener.addDelegate(twice, nullptr);
  listener.onContactInvited("bob", "");
  listener.onContactAgreed("carol");
  listener.onContactRefused("dave");
  listener.onContactAdded("carol");
  listener.onContactDeleted("bob");
  EXPECT_TRUE(environment.runUntilIdle());
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"invited:bob:", "agreed:carol", "declined:dave", "added:carol",
                                                       "deleted:bob"}));
  EXPECT_EQ(twice->calls.size(), 10u);
}

}  // namespace
}  // namespace vqsdk::clienttest
