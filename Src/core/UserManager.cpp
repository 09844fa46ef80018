/*
 * Keeps the logged-in account in step in three places: the user object in memory, its row in the
 * account table, and a locked copy of the uid that other threads may read. Phone and platform
 * log-ins end in one success handler, which installs the user, stores the row, starts the
 * messaging log-in and announces the change. A new start picks the account up again from the row
 * marked isLogin. Later profile and balance answers pass through checks that protect the identity
 * and the order of balances. Logging out leaves the live rooms first, then wipes the account, then
 * announces it.
 */
#include "Src/core/UserManager.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Src/core/AppDelegate.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/BadWordsReceiver.h"
#include "Src/core/DestinationScreens.h"
#include "Src/core/MessagingSession.h"
#include "platform/services/webview/HTTPCookieStorage.h"
#include "Src/core/SharedInstance.h"
#include "Src/core/SocialLogin.h"
#include "Src/core/data/AccountDefaults.h"
#include "Src/core/data/BalanceVersion.h"
#include "Src/core/data/UserDataBasic.h"
#include "Src/core/data/ValueReading.h"
#include "Src/core/goToVC.h"
#include "Src/ui/Common.h"
#include "Src/ui/PopManager.h"
#include "Src/ui/SysFun.h"
#include "Src/ui/TimeFun.h"
#include "platform/foundation/Bundle.h"
#include "platform/uikit/UIApplication.h"

using foundation::Value;

namespace {

// Keys a dictionary from outside never writes into the current user or its
// row: the identity, the session's own flags, the engine password, and the
// balance, which only balanceChanged keeps (in the server's order).
constexpr std::array<std::string_view, 6> kProtectedKeys{"id",          "uid",  "isLogin", "isMyselfInLiving",
                                                         "zq_password", "money"};

// Copies the allowed entries into a new dictionary and leaves the input as it was. With money "9"
// and signature "hi" coming in, only the signature comes out.
Value withoutProtectedKeys(const Value& dic) {
  Value safe = Value::makeDictionary();
  for (const auto& [key, value] : dic.dictionaryValue()) {
    if (std::find(kProtectedKeys.begin(), kProtectedKeys.end(), key) == kProtectedKeys.end()) {
      safe.setObject(value, key);
    }
  }
  return safe;
}

// The 27 columns of the account table.
Value accountColumns() {
  Value columns = Value::makeDictionary();
  columns.setObject("INTEGER PRIMARY KEY", UserManager::kPrimaryKey);
  // The balance is a text column, in line with balanceChanged, which compares and stores it as a
  // string and never calculates with it.
  for (const char* text : {"username", "accesskey", "mobile", "head_pic", "head_pic_big", "zq_username", "zq_password",
                           "signature", "superscript", "country", "province", "city", "received_prasie_num",
                           "live_all_dur", "money", "income"}) {
    columns.setObject("TEXT", text);
  }
  for (const char* integer : {"fans_num", "focus_num", "is_new", "can_talk", "sex", "has_live_country_num", "auth",
                              "is_bind_weixin", "noDisturb", "isLogin"}) {
    columns.setObject("INTEGER", integer);
  }
  return columns;
}

Value dictionaryWith(const char* key, Value value) {
  Value dict = Value::makeDictionary();
  dict.setObject(std::move(value), key);
  return dict;
}

std::shared_ptr<MessagingSession> messagingSession() { return SharedInstance<MessagingSession>::get(); }

// Runs a caller's result block if there is one; the log-in methods accept a null block because
// they answer through this.
void call(const UserManager::BoolBlock& block, bool success) {
  if (block) block(success);
}

}  // namespace

std::shared_ptr<UserManager> UserManager::sharedInstance() { return SharedInstance<UserManager>::get(); }

// Looks the session up with existing(), so that asking for the uid never creates a UserManager on
// the asking thread. It reads the locked copy instead of loginUser_, which has no lock, and
// answers an empty string when nobody is logged in.
std::string UserManager::currentUidForRequests() {
  const std::shared_ptr<UserManager> session = SharedInstance<UserManager>::existing();
  if (!session) return std::string();
  std::lock_guard lock(session->requestUidLock_);
  return session->requestUid_;
}

UserManager::UserManager()
    : db_(FMDBManager::sharedInstance()),
      fmdbQueue_(foundation::DispatchQueue::createSerial(foundation::Bundle::bundleIdentifier() + kQueueLabelSuffix)) {
  // The table must exist before it is searched for a logged-in row. SharedInstance::get() holds
  // its slot's lock while it runs this constructor, so nothing called from here may ask for the
  // shared UserManager.
  createTable();
  restoreLoggedInAccount();
  // The observer must not keep the session alive; it is removed with it.
  backgroundObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      uikit::UIApplicationDidEnterBackgroundNotification, nullptr, nullptr,
      [this](const foundation::Notification&) { handleDidEnterBackground(); });
  // The app ends: the account's writes still queued reach the table first.
  terminateObserver_ = foundation::NotificationCenter::defaultCenter().addObserverForName(
      uikit::UIApplicationWillTerminateNotification, nullptr, nullptr,
      [this](const foundation::Notification&) { fmdbQueue_->sync([] {}); });
}

// Both observer blocks hold a plain `this`, so they have to be removed before the object is gone.
UserManager::~UserManager() {
  foundation::NotificationCenter::defaultCenter().removeObserver(backgroundObserver_);
  foundation::NotificationCenter::defaultCenter().removeObserver(terminateObserver_);
}

void UserManager::createTable() { db_->createTableWithTableName(kTableName, accountColumns()); }

// Looks for a row that a log-in marked with isLogin 1 and takes the first one. The empty user is
// installed beforehand because both conversions return at once without a user.
void UserManager::restoreLoggedInAccount() {
  const Value rows = db_->selectWithSQLString("select * from user where isLogin = 1");
  if (rows.count() == 0) return;
  setLoginUser(std::make_shared<UserObj>());
  convertDicToLoginUserObj(rows[0]);
  converLocalDicToUser(rows[0]);
}

// The one place where the current user is exchanged; null means nobody. The balance version and
// the follows belong to the previous account and are dropped with it: a version kept from there
// would be compared with the new account's answers.
void UserManager::setLoginUser(std::shared_ptr<UserObj> user) {
  loginUser_ = std::move(user);
  balanceVersion_.reset();
  follows_.clear();
  accountAge_ = followAsked();
  refreshRequestUid();
}

// Has to run after each change to the user's uid or isLogin, otherwise other threads go on reading
// the old uid. A user object that is not marked as logged in counts as nobody and gives an empty
// string.
void UserManager::refreshRequestUid() {
  std::lock_guard lock(requestUidLock_);
  requestUid_ = isLegalLogin() ? loginUser_->uid : std::string();
}

bool UserManager::isLegalLogin() const { return loginUser_ && loginUser_->isLogin; }

// Answers true when the caller may go on; otherwise it opens the log-in screen and answers false,
// and the caller's action is not resumed afterwards.
bool UserManager::handleWhenIsNotLoginIn() {
  if (isLegalLogin()) return true;
  goToVC::sharedInstance()->goToLoginVC();
  return false;
}

void UserManager::phoneRegistOrLoginWithIsLogin(bool, const Value& dic, BoolBlock block, const RequestOwner& owner) {
  AuthorizeURL::sharedInstance().startWithM(
      "User", "loginNew", dic, true, true, true, true,
      lifeline_.bind(
          this,
          [this, block](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
            if (!success) return call(block, false);
            handleWhenLoginOrRegisterSuccessWithUserDic(reply, true, block);
          }),
      owner);
}

// Two steps: the platform's log-in yields a profile, then the server's pfLogin turns that profile
// into an account. Without installed platforms the block gets false at once; for an index the
// platforms do not know, the block is not called.
void UserManager::loginWithThirdPlatIndex(int index, BoolBlock block, const RequestOwner& owner) {
  const std::shared_ptr<SocialLogin> platforms = SharedInstance<SocialLogin>::get();
  if (!platforms) return call(block, false);
  platforms->loginWithIndex(index, lifeline_.bind(this, [this, index, block, owner](bool success,
                                                                                    const PlatformUserMoidel& profile,
                                                                                    const std::string& error) {
    if (!success) {
      PopManager::sharedInstance().showMessage(error, kToastLocation, AppDelegate::currentRootNavView());
      return call(block, false);
    }
    // A profile field the platform did not give is left out.
    Value params = Value::makeDictionary();
    const auto setPresent = [&params](const std::string& text, const char* key) {
      if (!text.empty()) params.setObject(text, key);
    };
    setPresent(profile.userId, "pf_id");
    setPresent(std::to_string(index), "pf_type");
    setPresent(profile.nickname, "pf_username");
    setPresent(profile.avatar, "pf_head_pic");
    // The digest covers the user id directly followed by the index: id "abc" with WeChat, index 3,
    // gives the MD5 of "abc3".
    setPresent(Common::md5(profile.userId + std::to_string(index)), "ak");
    if (index == SocialLogin::kWeChat) setPresent(profile.unionId, "pf_union_id");
    // Lets the server confirm with the platform that the id is the caller's.
    setPresent(profile.accessToken, "pf_access_token");
    AuthorizeURL::sharedInstance().startWithM(
        "User", "pfLogin", params, true, true, true, true,
        lifeline_.bind(
            this,
            [this, block](const AFNetGetData::Task&, const Value& reply, bool accepted, const AFNetGetData::ErrorPtr&) {
              if (!accepted) return call(block, false);
              handleWhenLoginOrRegisterSuccessWithUserDic(reply, true, block);
              // The handler turns down a reply without an identified user, so the log-in state is
              // checked before the log-in screens are left.
              if (isLegalLogin()) goToVC::sharedInstance()->popToLoginVCOrToLoginVCLast(true, true);
            }),
        owner);
  }));
}

// Installs the account from a log-in reply. The order matters: user object and row are in place
// before the block runs, and the messaging log-in and the notification follow it, so whoever is
// called back already finds the new account.
void UserManager::handleWhenLoginOrRegisterSuccessWithUserDic(const Value& reply, bool isLgoin, BoolBlock block) {
  const Value& user = reply["user"];
  // Without an identified user there is no account to log in: nothing is
  // stored and nothing is announced.
  if (!user.isDictionary() || ValueReading::text(user, kPrimaryKey).empty()) return call(block, false);

  auto newUser = std::make_shared<UserObj>();
  newUser->fillFromLoginDic(user);
  // Set before setLoginUser, which publishes the uid to other threads only for a user marked as
  // logged in.
  newUser->isLogin = true;
  setLoginUser(std::move(newUser));

  Value row = user;
  // This mark in the row is what restoreLoggedInAccount searches for at the next start.
  row.setObject("1", "isLogin");
  db_->insertWithTableNameAndWithDict(kTableName, row, kPrimaryKey);
  if (isLgoin) {
    const Value rows = db_->selectWithSQLString("select * from user where id = ?", {Value(loginUser_->uid)});
    if (rows.count() > 0) converLocalDicToUser(rows[0]);
  }
  call(block, true);
  loginToZQIsNeedRetryWhenFailed(true, nullptr);
  postLoginState(true);
}

// Does nothing, and does not call the block, when there is no messaging session, nobody is logged
// in or a messaging log-in is already under way.
void UserManager::loginToZQIsNeedRetryWhenFailed(bool isNeedRetryWhenFailed, BoolBlock block) {
  const std::shared_ptr<MessagingSession> session = messagingSession();
  if (!session || !isLegalLogin() || session->isInLogin()) return;
  session->loginWithUserName(loginUser_->zq_username, loginUser_->zq_password, isNeedRetryWhenFailed,
                             std::move(block));
}

void UserManager::convertDicToLoginUserObj(const Value& dic) {
  if (!loginUser_) return;
  // Filling from the dictionary may overwrite these fields, so they are put aside and put back
  // below. A user without a uid, as during the restore at start-up, has nothing to protect and
  // takes what the dictionary gives.
  const bool identified = !loginUser_->uid.empty();
  const std::string uid = loginUser_->uid;
  const std::string password = loginUser_->zq_password;
  const std::string accesskey = loginUser_->accesskey;
  const std::string engineName = loginUser_->zq_username;
  const std::string heldBalance = loginUser_->money;
  loginUser_->fillFromLoginDic(dic);
  if (identified) {
    loginUser_->uid = uid;
    loginUser_->zq_password = password;
    // The logged-in balance goes through its order like every answer's.
    if (isLegalLogin()) loginUser_->money = heldBalance;
    // A profile (the home page's answer) carries no session: the log-in's
    // access key and engine name stay until a dictionary brings new ones.
    if (!dic.containsKey("accesskey")) loginUser_->accesskey = accesskey;
    if (!dic.containsKey("zq_username")) loginUser_->zq_username = engineName;
  }
  refreshRequestUid();
  // Runs after the held balance was put back: had the new amount stayed in the user,
  // balanceChanged would find it equal and skip both the row and the notification.
  if (identified) balanceChanged(uid, dic);
}

void UserManager::converLocalDicToUser(const Value& dic) {
  if (!loginUser_) return;
  loginUser_->fillFromLocalDic(dic);
  refreshRequestUid();
}

// Stores profile changes in the account's row and, if asked, in the user object too. Both get the
// same filtered copy, so neither can receive a protected key.
void UserManager::saveUserNormalPropertyToLocalWithDic(const Value& dic, bool isNeedUpdateToLoginUserProperty) {
  if (!isLegalLogin()) return;
  const Value safe = withoutProtectedKeys(dic);
  if (isNeedUpdateToLoginUserProperty) {
    for (const auto& [key, value] : safe.dictionaryValue()) loginUser_->setValue(value, key);
  }
  writeColumns(safe);
}

// Each new balance of the logged-in account comes through here. An answer counts only if it is for
// the current uid, carries money and its version may replace the one held; an accepted answer
// without a version leaves the held version as it is.
void UserManager::balanceChanged(const std::string& uid, const Value& answer) {
  const Value& money = answer["money"];
  if (!isLegalLogin() || loginUser_->uid != uid || money.isNull()) return;
  const std::optional<long long> version = BalanceVersion::of(answer);
  if (!BalanceVersion::mayReplace(version, balanceVersion_)) return;
  // Recorded before the amounts are compared: an answer that repeats "50" with a newer version
  // writes and announces nothing, but still moves the order forward.
  if (version) balanceVersion_ = version;
  if (money.stringValue() == loginUser_->money) return;
  loginUser_->money = money.stringValue();
  writeColumns(dictionaryWith("money", Value(loginUser_->money)));
  foundation::NotificationCenter::defaultCenter().postNotificationName(kMoneyChangeNotification,
                                                                       Value(loginUser_->money));
}

void UserManager::refreshBalance(const RequestOwner& owner) {
  if (!isLegalLogin()) return;
  AuthorizeURL::sharedInstance().startWithM(
      "User", "getMoney", dictionaryWith("accesskey", Value(loginUser_->accesskey)), false, false, false, false,
      lifeline_.bind(this,
                     [this, uid = loginUser_->uid](const AFNetGetData::Task&, const Value& reply, bool success,
                                                   const AFNetGetData::ErrorPtr&) {
                       if (success) balanceChanged(uid, reply);
                     }),
      owner);
}

std::string UserManager::balance() const { return isLegalLogin() ? loginUser_->money : std::string(); }

// The current user's uid selects the row, so callers check isLegalLogin() first.
void UserManager::writeColumns(const Value& dic) {
  db_->updateWithTableName(kTableName, dic, dictionaryWith(kPrimaryKey, loginUser_->uid));
}

// The uid is fixed on the calling thread, so an archive still queued when the account changes goes
// to the row it was made for. The block captures copies and the database but not `this`. A key
// that is not a column of the table is dropped without a message.
void UserManager::saveArchiveToColumn(const std::string& key, const foundation::Data& archive) {
  if (!isLegalLogin() || archive.empty()) return;
  Value row = dictionaryWith(kPrimaryKey, loginUser_->uid);
  row.setObject(archive, key);
  fmdbQueue_->async([db = db_, key, row] {
    const std::vector<std::string> columns = db->showColumnsNameWithTableName(kTableName);
    if (std::find(columns.begin(), columns.end(), key) == columns.end()) return;
    db->insertWithTableNameAndWithDict(kTableName, row, kPrimaryKey);
  });
}

void UserManager::postLoginState(bool loggedIn) {
  foundation::NotificationCenter::defaultCenter().postNotificationName(kLoginStateChangeNotification,
                                                                      Value(loggedIn));
}

// Logs out in a fixed order: rooms and cards close while the account still exists, then the stored
// secrets and the user go, and only then is the change announced, so observers find nobody logged
// in. The screens are reset last.
void UserManager::logout() {
  const std::shared_ptr<AppDelegate> delegate = AppDelegate::current();
  const std::shared_ptr<uikit::UINavigationController> rootNav = delegate ? delegate->rootNav : nullptr;

  bool endedBroadcast = false;
  if (rootNav) {
    // A copy of the stack, so the loop does not depend on what leaving the live screen does to the
    // navigation.
    const std::vector<uikit::UIViewControllerPtr> stack = rootNav->viewControllers();
    for (const uikit::UIViewControllerPtr& screen : stack) {
      if (auto* live = dynamic_cast<HostLiveScreen*>(screen.get())) {
        live->handleWhenGoBack();
        endedBroadcast = true;
        break;
      }
    }
  }
  // The room being watched is left while the account is still logged in.
  goToVC::sharedInstance()->closeWatchedRoom();
  closeShownPersonCard(delegate);
  // Must come before setLoginUser(nullptr), because it clears the table only while there is a
  // current user.
  forgetAccountSecrets();
  setLoginUser(nullptr);
  // Sessions that web pages keep in cookies belong to the account leaving.
  services::HTTPCookieStorage::sharedHTTPCookieStorage()->deleteAllCookies();
  postLoginState(false);
  if (const auto session = messagingSession()) session->logoutAction();
  // Without a navigation controller the account part is complete and only the screen changes are
  // skipped. A rootNav that is not null also means a delegate that is not null, which the lines
  // below rely on.
  if (!rootNav) return;

  if (endedBroadcast) {
    // The app's navigation as it stands when the delay ends.
    lifeline_.after(this, kPopDelayAfterBroadcast, [] {
      const std::shared_ptr<AppDelegate> app = AppDelegate::current();
      if (app && app->rootNav) app->rootNav->popToRootViewControllerAnimated(true);
    });
  } else {
    rootNav->popToRootViewControllerAnimated(true);
  }
  if (delegate->homeVC) delegate->homeVC->autoClickedTheTabWithIndex(0);
  if (rootNav->presentedViewController()) rootNav->dismissViewControllerAnimated(false);
}

void UserManager::forgetAccountSecrets() {
  // With nobody logged in no account is leaving: the table stays as it is.
  if (loginUser_) {
    // Every row: a row left by an earlier version may still hold its secrets.
    Value cleared = dictionaryWith("isLogin", "0");
    for (const char* secret : kSecretColumns) cleared.setObject("", secret);
    db_->updateWithTableName(kTableName, cleared, Value::makeDictionary());
  }
  AccountDefaults::removeAll();
}

// Walks the window's view tree with its own stack and closes the first card found. The last
// subview is popped first, so of siblings A and B, B and all below it are searched before A. The
// shared pointers keep the waiting views alive.
void UserManager::closeShownPersonCard(const std::shared_ptr<AppDelegate>& delegate) {
  const auto window = delegate ? delegate->window() : nullptr;
  if (!window) return;
  std::vector<uikit::UIViewPtr> pending{window};
  while (!pending.empty()) {
    const uikit::UIViewPtr view = pending.back();
    pending.pop_back();
    if (auto* card = dynamic_cast<PersonCenterCard*>(view.get()); card && view->superview()) {
      card->close();
      return;
    }
    for (const uikit::UIViewPtr& child : view->subviews()) pending.push_back(child);
  }
}

void UserManager::handleDidEnterBackground() {
  // The delegate has room for one task identifier, so the earlier task is ended before a new one
  // overwrites it.
  endBackgroundTask();
  // The task is left running: it lasts until the platform's allowance ends
  // or the app goes to the background again.
  if (const auto delegate = AppDelegate::current()) {
    delegate->userBackgrondTaskIdentifer =
        uikit::UIApplication::sharedApplication().beginBackgroundTaskWithExpirationHandler(
            lifeline_.bind(this, [this] { endBackgroundTask(); }));
  }
  handleThePHPStatisticsWhenTodayFirstLaunch();
}

void UserManager::endBackgroundTask() {
  const auto delegate = AppDelegate::current();
  if (!delegate) return;
  uikit::UIApplication::sharedApplication().endBackgroundTask(delegate->userBackgrondTaskIdentifer);
  // Reset so that a later call, from the expiration handler or the next move to the background,
  // does not end the same task twice.
  delegate->userBackgrondTaskIdentifer = uikit::UIBackgroundTaskInvalid;
}

void UserManager::handleThePHPStatisticsWhenTodayFirstLaunch() {
  // Decided on the main thread, where the current user lives; only the
  // request is built on the global queue.
  const std::shared_ptr<BadWordsReceiver> receiver = SharedInstance<BadWordsReceiver>::get();
  if (!receiver || !isLegalLogin() || !TimeFun::todayNeedToNewDataOrNotForKey(kBadWordsDayKey, kBadWordsEveryFewDays)) {
    return;
  }
  foundation::DispatchQueue::global()->async([receiver] {
    AuthorizeURL::sharedInstance().startWithM(
        "Index", "badwords", Value(), false, false, false, false,
        [receiver](const AFNetGetData::Task&, const Value& reply, bool success, const AFNetGetData::ErrorPtr&) {
          if (!success) return;
          receiver->handleWhenGetBadWordsDic(reply);
          // The day is marked only after a successful answer, so a failed request does not use it
          // up.
          TimeFun::todayHasGetNewDataForKey(kBadWordsDayKey);
        },
        RequestOwner::app());
  });
}

bool UserManager::theUser(const UserObj& user, const UserObj& other) { return user.uid == other.uid; }

bool UserManager::isMySelfWithUid(const std::string& uid) const { return loginUser_ && loginUser_->uid == uid; }

// Reports the advertising identifier until one report has succeeded. When the system gives no
// identifier, the request still goes out, without that field.
void UserManager::sendIDFA() {
  if (!UserDataBasic::getObjectForKey(kLocalIDFAKey).isNull()) return;
  Value params = Value::makeDictionary();
  if (const std::optional<std::string> idfa = SysFun::identifierForAdvertising()) params.setObject(*idfa, "idfa");
  AuthorizeURL::sharedInstance().startWithM(
      "Index", "iosAd", params, false, false, false, false,
      [](const AFNetGetData::Task&, const Value&, bool success, const AFNetGetData::ErrorPtr&) {
        // The stored value is only a marker, so the key serves as its own value; the check above
        // asks merely whether something is there.
        if (success) UserDataBasic::setObject(kLocalIDFAKey, kLocalIDFAKey);
      },
      RequestOwner::app());
}
