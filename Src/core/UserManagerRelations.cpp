// The session's server-backed operations on users: follow, room talk ban and
// profile save.
#include <algorithm>

#include "Src/core/AppDelegate.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/PushManager.h"
#include "Src/core/UserManager.h"
#include "Src/ui/PopManager.h"
#include "platform/uikit/UIApplication.h"

using foundation::Value;

namespace {

// Counts change by one and never show below zero.
void step(std::int32_t& count, bool up) { count = up ? count + 1 : std::max(0, count - 1); }

}  // namespace

// Returns the session's own set by reference, so an insert or erase by the caller changes it.
// Follow and ban have separate sets, so a running follow of a person does not hold up a ban of the
// same person.
std::set<std::string>& UserManager::inFlight(Relation relation) {
  return relation == Relation::Focus ? focusInFlight_ : blackInFlight_;
}

// The login check comes first because the lines after it read loginUser_. A true answer has
// already entered the target's uid in the in-flight set, so the caller must send its request and
// erase the uid when it completes; a uid left behind would block that operation on that person.
bool UserManager::mayActOn(const OtherUserObj& other, Relation relation) {
  if (!handleWhenIsNotLoginIn()) return false;
  if (other.uid == loginUser_->uid) {
    PopManager::sharedInstance().showMessage(kSelfTargetMessage, kToastLocation, AppDelegate::currentRootNavView());
    return false;
  }
  // One request per target at a time, with or without a button.
  return inFlight(relation).insert(other.uid).second;
}

void UserManager::doFocusWithObj(const std::shared_ptr<OtherUserObj>& obj, const std::shared_ptr<uikit::UIButton>& btn,
                                 BoolBlock block, const RequestOwner& owner) {
  if (!obj || !mayActOn(*obj, Relation::Focus)) return;
  if (btn) btn->setEnabled(false);
  // The follow held by the session wins over the object, which may be stale: with true held and
  // is_focus false, follow becomes false and type "2" (unfollow) is sent. The value is fixed here
  // and captured, so the completion applies what was asked.
  const bool follow = !follows(obj->uid).value_or(obj->is_focus);

  Value params = Value::makeDictionary();
  params.setObject(loginUser_->accesskey, "accesskey");
  params.setObject(obj->uid, "uid");
  params.setObject(follow ? "1" : "2", "type");
  AuthorizeURL::sharedInstance().startWithM(
      "User", "doFocus", params, true, true, true, true,
      lifeline_.bind(this,
                     [this, obj, btn, block, follow, follower = loginUser_->uid](
                         const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
                       // Released on success and failure alike, so the person can be acted on
                       // again. The block runs last and sees the updated object and button.
                       focusInFlight_.erase(obj->uid);
                       if (btn) btn->setEnabled(true);
                       if (success) {
                         if (btn) btn->setSelected(follow);
                         followAccepted(*obj, follow, follower);
                         PushManager::sharedInstance()->handleThePushTag(reply["list"]);
                       }
                       if (block) block(success);
                     }),
      RequestOwner::outlivingScreen(owner.screen()));
}

void UserManager::followAccepted(OtherUserObj& obj, bool followed, const std::string& follower) {
  obj.is_focus = followed;
  // Stepped before the account check, since the person gained or lost a follower whoever is logged
  // in by now.
  step(obj.fans_num, followed);
  // The account may have changed while the request ran: the count is
  // stepped and stored, and the follow kept, only for the account that
  // followed.
  if (!isLegalLogin() || loginUser_->uid != follower) return;
  step(loginUser_->focus_num, followed);
  // The property already holds the new count, so just the table column is written.
  Value count = Value::makeDictionary();
  count.setObject(loginUser_->focus_num, "focus_num");
  writeColumns(count);
  // Landed now: newer than every answer asked before it.
  keepFollow(obj.uid, followed, followAsked());
  // Posted even when the follow held was already so (a card read it after
  // the world took the change): the count of follows has changed.
  postFollow(obj, followed);
}

// Incremented before it is returned, so two calls never share an age and a later call gets the
// larger one.
UserManager::FollowAge UserManager::followAsked() { return ++followClock_; }

void UserManager::followChanged(const OtherUserObj& person, bool followed, FollowAge asked) {
  if (keepFollow(person.uid, followed, asked)) postFollow(person, followed);
}

bool UserManager::keepFollow(const std::string& uid, bool followed, FollowAge age) {
  // An age below accountAge_ belongs to a request asked before the present account logged in.
  if (!isLegalLogin() || uid.empty() || age < accountAge_) return false;
  const auto [held, added] = follows_.try_emplace(uid, HeldFollow{followed, age});
  // The first answer about a person counts as a change even when it says not followed, so
  // followChanged posts it.
  if (added) return true;
  // Example: a card is asked at age 5 and a follow is accepted at age 6. When the card's answer
  // lands saying not followed, 6 > 5 refuses it. Equal ages pass, so the one told last stands.
  if (held->second.age > age) return false;
  const bool changed = held->second.followed != followed;
  // The age moves up even when the follow stays the same. After the same follow is told at 8, an
  // answer asked at 7 is refused.
  held->second = {followed, age};
  return changed;
}

void UserManager::postFollow(const OtherUserObj& person, bool followed) {
  Value object = person.dictionary();
  // Overrides what the person's own dictionary says, as that object may still carry an older
  // follow.
  object.setObject(followed ? 1 : 0, "is_focus");
  foundation::NotificationCenter::defaultCenter().postNotificationName(kFollowChangeNotification, object);
}

std::optional<bool> UserManager::follows(const std::string& uid) const {
  const auto held = follows_.find(uid);
  if (!isLegalLogin() || held == follows_.end()) return std::nullopt;
  return held->second.followed;
}

void UserManager::blackSomeoneWithObj(const std::shared_ptr<OtherUserObj>& obj,
                                      const std::shared_ptr<uikit::UIButton>& btn, BoolBlock block,
                                      const RequestOwner& owner) {
  if (!obj || !mayActOn(*obj, Relation::Black)) return;
  if (btn) btn->setEnabled(false);
  const bool ban = !obj->is_black;

  Value params = Value::makeDictionary();
  params.setObject(obj->uid, "uid");
  params.setObject(loginUser_->uid, "live_uid");
  // Zero bans and one lifts the ban, the reverse of what the flag's own value would suggest.
  params.setObject(ban ? 0 : 1, "type");
  AuthorizeURL::sharedInstance().startWithM(
      "Forbidden", "forbiddenRoomTalk", params, true, true, true, true,
      lifeline_.bind(this,
                     [this, obj, btn, block, ban](const AFNetGetData::Task&, const Value&, bool success,
                                                  const AFNetGetData::ErrorPtr&) {
                       blackInFlight_.erase(obj->uid);
                       if (btn) btn->setEnabled(true);
                       if (success) {
                         if (btn) btn->setSelected(ban);
                         obj->is_black = ban;
                       }
                       if (block) block(success);
                     }),
      RequestOwner::outlivingScreen(owner.screen()));
}

void UserManager::savePersonInfoWithDict(const Value& dict, ReplyBlock block, const RequestOwner& owner) {
  Value params = dict.isDictionary() ? dict : Value::makeDictionary();
  if (loginUser_ && !loginUser_->accesskey.empty()) params.setObject(loginUser_->accesskey, "accesskey");
  // Bound to the lifeline on its own, apart from the block, because it touches the session's
  // members while the block does not need them.
  const auto save =
      lifeline_.bind(this, [this](const Value& user) {
        if (!isLegalLogin() || !user.isDictionary()) return;
        saveUserNormalPropertyToLocalWithDic(user, true);
        // Told separately because the property save above leaves money out; balanceChanged checks
        // its order first.
        balanceChanged(loginUser_->uid, user);
        foundation::NotificationCenter::defaultCenter().postNotificationName(kProfileChangeNotification, user);
      });
  // The completion also runs after a transport failure (with a null reply),
  // so the editing screen never waits for an answer that will not come.
  AuthorizeURL::sharedInstance().startWithM(
      "User", "editUserInfo", params, true, true, true, true,
      [save, block](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
        if (success) save(reply["user"]);
        if (block) block(reply, success);
      },
      owner);
}
