/*
 * Exercises the contact manager over both of its channels: roster requests to the shared message
 * server, and REST fetches of contacts and blacklist with scripted replies. A ContactEngine ties
 * one user's session, database, recorder and manager together. The tests compare the views a
 * change must reach: the manager's list, the database, the server and the other user's listener.
 * Requests need parts.login() first, and a peer's state is read only after saw() has found the
 * event that changes it.
 */
#include <gtest/gtest.h>

#include <future>

#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/rosterbody.pb.h"
#include "engine/social/VQContactManager.h"
#include "tests/engine/social/SocialTestSupport.h"

namespace velquo::socialtest {
namespace {

using msgserver::Fault;
using msgserver::FaultRule;

// Puts the callbacks into one ordered log, so a test can check the order between different kinds
// of event and not just their presence.
class ContactRecorder : public VQContactListener {
 public:
  void onContactAdded(const std::string& user) override { add("added:" + user); }
  void onContactDeleted(const std::string& user) override { add("deleted:" + user); }
  void onContactInvited(const std::string& user, const std::string& reason) override {
    // With an empty reason the string still ends in a colon, as in "invited:alice:".
    add("invited:" + user + ":" + reason);
  }
  void onContactAgreed(const std::string& user) override { add("agreed:" + user); }
  void onContactRefused(const std::string& user) override { add("refused:" + user); }

  std::vector<std::string> events() { return log_.events(); }
  bool saw(const std::string& event) { return log_.saw(event); }

 private:
  void add(std::string event) { log_.add(std::move(event)); }
  EventLog log_;
};

struct ContactEngine {
  ContactEngine(SocialPeers& peers, const std::string& user)
      : parts(peers, user, dir.path()),
        manager(std::make_unique<VQContactManager>(parts.session, parts.config, parts.database,
                                                   parts.conversationRemover())) {
    // Registered before any login, so events that follow directly on it are not missed.
    manager->registerContactListener(&recorder);
  }
  // The recorder is removed before the session stops. The manager is the last member and so the
  // first destroyed, while the session and database it was given still exist.
  ~ContactEngine() {
    manager->removeContactListener(&recorder);
    parts.session->shutDown();
  }
  // Drops the error, so use it only where the names themselves are being checked.
  std::vector<std::string> contacts() {
    VQError error;
    return manager->allContacts(error);
  }

  supporttest::TemporaryFolder dir;
  EngineParts parts;
  ContactRecorder recorder;
  std::unique_ptr<VQContactManager> manager;
};

class ContactManagerTest : public SocialTest {};

using Names = std::vector<std::string>;

TEST_F(ContactManagerTest, InviteAcceptAndRemove) {
  ContactEngine alice(peers, "alice");
  ContactEngine bob(peers, "bob");
  alice.parts.login();
  bob.parts.login();

  VQError invited;
  alice.manager->inviteContact("bob", "hi", invited);
  EXPECT_EQ(invited.code, 0);
  EXPECT_TRUE(bob.recorder.saw("invited:alice:hi"));

  VQError accepted;
  bob.manager->acceptInvitation("alice", accepted);
  EXPECT_EQ(accepted.code, 0);
  EXPECT_EQ(bob.contacts(), Names{"alice"});
  EXPECT_EQ(bob.parts.database->loadContacts(), Names{"alice"});
  EXPECT_TRUE(alice.recorder.saw("added:bob"));
  const auto seen = alice.recorder.events();
  // "added:bob" has just been found and is expected last, so the log can be compared as a whole,
  // order included.
  EXPECT_EQ(seen, (Names{"agreed:bob", "added:bob"}));
  // The accepted invitation alone brings in a roster version; no REST fetch has taken place.
  EXPECT_FALSE(alice.parts.database->loadRosterVersion().empty());

  VQError removed;
  alice.manager->deleteContact("bob", removed);
  EXPECT_EQ(removed.code, 0);
  EXPECT_TRUE(alice.contacts().empty());
  EXPECT_TRUE(alice.parts.database->loadContacts().empty());
  EXPECT_EQ(alice.parts.removedConversations.back(), std::make_pair(std::string("bob"), true));
  // The contact leaves the list before its listeners hear of it.
  EXPECT_TRUE(bob.recorder.saw("deleted:alice"));
  EXPECT_TRUE(bob.contacts().empty());
}

TEST_F(ContactManagerTest, DeclineAndAutomaticAcceptance) {
  ContactEngine alice(peers, "alice");
  ContactEngine bob(peers, "bob");
  alice.parts.login();
  bob.parts.login();
  VQError error;
  // No invitation came before this: declining still succeeds and alice is still told.
  bob.manager->declineInvitation("alice", error);
  EXPECT_EQ(error.code, 0);
  EXPECT_TRUE(alice.recorder.saw("refused:bob"));

  // Set after login, so the option has to be read when an invitation arrives and not once at the
  // start.
  bob.parts.options->isAutoAcceptFriendInvitation = true;
  alice.manager->inviteContact("bob", "", error);
  EXPECT_EQ(error.code, 0);
  EXPECT_TRUE(bob.recorder.saw("added:alice"));
  EXPECT_TRUE(alice.recorder.saw("added:bob"));
  const auto bobSeen = bob.recorder.events();
  // The reason was empty, hence the trailing colon. Automatic acceptance reports the new contact
  // without reporting the invitation.
  EXPECT_EQ(std::count(bobSeen.begin(), bobSeen.end(), "invited:alice:"), 0);
}

TEST_F(ContactManagerTest, BlackListAddAndRemove) {
  ContactEngine alice(peers, "alice");
  alice.parts.login();
  VQError error;
  alice.manager->addToBlackList("carol", false, error);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(alice.manager->blacklist(error), Names{"carol"});
  EXPECT_EQ(alice.parts.database->loadBlackList(), Names{"carol"});
  // Adds to the list and does not replace it: carol stays, which makes three names.
  alice.manager->saveBlackList({"dave", "erin"}, error);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(alice.manager->blacklist(error), (Names{"carol", "dave", "erin"}));
  alice.manager->removeFromBlackList("carol", error);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(alice.manager->getBlackListFromDB(error), (Names{"dave", "erin"}));
  // The names from saveBlackList are on the server too, so the call does more than store them
  // locally.
  EXPECT_EQ(peers.server.roster("alice").blacklist, (std::set<std::string>{"dave", "erin"}));
}

TEST_F(ContactManagerTest, RequestsRefusedBeforeOrByTheServer) {
  ContactEngine alice(peers, "alice");
  VQError error;
  alice.manager->inviteContact("bob", "", error);
  EXPECT_EQ(error.code, VQError::USER_NOT_LOGIN);
  alice.parts.login();
  VQError self;
  alice.manager->inviteContact("alice", "", self);
  EXPECT_EQ(self.code, VQError::INVALID_USER_NAME);
  VQError empty;
  // An empty name is no error here: the call reports 0, unlike the invitation to oneself above.
  alice.manager->deleteContact("", empty);
  EXPECT_EQ(empty.code, 0);

  // A refusal ends the request at once with its error, not by the time-out.
  peers.server.addFault(FaultRule{Fault::kErrorStatus, pb::Meta::ROSTER, pb::RosterBody::ADD});
  VQError refused;
  alice.manager->inviteContact("bob", "", refused);
  EXPECT_EQ(refused.code, VQError::SERVER_UNKNOWN_ERROR);

  // With the acknowledgement lost, nothing ends the wait early, so this request runs until
  // rosterWaitMs is over.
  peers.server.addFault(FaultRule{Fault::kDropAck, pb::Meta::ROSTER, pb::RosterBody::ADD});
  const int dropped = afterItsWaitRunsOut(VQTunables::current().rosterWaitMs, [&] {
    VQError error;
    alice.manager->inviteContact("bob", "", error);
    return error.code;
  });
  EXPECT_EQ(dropped, VQError::SERVER_TIMEOUT);
}

TEST_F(ContactManagerTest, LogoutEndsAWaitingRequestWithNotLoggedIn) {
  ContactEngine alice(peers, "alice");
  alice.parts.login();
  peers.server.addFault(FaultRule{Fault::kHoldAck, pb::Meta::ROSTER, pb::RosterBody::ADD});
  auto invite = std::async(std::launch::async, [&] {
    VQError error;
    alice.manager->inviteContact("bob", "", error);
    return error.code;
  });
  // Holds the logout back until the invite has reached the server, where its acknowledgement is
  // held; otherwise the request could be refused before it was sent.
  ASSERT_TRUE(peers.server.waitUntil([&] { return peers.server.receivedCount() >= 3; }, kWaitMs));
  alice.parts.session->logout();
  // Run while the other thread is still waiting: the request must end with USER_NOT_LOGIN and not
  // with the time-out.
  alice.manager->onDestroy();
  EXPECT_EQ(invite.get(), VQError::USER_NOT_LOGIN);
}

TEST_F(ContactManagerTest, ConcurrentRequestsOfOneKindEachGetTheirAnswer) {
  ContactEngine alice(peers, "alice");
  alice.parts.login();
  // Fails one of the two requests, whichever the server handles first, so the codes are counted
  // below. If answers were matched by kind of request alone, one caller could receive the other's
  // result.
  peers.server.addFault(FaultRule{Fault::kErrorStatus, pb::Meta::ROSTER, pb::RosterBody::BAN});
  auto first = std::async(std::launch::async, [&] {
    VQError error;
    alice.manager->addToBlackList("carol", false, error);
    return error.code;
  });
  auto second = std::async(std::launch::async, [&] {
    VQError error;
    alice.manager->addToBlackList("dave", false, error);
    return error.code;
  });
  const std::vector<int> codes{first.get(), second.get()};
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0), 1);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), VQError::SERVER_UNKNOWN_ERROR), 1);
  VQError error;
  // The refused name must not be on the list, so one of the two remains.
  EXPECT_EQ(alice.manager->blacklist(error).size(), 1u);
}

constexpr char kRosterPath[] = "/org/app/users/alice/rosters/";

TEST_F(ContactManagerTest, RosterFetchSkipsAnUnchangedVersion) {
  ContactEngine alice(peers, "alice");
  alice.parts.login();
  // The number 3 and the empty string are skipped, leaving bob and carol.
  peers.rest.script(kRosterPath, {200, R"({"data":{"version":"5","roster":["bob",3,"","carol"]}})"});
  VQError error;
  EXPECT_EQ(alice.manager->getContactsFromServer(error), (Names{"bob", "carol"}));
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(alice.parts.database->loadRosterVersion(), "5");

  // Cleared so that front() below is the request of the second fetch, which must carry the stored
  // version "5".
  peers.rest.clearRequests();
  // The version is the same as the stored one, so the empty roster is ignored and the two names
  // stay.
  peers.rest.script(kRosterPath, {200, R"({"data":{"version":"5","roster":[]}})"});
  EXPECT_EQ(alice.manager->getContactsFromServer(error), (Names{"bob", "carol"}));
  EXPECT_EQ(peers.rest.requestsTo(kRosterPath).front().query.at("version"), "5");

  // The same empty roster under a new version counts as a real change and clears both the list and
  // the store.
  peers.rest.script(kRosterPath, {200, R"({"data":{"version":"6","roster":[]}})"});
  EXPECT_TRUE(alice.manager->getContactsFromServer(error).empty());
  EXPECT_TRUE(alice.parts.database->loadContacts().empty());
}

TEST_F(ContactManagerTest, RestErrors) {
  ContactEngine alice(peers, "alice");
  alice.parts.login();
  // A body of the wrong shape gives the same code as a 500: an array, a missing version or a
  // roster that is an object. Version "10" differs from the "9" stored by the second case, so that
  // roster is examined and not skipped as unchanged.
  const std::vector<RestRetryCase> cases = {
      {{{401, "{}"}, {401, "{}"}}, VQError::USER_AUTHENTICATION_FAILED, 2},
      {{{401, "{}"}, {200, R"({"data":{"version":"9","roster":["x"]}})"}}, 0, 2},
      {{{404, "{}"}}, VQError::USER_NOT_FOUND, 1},
      {{{500, "{}"}}, VQError::SERVER_UNKNOWN_ERROR, 1},
      {{{200, "[]"}}, VQError::SERVER_UNKNOWN_ERROR, 1},
      {{{200, R"({"data":{"roster":[]}})"}}, VQError::SERVER_UNKNOWN_ERROR, 1},
      {{{200, R"({"data":{"version":"10","roster":{}}})"}}, VQError::SERVER_UNKNOWN_ERROR, 1},
  };
  expectRestRetries(kRosterPath, cases, [&] {
    VQError caseError;
    alice.manager->getContactsFromServer(caseError);
    return caseError.code;
  });
  // The element 1 is not a string and is dropped; the other two are both returned and stored.
  peers.rest.script("/org/app/users/alice/blocks/users", {200, R"({"data":["x",1,"y"]})"});
  VQError error;
  EXPECT_EQ(alice.manager->getBlackListFromServer(error), (Names{"x", "y"}));
  EXPECT_EQ(alice.parts.database->loadBlackList(), (Names{"x", "y"}));
}

}  // namespace
}  // namespace velquo::socialtest
