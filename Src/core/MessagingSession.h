#pragma once
// MessagingSession: what the app core asks of the messaging engine's session.
// The login session (UserManager) logs the engine in after every app login
// and out at every logout through it; the application delegate calls its
// launch hook. The messaging glue implements it and installs its one instance
// at start-up with SharedInstance<MessagingSession>::set, before the app
// launches. Until one is installed the app core runs without the engine:
// nothing logs in or out and the engine counts as not logged in.
//
// Contract for implementations:
//  - Every call comes on the main thread, and every block is called on the
//    main thread.
//  - Calls take effect in the order they are made: a log-in asked for after
//    logoutAction starts only once that log-out has finished, so a late
//    log-out never undoes a newer log-in, and the new account never logs in
//    on the previous account's engine session.
//  - A failed log-in with the retry flag tries again 3 s later (through
//    handleWhenAppLaunch) while the app login lasts; logoutAction ends that
//    retry chain, and there is never more than one chain.
//
// Thread safety: main thread only.

#include <functional>
#include <string>

class MessagingSession {
 public:
  // (success); may be empty.
  using LoginBlock = std::function<void(bool success)>;

  virtual ~MessagingSession() = default;

  // At launch: logs the engine in with the restored account (through
  // UserManager::loginToZQIsNeedRetryWhenFailed with retry on) unless the
  // engine logs in by itself.
  virtual void handleWhenAppLaunch() = 0;
  // True while the engine reports a logged-in account and no log-out has
  // been asked for since: from logoutAction on it answers false, even while
  // that log-out is still running, so a log-in asked for at once is made.
  virtual bool isInLogin() const = 0;
  // Logs the engine in with the account's engine name and password. On
  // success posts "loginStateChange" YES and calls the block with true; on
  // failure calls the block with false and, with the retry flag, retries as
  // described above.
  virtual void loginWithUserName(const std::string& userName, const std::string& password,
                                 bool isNeedRetryWhenFailed, LoginBlock block) = 0;
  // Logs the engine out, unbinding this device's push token, and ends any
  // log-in retry chain; posts "loginStateChange" NO when the log-out worked.
  virtual void logoutAction() = 0;
  // Hands the logged-in user's noDisturb to the messaging service's push
  // options and reports whether the service took it (the block may be
  // empty); false at once without network, engine login or app login. A
  // session without push options answers false.
  virtual void changeNoDisturbStateAndBlock(LoginBlock block) {
    if (block) block(false);
  }
};
