// Contacts and black list read from the server through the client
// interface, with the REST peer's replies scripted per path.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/client/VQContactManager.h"
#include "engine/runtime/VQError.h"
#include "tests/engine/client/ClientEnvironment.h"
#include "tests/support/Wait.h"

namespace vqsdk::clienttest {
namespace {

constexpr char kRosterPath[] = "/org/app/users/alice/rosters/";
constexpr char kBlocksPath[] = "/org/app/users/alice/blocks/users";

using Names = VQContactManager::Names;

class ContactServerReadTest : public ClientEnvironment {};

TEST_F(ContactServerReadTest, RosterAndBlackListComeFromTheServer) {
  const auto contacts = loggedIn("alice").client->contactManager();
  // The empty name in this roster is not a contact, so three entries give two names. The black
  // list reply below loses its number 5 in the same way.
  peer_.script(kRosterPath, {200, R"({"data":{"version":"7","roster":["bob","","carol"]}})"});
  peer_.script(kBlocksPath, {200, R"({"data":["dave",5,"erin"]})"});

  VQErrorPtr error;
  EXPECT_EQ(contacts->getContactsFromServerWithError(&error), (Names{"bob", "carol"}));
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(contacts->getContacts(), (Names{"bob", "carol"}));
  EXPECT_EQ(contacts->getContactsFromDB(), (Names{"bob", "carol"}));
  const auto roster = peer_.requestsTo(kRosterPath);
  // A single request after three getters shows that getContacts and getContactsFromDB answer
  // without asking the server again.
  ASSERT_EQ(roster.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so the result is 0
  // exactly when the header begins with "Bearer ".
  EXPECT_EQ(roster[0].header("Authorization").rfind("Bearer ", 0), 0u);

  EXPECT_EQ(contacts->getBlackListFromServerWithError(&error), (Names{"dave", "erin"}));
  EXPECT_EQ(error, nullptr);
  EXPECT_EQ(contacts->getBlackList(), (Names{"dave", "erin"}));
  EXPECT_EQ(contacts->getBlackListFromDB(), (Names{"dave", "erin"}));

  // The stored version goes with the next read; an unchanged roster is
  // answered from the store.
  peer_.script(kRosterPath, {200, R"({"data":{"version":"7","roster":[]}})"});
  // The optional stays empty until the callback runs, which keeps an empty list apart from no
  // answer yet. The callback writes to this local by reference, so the wait below has to end
  // before the test returns.
  foundation::Watched<std::optional<Names>> asyncNames;
  contacts->asyncGetContactsFromServer([&](Names names) { asyncNames.set(std::move(names)); },
                                       [](VQErrorPtr e) { ADD_FAILURE() << e->code; });
  ASSERT_TRUE(supporttest::waitUntil([&] { return asyncNames.get().has_value(); }));
  // The second reply carried version 7 with an empty roster, so bob and carol can only be the
  // names kept from the first read.
  EXPECT_EQ(asyncNames.get(), (Names{"bob", "carol"}));
  EXPECT_EQ(peer_.requestsTo(kRosterPath).back().query.at("version"), "7");
}

// A refused or unreadable reply gives the engine's code and leaves the lists
// read before unchanged; the contacts read answers an empty list, the black
// list read nothing.
TEST_F(ContactServerReadTest, RestFailuresReachTheCallerAndKeepTheLists) {
  const auto contacts = loggedIn("alice").client->contactManager();
  peer_.script(kRosterPath, {200, R"({"data":{"version":"1","roster":["bob"]}})"});
  peer_.script(kBlocksPath, {200, R"({"data":["dave"]})"});
  // Both lists need a name in them first; otherwise a failed read that cleared them would look the
  // same as one that kept them.
  ASSERT_EQ(contacts->getContactsFromServerWithError().size(), 1u);
  ASSERT_TRUE(contacts->getBlackListFromServerWithError().has_value());

  const struct {
    const char* path;
    peers::RestReply reply;
    int code;
  } cases[] = {
      {kRosterPath, {404, "{}"}, velquo::VQError::USER_NOT_FOUND},
      {kRosterPath, {500, "{}"}, velquo::VQError::SERVER_UNKNOWN_ERROR},
      {kRosterPath, {200, "not json"}, velquo::VQError::SERVER_UNKNOWN_ERROR},
      {kBlocksPath, {404, "{}"}, velquo::VQError::USER_NOT_FOUND},
      {kBlocksPath, {200, R"({"data":{}})"}, velquo::VQError::SERVER_UNKNOWN_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.reply.status) + " " + c.reply.body);
    peer_.script(c.path, c.reply);
    VQErrorPtr error;
    // This compares addresses, not text. It works because the table stores the pointer to the very
    // array named here; a path written out again as a literal could take the wrong branch.
    if (c.path == kRosterPath) {
      EXPECT_TRUE(contacts->getContactsFromServerWithError(&error).empty());
    } else {
      EXPECT_FALSE(contacts->getBlackListFromServerWithError(&error).has_value());
    }
    // The error is declared afresh in each round, so a non-null value here comes from this read
    // and not from the case before it.
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, c.code);
    EXPECT_FALSE(error->errorDescription.empty());
    EXPECT_EQ(contacts->getContacts(), Names{"bob"});
    EXPECT_EQ(contacts->getBlackList(), Names{"dave"});
  }

  // Zero stands for no answer yet, which works because the code waited for is not zero.
  foundation::Watched<int> failed{0};
  peer_.script(kBlocksPath, {404, "{}"});
  contacts->asyncGetBlackListFromServer([](Names) { ADD_FAILURE(); }, [&](VQErrorPtr e) { failed.set(e->code); });
  ASSERT_TRUE(supporttest::waitUntil([&] { return failed.get() != 0; }));
  EXPECT_EQ(failed.get(), velquo::VQError::USER_NOT_FOUND);
}

}  // namespace
}  // namespace vqsdk::clienttest
