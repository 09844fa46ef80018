/*
 * Keeps the contact and black lists in step between memory, the store and the server. List reads
 * go through fetchNames(), and a successful one rewrites the store before the list in memory.
 * Roster operations go through request(), which files an entry in pending_ under a track number
 * and then sleeps on tracker_; handleOperationAck() finds that entry by track, answerEvent() by
 * operation and user name, and either can wake the caller. Roster events move to the callback
 * thread, where doHandleRosterEvent() changes store and memory first, then answers the waiting
 * request and calls the listeners.
 */
#include "engine/social/VQContactManager.h"

#include <algorithm>

#include <rapidjson/document.h>

#include "engine/protocol/Status.h"
#include "engine/protocol/Sync.h"
#include "engine/protocol/generated/msync.pb.h"
#include "engine/protocol/generated/rosterbody.pb.h"
#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTimeTrace.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUrlEncode.h"
#include "engine/social/VQSocialRest.h"

namespace velquo {
namespace {

using protocol::RosterOperation;
using Roster = pb::RosterBody;

// Track values stay non-negative, so answers come through handleOperationAck.
constexpr int kTrackMask = 0x7fffffff;

// doHandleRosterEvent() calls answerEvent() for neither of these two operations, so without the
// acknowledgement such a request would sleep until its timeout. An operation added here must not
// need its lists updated by the time the call returns.
bool answeredByAck(int operation) { return operation == Roster::ADD || operation == Roster::DECLINE; }

// Non-empty strings of an array, in order.
std::vector<std::string> namesOf(const rapidjson::Value& array) {
  // The argument must be an array, which both callers check first. Other element types are skipped
  // and duplicates stay: ["a", 7, "", "b", "a"] gives a, b, a.
  std::vector<std::string> names;
  for (const auto& element : array.GetArray()) {
    if (element.IsString() && element.GetStringLength() > 0) {
      names.emplace_back(element.GetString(), element.GetStringLength());
    }
  }
  return names;
}

}  // namespace

VQContactManager::VQContactManager(std::shared_ptr<VQSocialSession> session,
                                   std::shared_ptr<VQConfigManager> configManager,
                                   std::shared_ptr<VQDatabase> database,
                                   VQRemoveConversation removeConversation)
    : session_(std::move(session)),
      configManager_(std::move(configManager)),
      database_(std::move(database)),
      removeConversation_(std::move(removeConversation)) {
  // Comes last, when the members are set, because events may arrive from here on.
  if (auto* client = session_->chatClient()) client->addRosterEventHandler(this);
}

VQContactManager::~VQContactManager() {
  // Withdraws both roles this object has with the client: the roster handler added by the
  // constructor, and the acknowledgement handler that request() passes along with each send.
  if (auto* client = session_->chatClient()) {
    client->removeRosterEventHandler(this);
    client->removeSyncTrackHandler(this);
  }
}

void VQContactManager::registerContactListener(VQContactListener* listener) {
  listeners_.registerContactListener(listener);
}

void VQContactManager::removeContactListener(VQContactListener* listener) {
  listeners_.removeContactListener(listener);
}

// --- helpers ---

VQContactManager::NameList VQContactManager::copy(const VQVector<std::string>& list) { return list.snapshot(); }

// The whole list changes under one lock, so a reader that takes the same lock sees the old names
// or the new ones, never a mixture.
void VQContactManager::replace(VQVector<std::string>& list, const NameList& names) {
  std::lock_guard lock(list.mutex);
  list.items = names;
}

// Removes each occurrence, since the event handlers append a name without looking whether the list
// already has it.
void VQContactManager::removeAll(VQVector<std::string>& list, const std::string& name) {
  std::lock_guard lock(list.mutex);
  std::erase(list.items, name);
}

// Sets the error only on failure. On success the caller's error stays as it was, so a method that
// later tests error.code has to reset it first.
bool VQContactManager::loggedIn(VQError& error) const {
  if (session_->loginState() == VQSocialSession::kLoggedIn) return true;
  error.setErrorCode(VQError::USER_NOT_LOGIN);
  return false;
}

// Login is tested before the connection, so a logged-out user gets USER_NOT_LOGIN even when the
// connection is down as well.
bool VQContactManager::connected(VQError& error) const {
  if (!loggedIn(error)) return false;
  if (session_->connectState() == VQSocialSession::kConnected) return true;
  error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
  return false;
}

// --- lists ---

VQContactManager::NameList VQContactManager::allContacts(VQError& error) {
  VQLog::getInstance().debugStream() << "allContacts()";
  return loggedIn(error) ? copy(contacts_) : NameList();
}

VQContactManager::NameList VQContactManager::blacklist(VQError& error) {
  VQLog::getInstance().debugStream() << "blacklist()";
  return loggedIn(error) ? copy(blacklist_) : NameList();
}

VQContactManager::NameList VQContactManager::getContactsFromDB(VQError& error) {
  VQLog::getInstance().debugStream() << "getContactsFromDB()";
  if (!loggedIn(error)) return {};
  // The store's list also becomes the one in memory, so a later allContacts() returns the same
  // names.
  replace(contacts_, database_->loadContacts());
  return copy(contacts_);
}

VQContactManager::NameList VQContactManager::getBlackListFromDB(VQError& error) {
  VQLog::getInstance().debugStream() << "getBlackListFromDB()";
  if (!loggedIn(error)) return {};
  replace(blacklist_, database_->loadBlackList());
  return copy(blacklist_);
}

VQContactManager::NameList VQContactManager::fetchNames(const std::string& path, const char* logTag,
                                                        bool roster, VQError& error,
                                                        std::string* version) {
  // Two reply shapes are read. With `roster` set, "data" is an object holding "roster" and
  // "version", and `version` must not be null: it brings in the caller's version and takes out the
  // server's. Otherwise "data" is itself the array of names and `version` is not touched. An empty
  // result can mean failure, no change or an empty list, so callers look at the error and the
  // version as well.
  VQRestRules rules;
  rules.fixed = {{404, VQError::USER_NOT_FOUND}};
  const VQRestResult reply =
      restGet(*configManager_, [&](const std::string& base) { return base + path; }, rules, logTag);
  // Overwrites the caller's error whatever the outcome, so an earlier error does not survive a
  // successful reply.
  error.setErrorCode(reply.code, reply.description);
  if (!reply.ok()) return {};
  VQLog::getInstance().debugStream() << logTag << " response: " << reply.body;
  rapidjson::Document document;
  const bool parsed = parseJson(document, reply.body);
  const auto fail = [&error] {
    error.setErrorCode(VQError::SERVER_UNKNOWN_ERROR);
    return NameList();
  };
  if (!parsed || !document.IsObject()) return fail();
  const rapidjson::Value& root = document;
  const auto data = root.FindMember("data");
  if (data == root.MemberEnd()) return fail();
  if (!roster) return data->value.IsArray() ? namesOf(data->value) : fail();
  if (!data->value.IsObject()) return fail();
  const auto list = data->value.FindMember("roster");
  const auto serverVersion = data->value.FindMember("version");
  if (list == data->value.MemberEnd() || serverVersion == data->value.MemberEnd() ||
      !serverVersion->value.IsString()) {
    return fail();
  }
  const std::string fetched(serverVersion->value.GetString(), serverVersion->value.GetStringLength());
  // The comparison has to come before the assignment below, because the same string holds the
  // caller's version until then.
  const bool unchanged = fetched == *version;
  *version = fetched;
  if (unchanged) return {};
  // On a failure here *version already holds the server's value. The caller must therefore test
  // the error before it stores the version, or the next fetch would claim a list that was never
  // read.
  return list->value.IsArray() ? namesOf(list->value) : fail();
}

VQContactManager::NameList VQContactManager::getContactsFromServer(VQError& error) {
  VQLog::getInstance().debugStream() << "getContactsFromServer()";
  error.setErrorCode(VQError::NO_ERROR);
  if (!connected(error)) return {};
  const int64_t start = VQTimeTrace::monotonicMicros();
  // Two copies are kept: `stored` goes into the query and stays as it is, while fetchNames()
  // overwrites `version`. Their difference tells whether the roster changed.
  const std::string stored = database_->loadRosterVersion();
  std::string version = stored;
  const std::string path = "/users/" + urlEncode(configManager_->loginUserName()) +
                           "/rosters/?version=" + urlEncode(stored);
  NameList names = fetchNames(path, "getContactsFromServer", true, error, &version);
  VQTimeTrace::logContactsLoaded(start, VQTimeTrace::monotonicMicros(),
                                 static_cast<int64_t>(names.size()));
  // Store and memory are still untouched here, so a failed fetch leaves the known contacts in
  // place.
  if (error.code != VQError::NO_ERROR) return {};
  const bool unchanged = version == stored;
  if (!unchanged) database_->saveRosterVersion(version);
  // Separates "no change" from "no contacts". Stored "5" and answered "5": the names are read from
  // the store. Stored "5" and answered "6" with an empty array: the code goes on and empties both
  // the store and the list in memory.
  if (names.empty() && unchanged) return getContactsFromDB(error);
  database_->clearContacts();
  if (!names.empty()) database_->insertContacts(VQVector<std::string>(names));
  replace(contacts_, names);
  return names;
}

VQContactManager::NameList VQContactManager::getBlackListFromServer(VQError& error) {
  VQLog::getInstance().debugStream() << "getBlackListFromServer()";
  error.setErrorCode(VQError::NO_ERROR);
  if (!connected(error)) return {};
  const std::string path = "/users/" + urlEncode(configManager_->loginUserName()) + "/blocks/users";
  NameList names = fetchNames(path, "getBlackListFromServer", false, error, nullptr);
  if (error.code != VQError::NO_ERROR) return {};
  // The black list has no version, so each successful fetch replaces it in full, and an empty
  // answer empties it. The error test above keeps a failed fetch from doing the same.
  database_->clearBlackList();
  if (!names.empty()) database_->saveBlackList(VQVector<std::string>(names));
  replace(blacklist_, names);
  return names;
}

// --- roster requests ---

void VQContactManager::request(RosterOperation operation, const NameList& userNames,
                               const std::string& reason, bool biDirection, VQError& error) {
  if (!connected(error)) return;
  protocol::ChatClient* client = session_->chatClient();
  // The session may report a connection and still have no client, so the pointer is tested on its
  // own.
  if (client == nullptr) {
    error.setErrorCode(VQError::SERVER_NOT_REACHABLE);
    return;
  }
  // The mask takes off the sign bit, so after 0x7fffffff the counter's wrap to the lowest negative
  // int gives track 0 again.
  const int track = nextTrack_.fetch_add(1) & kTrackMask;
  // The track makes the name differ between requests of the same operation: operation 4 with track
  // 7 waits as "4_7", the next one as "4_8".
  const std::string waitName = std::to_string(operation) + "_" + std::to_string(track);
  std::vector<protocol::JID> targets;
  for (const auto& name : userNames) targets.emplace_back(name, configManager_->appKey(), "", "");
  {
    // The entry and the wait both have to exist before sendRoster(), since the answer may arrive
    // on another thread before that call returns. `awaiting` is a set, so a name given twice is
    // waited for once.
    std::lock_guard lock(pending_.mutex);
    pending_.items[track] = Pending{operation, waitName, {userNames.begin(), userNames.end()}};
  }
  tracker_->registerWait(waitName);
  client->sendRoster(targets, operation, reason, this, track, biDirection, true);
  int result = VQError::NO_ERROR;
  const int status =
      tracker_->wait(waitName, result, static_cast<long>(VQTunables::current().rosterWaitMs));
  {
    // The entry goes whatever ended the wait. An acknowledgement or event that comes later finds
    // no entry and wakes nobody.
    std::lock_guard lock(pending_.mutex);
    pending_.items.erase(track);
  }
  if (status == VQSemaphoreTracker::kTimedOut) {
    error.setErrorCode(VQError::SERVER_TIMEOUT);
  } else if (result != VQError::NO_ERROR) {
    error.setErrorCode(result);
  }
}

void VQContactManager::inviteContact(const std::string& userName, const std::string& reason,
                                     VQError& error) {
  VQLog::getInstance().debugStream() << "inviteContact(): " << userName;
  if (userName.empty()) return;
  if (!connected(error)) return;
  // Inviting oneself is refused locally. The connection test stands before it, so a caller who is
  // offline hears about that first.
  if (userName == configManager_->loginUserName()) {
    error.setErrorCode(VQError::INVALID_USER_NAME);
    return;
  }
  request(Roster::ADD, {userName}, reason, false, error);
}

void VQContactManager::deleteContact(const std::string& userName, VQError& error) {
  VQLog::getInstance().debugStream() << "deleteContact(): " << userName;
  // An empty name sends nothing and leaves the error as it was, so the caller sees no failure.
  // Accepting and declining do the same.
  if (!userName.empty()) request(Roster::REMOVE, {userName}, "", false, error);
}

void VQContactManager::acceptInvitation(const std::string& userName, VQError& error) {
  VQLog::getInstance().debugStream() << "acceptInvitation(): " << userName;
  if (!userName.empty()) request(Roster::ACCEPT, {userName}, "", false, error);
}

void VQContactManager::declineInvitation(const std::string& userName, VQError& error) {
  VQLog::getInstance().debugStream() << "declineInvitation(): " << userName;
  if (!userName.empty()) request(Roster::DECLINE, {userName}, "", false, error);
}

void VQContactManager::addToBlackList(const std::string& userName, bool bothDirections, VQError& error) {
  VQLog::getInstance().debugStream() << "addToBlackList(): " << userName;
  request(Roster::BAN, {userName}, "", bothDirections, error);
}

void VQContactManager::removeFromBlackList(const std::string& userName, VQError& error) {
  VQLog::getInstance().debugStream() << "removeFromBlackList(): " << userName;
  request(Roster::ALLOW, {userName}, "", false, error);
}

void VQContactManager::saveBlackList(const NameList& userNames, VQError& error) {
  VQLog::getInstance().debugStream() << "saveBlackList()";
  // Adds the names to the black list; those already on it stay. One request carries them all and
  // ends with the last event: for {"a", "b"} the event for a leaves b awaited, and the event for b
  // wakes the caller. An empty list has no event to wait for and ends with the acknowledgement.
  request(Roster::BAN, userNames, "", false, error);
}

// --- answers and events ---

void VQContactManager::handleOperationAck(const protocol::SyncDL& ack, int value) {
  const protocol::Status* status = ack.status();
  const bool refused = status != nullptr && status->errorCode() != 0;
  // Held through notify(), because request() erases the entry under the same lock and `pending`
  // refers into the map. An unknown track belongs to a request that has already ended.
  std::lock_guard lock(pending_.mutex);
  const auto it = pending_.items.find(value);
  if (it == pending_.items.end()) return;
  const Pending& pending = it->second;
  if (refused) {
    // The server said no: the request ends now, with the refusal.
    tracker_->notify(pending.waitName, status->errorCode() == pb::Status::PERMISSION_DENIED
                                           ? static_cast<int>(VQError::USER_PERMISSION_DENIED)
                                           : static_cast<int>(VQError::SERVER_UNKNOWN_ERROR));
  } else if (answeredByAck(pending.operation) || pending.awaiting.empty()) {
    // A successful acknowledgement of, say, a deletion does not get here while its user is still
    // awaited; answerEvent() ends that request once the lists are updated.
    tracker_->notify(pending.waitName, VQError::NO_ERROR);
  }
}

void VQContactManager::answerEvent(int operation, const std::string& name) {
  std::lock_guard lock(pending_.mutex);
  // One event can serve several requests: two threads deleting the same user are both answered by
  // a single REMOVE. An entry of another operation, or one not awaiting this name, is left alone.
  for (auto& [track, pending] : pending_.items) {
    if (pending.operation != operation || pending.awaiting.erase(name) == 0) continue;
    if (pending.awaiting.empty()) tracker_->notify(pending.waitName, VQError::NO_ERROR);
  }
}

void VQContactManager::handleRosterEvent(RosterOperation operation, const protocol::JID& from,
                                         std::string reason, std::string rosterVersion) {
  // The task runs after this call has returned, so it owns its strings and keeps no reference to
  // `from`.
  session_->callbackThread()->addTask([this, operation, name = from.name(), reason = std::move(reason),
                                       version = std::move(rosterVersion)] {
    doHandleRosterEvent(operation, name, reason, version);
  });
}

void VQContactManager::doHandleRosterEvent(int operation, const std::string& name,
                                           const std::string& reason, const std::string& version) {
  VQLog::getInstance().infoStream() << "doHandleRosterEvent: " << operation << " from user: " << name
                                    << " ver: " << version;
  switch (operation) {
    case Roster::ADD: {
      const auto options = configManager_->getChatConfigs();
      // Without options the invitation goes to the listeners, as it does when automatic acceptance
      // is off.
      if (options && options->isAutoAcceptFriendInvitation) {
        autoAcceptInvitation(name);
      } else {
        listeners_.onContactInvited(name, reason);
      }
      break;
    }
    case Roster::REMOVE:
      if (removeConversation_) removeConversation_(name, true);
      database_->deleteContact(name);
      removeAll(contacts_, name);
      // Answered after the store and the list have changed, so the caller of deleteContact() does
      // not find the name in allContacts() when it wakes.
      answerEvent(operation, name);
      listeners_.onContactDeleted(name);
      break;
    case Roster::ACCEPT:
    case Roster::REMOTE_ACCEPT:
      database_->insertContact(name);
      {
        std::lock_guard lock(contacts_.mutex);
        contacts_.items.push_back(name);
      }
      // Saved after the contact is in the store. The next server fetch sends this version, and if
      // the server answers with the same one, the names are read from that store.
      database_->saveRosterVersion(version);
      // ACCEPT answers this user's own acceptance, so a request may be waiting for it.
      // REMOTE_ACCEPT means the other side agreed, which no request waits for, so the listeners
      // are told instead. Both report the new contact.
      if (operation == Roster::ACCEPT) {
        answerEvent(operation, name);
      } else {
        listeners_.onContactAgreed(name);
      }
      listeners_.onContactAdded(name);
      break;
    case Roster::BAN:
      database_->insertBlackListUser(name);
      {
        std::lock_guard lock(blacklist_.mutex);
        blacklist_.items.push_back(name);
      }
      // As with a deletion, the answer follows the update. Blocking and unblocking make no
      // listener call.
      answerEvent(operation, name);
      break;
    case Roster::ALLOW:
      database_->deleteBlackListUser(name);
      removeAll(blacklist_, name);
      answerEvent(operation, name);
      break;
    case Roster::REMOTE_DECLINE:
      listeners_.onContactRefused(name);
      break;
    default:
      break;
  }
}

// Runs on the callback thread, which also has to handle the ACCEPT event. Going through
// acceptInvitation() would block that thread until the timeout, as the event it waits for could
// not be handled meanwhile.
void VQContactManager::autoAcceptInvitation(const std::string& name) {
  VQLog::getInstance().debugStream() << "autoAcceptInvitation(): " << name;
  protocol::ChatClient* client = session_->chatClient();
  if (name.empty() || client == nullptr) return;
  // Nobody waits for this answer: the server's ACCEPT event adds the contact.
  client->sendRoster({protocol::JID(name, configManager_->appKey(), "", "")}, Roster::ACCEPT, "",
                     nullptr, 0, false, true);
}

// Empties memory only. The store keeps its lists, so getContactsFromDB() can fill them again after
// a login.
void VQContactManager::onDestroy() {
  replace(contacts_, {});
  replace(blacklist_, {});
  // A request still waiting ends with "not logged in", never with success.
  tracker_->cancelAll(VQError::USER_NOT_LOGIN);
}

}  // namespace velquo
