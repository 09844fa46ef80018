#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/client/VQContactManager.h"
#include "tests/support/TestEnvironment.h"
#include "platform/foundation/Watched.h"

namespace vqsdk::clienttest {
namespace {

// Without a logged-in user nothing reaches the engine: local reads answer
// nothing, server reads and changes 201 "User not login" (also before a
// blank name is looked at), and the async twins report on the global queue.
TEST(ContactManagerTest, LoggedOutAnswersBeforeTheEngine) {
  supporttest::TestEnvironment environment;
  auto manager = std::make_shared<VQContactManager>(nullptr, nullptr, nullptr);
  EXPECT_FALSE(manager->getContacts());
  EXPECT_FALSE(manager->getContactsFromDB());
  EXPECT_FALSE(manager->getBlackList());
  EXPECT_FALSE(manager->getBlackListFromDB());

  VQErrorPtr error;
  EXPECT_TRUE(manager->getContactsFromServerWithError(&error).empty());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, 201);
  EXPECT_EQ(error->errorDescription, "User not login");
  error.reset();
  EXPECT_FALSE(manager->getBlackListFromServerWithError(&error));
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code, 201);

  for (const auto& result : {manager->addContact("  ", ""), manager->deleteContact("bob"),
                             manager->acceptInvitationForUsername("bob"), manager->declineInvitationForUsername("bob"),
                             manager->addUserToBlackList("bob", true), manager->removeUserFromBlackList("bob")}) {
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->code, 201);
  }

  foundation::Watched<int> failures{0};
  const auto countIf = [&](bool expected) { failures.update([&](int& count) { count += expected; }); };
  manager->asyncDeleteContact("bob", nullptr, nullptr);
  manager->asyncAddContact("bob", "hi", [] { ADD_FAILURE(); }, [&](VQErrorPtr e) { countIf(e->code == 201); });
  manager->asyncGetBlackListFromServer([](VQContactManager::Names) { ADD_FAILURE(); },
                                       [&](VQErrorPtr e) { countIf(e->code == 201); });
  EXPECT_TRUE(failures.waitUntil([](int count) { return count == 2; }, 5.0));
}

}  // namespace
}  // namespace vqsdk::clienttest
