/*
 * Calls the group manager with nobody logged in and bad or empty arguments, to pin down which
 * check answers first and with which code. The synchronous test runs a table of calls, bringing
 * methods that return an error and methods that fill an out-parameter to one shape. The
 * asynchronous test makes a few of the same failing calls and counts the failure callbacks. The
 * manager is built with null collaborators, so the calls have to fail in their checks before they
 * need one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/client/VQGroupManager.h"
#include "tests/support/TestEnvironment.h"
#include "platform/foundation/Watched.h"

namespace vqsdk::clienttest {
namespace {

// Which check fails first for each bad input while nobody is logged in:
// most operations check the login before the group id, the four answers
// check the user name, then the group id, then the login, and the push
// switch checks the group id before the login.
TEST(GroupManagerTest, ChecksFailInTheirOrder) {
  supporttest::TestEnvironment environment;
  auto manager = std::make_shared<VQGroupManager>(nullptr, nullptr, nullptr);
  // Turns a call with an error out-parameter into one that returns the error. The pointer starts
  // null, so a call that reports nothing fails the null check in the loop.
  auto errorOf = [](const std::function<void(VQErrorPtr*)>& call) {
    VQErrorPtr error;
    call(&error);
    return error;
  };
  VQGroupManager& m = *manager;
  // A null description means that only the code is compared.
  struct Case {
    const char* name;
    std::function<VQErrorPtr()> run;
    int code;
    const char* description;
  };
  // Each case spoils the arguments so that only one order of checks gives its code. With both the
  // applicant and the id empty, 101 shows that the name is checked first; with only the id empty,
  // 600 shows that the id comes before the login; with both given, 201 remains.
  const std::vector<Case> cases = {
      {"accept application, no applicant, no id", [&] { return m.acceptJoinApplication("", ""); }, 101,
       "User name is illegal"},
      {"accept application, no id", [&] { return m.acceptJoinApplication("", "bob"); }, 600, "Group id is invalid"},
      {"accept application", [&] { return m.acceptJoinApplication("g1", "bob"); }, 201, "User not login"},
      {"decline application, no applicant", [&] { return m.declineJoinApplication("", "", "r"); }, 101, nullptr},
      {"decline invitation, no id", [&] { return m.declineInvitationFromGroup("", "bob", "r"); }, 600, nullptr},
      {"accept invitation, no inviter",
       [&] { return errorOf([&](VQErrorPtr* e) { EXPECT_EQ(m.acceptInvitationFromGroup("g1", "", e), nullptr); }); },
       101, nullptr},
      {"ignore push, no id", [&] { return m.ignoreGroupPush("", true); }, 600, nullptr},
      {"ignore push", [&] { return m.ignoreGroupPush("g1", false); }, 201, nullptr},
      {"leave, no id", [&] { return errorOf([&](VQErrorPtr* e) { EXPECT_EQ(m.leaveGroup("", e), nullptr); }); }, 201,
       nullptr},
      {"add occupants, no id", [&] { return errorOf([&](VQErrorPtr* e) { m.addOccupants({"bob"}, "", "hi", e); }); },
       201, nullptr},
      {"search, no id", [&] { return errorOf([&](VQErrorPtr* e) { m.searchPublicGroupWithId("", e); }); }, 201,
       nullptr},
      {"create",
       [&] {
         // The empty member name and the null options are not reported: 201 shows that the login
         // is checked before them.
         return errorOf(
             [&](VQErrorPtr* e) { EXPECT_EQ(m.createGroupWithSubject("s", "d", {""}, "", nullptr, e), nullptr); });
       },
       201, nullptr},
      {"my groups",
       [&] { return errorOf([&](VQErrorPtr* e) { EXPECT_TRUE(m.getMyGroupsFromServerWithError(e).empty()); }); }, 201,
       nullptr},
      {"public groups",
       [&] {
         return errorOf([&](VQErrorPtr* e) { EXPECT_EQ(m.getPublicGroupsFromServerWithCursor("", 10, e), nullptr); });
       },
       201, nullptr},
      {"bans", [&] { return errorOf([&](VQErrorPtr* e) { EXPECT_TRUE(m.fetchGroupBansList("g1", e).empty()); }); }, 201,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lambdas hold references to the manager and to errorOf, so they have to run while both
    // are in scope.
    const VQErrorPtr error = c.run();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, c.code);
    if (c.description != nullptr) {
      EXPECT_EQ(error->errorDescription, c.description);
    }
  }
  // Without a login these readers answer no value, which is different from an empty list.
  EXPECT_FALSE(m.getAllGroups());
  EXPECT_FALSE(m.loadAllMyGroupsFromDB());
  EXPECT_FALSE(m.getAllIgnoredGroupIds());
}

TEST(GroupManagerTest, AsyncTwinsReportOnTheGlobalQueue) {
  supporttest::TestEnvironment environment;
  auto manager = std::make_shared<VQGroupManager>(nullptr, nullptr, nullptr);
  foundation::Watched<int> failures{0};
  // Adding a bool counts 1 for the expected code and 0 for another, so a wrong code leaves the
  // total short and the final wait fails.
  const auto countIf = [&](bool expected) { failures.update([&](int& count) { count += expected; }); };
  // Both callbacks may be null. This call still fails its check but adds nothing, so four calls
  // give a count of 3.
  manager->asyncLeaveGroup("g1", nullptr, nullptr);
  manager->asyncLeaveGroup("g1", [](VQGroupPtr) { ADD_FAILURE(); }, [&](VQErrorPtr e) { countIf(e->code == 201); });
  manager->asyncAcceptJoinApplication("g1", "", [] { ADD_FAILURE(); },
                                      [&](VQErrorPtr e) { countIf(e->code == 101); });
  manager->asyncGetPublicGroupsFromServerWithCursor("", 10, [](auto) { ADD_FAILURE(); },
                                                    [&](VQErrorPtr e) { countIf(e->code == 201); });
  // The callbacks refer to the local counter, so the test has to wait for all three before it
  // returns.
  EXPECT_TRUE(failures.waitUntil([](int count) { return count == 3; }, 5.0));
}

}  // namespace
}  // namespace vqsdk::clienttest
