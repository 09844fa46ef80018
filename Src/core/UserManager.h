#pragma once
// UserManager: the process-wide login session. It holds the one current user
// (loginUser) that every screen reads, restores it from the account table
// `user` at start, logs in by mobile number or through a social platform,
// follows every login with the messaging engine's login (MessagingSession),
// writes fields of the current user back to the table, and logs out in its
// fixed order. Every login and logout is announced with
// kLoginStateChangeNotification (object: true or false). Each time the app
// goes to the background it begins a background task and makes the
// once-a-day sensitive-word download. It also carries the server-backed
// operations on other users: follow, room talk ban and profile save.
//
// A server dictionary written into the current user changes only profile
// fields: the account id, the logged-in flag, the broadcasting flag and the
// stored engine password are never taken from it. A login reply without a
// user, or whose user has no id, is a failed login.
//
// Completions run on the main thread. A guard that stops an operation before
// it sends (nobody logged in, acting on oneself, a request for the same
// target still running) calls no completion.
//
// Thread safety: main thread only, except currentUidForRequests().

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Src/core/data/FMDBManager.h"
#include "Src/core/data/OtherUserObj.h"
#include "Src/core/data/UserObj.h"
#include "Src/ui/ScreenRequests.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Lifeline.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"

class AppDelegate;

class UserManager : public std::enable_shared_from_this<UserManager> {
 public:
  static constexpr const char* kLoginStateChangeNotification = "userLoginStateChange";
  // A new balance of the logged-in user, its text the object.
  static constexpr const char* kMoneyChangeNotification = "KNotification_MyMoneyChange";
  // Profile fields of the logged-in user the server saved (name, signature,
  // head picture); object: the saved user dictionary.
  static constexpr const char* kProfileChangeNotification = "KNotification_ProfileChange";
  // A follow of the logged-in user changed, or she followed or unfollowed
  // someone (her count of follows changed); object: the person followed as
  // the server's user dictionary (OtherUserObj::dictionary), its "is_focus"
  // the follow. Every screen showing a follow or a count of follows hears it.
  static constexpr const char* kFollowChangeNotification = "KNotification_FollowChange";
  static constexpr const char* kTableName = "user";
  static constexpr const char* kPrimaryKey = "id";
  // Columns of the account table that log-out empties: what signs requests,
  // the messaging password and the phone number.
  static constexpr const char* kSecretColumns[] = {"accesskey", "zq_password", "mobile"};
  // Day flag of the sensitive-word download, and the once-ever mark of the
  // advertising-identifier report.
  static constexpr const char* kBadWordsDayKey = "todayFirstActiveInPHP";
  static constexpr const char* kLocalIDFAKey = "LocalIDFAKey";
  static constexpr std::int32_t kBadWordsEveryFewDays = 1;
  static constexpr const char* kQueueLabelSuffix = ".fmdb.user";
  static constexpr const char* kSelfTargetMessage = "这个是你自己哦";
  static constexpr std::int32_t kToastLocation = 2;
  // Delay of the pop to the root screen after a logout ended a broadcast.
  static constexpr double kPopDelayAfterBroadcast = 1.0;

  using BoolBlock = std::function<void(bool success)>;
  using ReplyBlock = std::function<void(const foundation::Value& reply, bool success)>;

  // The session, created on first use (SharedInstance).
  static std::shared_ptr<UserManager> sharedInstance();
  // The uid that server requests carry as "Luid": the shared session's
  // current uid, empty when nobody is logged in. Any thread.
  static std::string currentUidForRequests();

  // Start-up: the account table, the restored account, the background
  // observation, and at the app's end the account's queued writes waited
  // for.
  UserManager();
  ~UserManager();
  UserManager(const UserManager&) = delete;
  UserManager& operator=(const UserManager&) = delete;

  std::shared_ptr<UserObj> loginUser() const { return loginUser_; }
  bool isLegalLogin() const;
  // True when logged in; otherwise opens the login screen and answers false.
  bool handleWhenIsNotLoginIn();

  // Login and registration are one server action; `isLogin` is not used.
  // The requests below are `owner`'s (the screen that asks; see RequestOwner).
  void phoneRegistOrLoginWithIsLogin(bool isLogin, const foundation::Value& dic, BoolBlock block,
                                     const RequestOwner& owner);
  // Index 1 QQ, 2 Weibo, 3 WeChat.
  void loginWithThirdPlatIndex(int index, BoolBlock block, const RequestOwner& owner);
  // Makes the accepted login reply's "user" the current user.
  void handleWhenLoginOrRegisterSuccessWithUserDic(const foundation::Value& reply, bool isLgoin, BoolBlock block);
  // Logs the engine in when legal login holds and the engine is not logged
  // in; otherwise nothing happens and the block is not called.
  void loginToZQIsNeedRetryWhenFailed(bool isNeedRetryWhenFailed, BoolBlock block);

  // Fills the current user from a server user dictionary; an already
  // identified user keeps its uid and engine password.
  void convertDicToLoginUserObj(const foundation::Value& dic);
  // isLogin and noDisturb from an account-table row.
  void converLocalDicToUser(const foundation::Value& dic);
  // While legal login holds: with the flag, the current user's properties
  // named by the dictionary's keys; always, the table's columns named by
  // them. Protected keys (id, uid, isLogin, isMyselfInLiving, zq_password,
  // and money, which goes through balanceChanged) are left out.
  void saveUserNormalPropertyToLocalWithDic(const foundation::Value& dic, bool isNeedUpdateToLoginUserProperty);
  // While legal login holds: archives the object on fmdbQueue into the
  // current user's row, when `key` is a column.
  template <class T>
  void saveUserBlobPropertyToLocalWithKey(const std::string& key, const T& obj) {
    saveArchiveToColumn(key, foundation::KeyedArchiver::archivedDataWithRootObject(obj));
  }

  // Leaves a running broadcast or the room being watched, closes the user
  // card, stores the account as logged out with its secrets (kSecretColumns)
  // cleared (with nobody logged in the account table is left untouched),
  // removes the account's values from the defaults (AccountDefaults), drops
  // the current user and the web pages' cookies, posts the logged-out state,
  // logs the engine out and returns to the home tab.
  void logout();
  void createTable();
  // The once-a-day sensitive-word download.
  void handleThePHPStatisticsWhenTodayFirstLaunch();
  void endBackgroundTask();
  static bool theUser(const UserObj& user, const UserObj& other);
  bool isMySelfWithUid(const std::string& uid) const;
  // The once-per-installation advertising-identifier report.
  void sendIDFA();

  // Follows or unfollows `obj` (by the follow held here, else its
  // is_focus); the button is disabled while the request runs. On
  // acceptance the follow becomes what was asked (never a flip of what it
  // is by then): `obj`'s is_focus and the button's selected state, the
  // counts stepped, the follow held here and posted. The answer is the
  // world's word, so it is taken also once `owner`'s screen has gone.
  void doFocusWithObj(const std::shared_ptr<OtherUserObj>& obj, const std::shared_ptr<uikit::UIButton>& btn,
                      BoolBlock block, const RequestOwner& owner);
  // Bans or lifts the ban on `obj` talking in the current user's room; on
  // acceptance `obj`'s is_black and the button's selected state become what
  // was asked, also once `owner`'s screen has gone.
  void blackSomeoneWithObj(const std::shared_ptr<OtherUserObj>& obj, const std::shared_ptr<uikit::UIButton>& btn,
                           BoolBlock block, const RequestOwner& owner);
  // Saves profile fields; the block gets the reply and the outcome once for
  // every request that starts, a transport failure included (null reply).
  // The saved fields are kept and posted as kProfileChangeNotification,
  // whenever the answer lands and whichever screen is shown then.
  void savePersonInfoWithDict(const foundation::Value& dict, ReplyBlock block, const RequestOwner& owner);

  // The order of the answers that say whether she follows someone: the
  // moment a request for one is asked (its age), or an accepted follow or
  // unfollow landed. A later moment is a larger age.
  using FollowAge = std::uint64_t;
  // The age of an answer whose request starts now; call as it is sent.
  FollowAge followAsked();

  // The logged-in user's follows, held here alone: an answer that says
  // whether she follows `person` (a room's entry, a card) is told here with
  // the age its request was asked at. It is kept unless the follow held was
  // told by a newer answer: one asked later, or a follow or unfollow
  // accepted after it was asked (the world may have answered it before or
  // after that change). An answer asked for an account no longer logged in
  // changes nothing. A change is posted as kFollowChangeNotification.
  void followChanged(const OtherUserObj& person, bool followed, FollowAge asked);
  // Whether she follows `uid`, as last told; none when never told (or
  // nobody is logged in).
  std::optional<bool> follows(const std::string& uid) const;

  // The balance shown everywhere is the logged-in user's "money", held here
  // alone. Every answer that carries the balance of account `uid` (its
  // "money": a credit, a gift, an exchange, a refresh, a list, the home
  // page) is told here. A balance newer in the server's order than the one
  // held (BalanceVersion) is kept and stored, and posted, when it differs,
  // as kMoneyChangeNotification so every screen showing it follows,
  // whenever it lands; an older one, or one for an account no longer logged
  // in, changes nothing.
  void balanceChanged(const std::string& uid, const foundation::Value& answer);
  // The balance held for the logged-in user; empty with nobody logged in.
  std::string balance() const;
  // Asks the server for the logged-in user's balance ("User"/"getMoney")
  // and keeps it (balanceChanged); the request is `owner`'s.
  void refreshBalance(const RequestOwner& owner);

  const std::shared_ptr<foundation::DispatchQueue>& fmdbQueue() const { return fmdbQueue_; }

 private:
  // Which in-flight set a user operation uses.
  enum class Relation { Focus, Black };

  void setLoginUser(std::shared_ptr<UserObj> user);
  void refreshRequestUid();
  void writeColumns(const foundation::Value& dic);
  void saveArchiveToColumn(const std::string& key, const foundation::Data& archive);
  void restoreLoggedInAccount();
  void handleDidEnterBackground();
  void postLoginState(bool loggedIn);
  // The guard of follow and ban; false when the operation stops.
  bool mayActOn(const OtherUserObj& other, Relation relation);
  std::set<std::string>& inFlight(Relation relation);
  void closeShownPersonCard(const std::shared_ptr<AppDelegate>& delegate);
  void forgetAccountSecrets();

  std::shared_ptr<FMDBManager> db_;
  std::shared_ptr<foundation::DispatchQueue> fmdbQueue_;
  std::shared_ptr<UserObj> loginUser_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> backgroundObserver_;
  std::shared_ptr<foundation::NotificationCenter::ObserverToken> terminateObserver_;
  std::set<std::string> focusInFlight_;
  std::set<std::string> blackInFlight_;
  // The server's number of the balance held (BalanceVersion); none until an
  // answer of the logged-in account numbers it.
  std::optional<long long> balanceVersion_;
  // A follow of the logged-in user as last told, and the age of the answer
  // that told it.
  struct HeldFollow {
    bool followed = false;
    FollowAge age = 0;
  };
  // Keeps a follow told at `age` unless the held one is newer; true when
  // the follow held changed.
  bool keepFollow(const std::string& uid, bool followed, FollowAge age);
  void postFollow(const OtherUserObj& person, bool followed);
  // An accepted follow or unfollow of `obj` by the account `follower`.
  void followAccepted(OtherUserObj& obj, bool followed, const std::string& follower);

  // Follows of the logged-in user by traveller.
  std::map<std::string, HeldFollow> follows_;
  FollowAge followClock_ = 0;
  // The age at which the logged-in account logged in: older answers are
  // another account's.
  FollowAge accountAge_ = 0;

  mutable std::mutex requestUidLock_;
  std::string requestUid_;
  foundation::Lifeline lifeline_;  // the completions of its requests and log-ins
};
