#pragma once
// VQConfigManager: the engine's holder of configuration and login identity.
// It owns the options, the small persistent settings of "config.json" in the
// work directory, the login record (user, password, token and the token's
// save time) and the server-list manager. It also builds the REST base
// address and fetches, stores and renews the user's bearer token.
//
// "config.json" is read once at init (copied from the resource directory when
// the work directory has none or holds a broken one) and written atomically,
// pretty-printed with sorted keys, at logout and whenever the server-list
// manager saves. The password and the token never reach a log line.
//
// Thread safety: every operation may be called from any thread. Settings are
// guarded by their container's recursive lock; the login record and the token
// save time by one lock of their own, never held across a request.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/runtime/VQAttributeValue.h"
#include "engine/runtime/VQChatConfigs.h"
#include "engine/runtime/VQError.h"
#include "engine/runtime/VQManagerBase.h"
#include "engine/runtime/VQSTL.h"
#include "engine/runtime/VQTokenStore.h"

namespace velquo {

class VQDNSManager;

// Read access to the login record.
class VQLoginInfo {
 public:
  virtual ~VQLoginInfo() = default;
  virtual std::string& userName() = 0;
  virtual std::string& password() = 0;
  virtual std::string& token() = 0;
};

class VQConfigManager : public VQManagerBase {
 public:
  class LoginInfo : public VQLoginInfo {
   public:
    std::string& userName() override { return userName_; }
    std::string& password() override { return password_; }
    std::string& token() override { return token_; }

   private:
    friend class VQConfigManager;
    std::string userName_;
    std::string password_;
    std::string token_;
  };

  // A token is reused without asking the server while it is younger than
  // 6.5 days (this many milliseconds or less).
  static constexpr int64_t kTokenValidityMs = 561599999;
  // Token requests: one retry after a time-out or transport failure.
  static constexpr int kTokenAttempts = 2;

  VQConfigManager(std::shared_ptr<VQTokenStore> database, std::shared_ptr<VQChatConfigs> options);
  ~VQConfigManager() override;
  VQConfigManager(const VQConfigManager&) = delete;
  VQConfigManager& operator=(const VQConfigManager&) = delete;

  // Reads "config.json" and creates the server-list manager. Call once.
  void init(std::shared_ptr<VQChatConfigs> options);
  void onDestroy() override { saveConfigs(); }

  // --- settings of "config.json" ---
  void saveConfigs();
  void setConfigValue(const std::string& key, bool value);
  void setConfigValue(const std::string& key, int value);
  void setConfigValue(const std::string& key, double value);
  void setConfigValue(const std::string& key, const std::string& value);
  void setConfigValue(const std::string& key, const char* value) { setConfigValue(key, std::string(value)); }
  // False when absent (out untouched); otherwise the value's text form.
  bool getConfigValue(const std::string& key, std::string& out) const;

  // --- options with their defaults ---
  std::shared_ptr<VQChatConfigs> getChatConfigs() const;
  std::string workPath() const;
  std::string appKey() const;
  bool isSandboxMode() const;
  std::string sdkVersion() const;
  std::string resource() const;
  std::string chatDomain() const;
  std::string conferenceDomain() const;
  std::shared_ptr<VQDNSManager> dnsManager() const { return dnsManager_; }

  // --- login record ---
  // The one record; prefer setLoginInfo / loginUserName / loginPassword from
  // other threads.
  LoginInfo& loginInfo() { return loginInfo_; }
  std::string loginUserName() const;
  // A copy of the password, taken under the record's lock.
  std::string loginPassword() const;
  // Written by the session manager when a login is accepted.
  void setLoginInfo(const std::string& userName, const std::string& password);
  // Empties user, password and token; the token save time becomes 0.
  void clearLoginInfo();

  // --- REST base and token ---
  // scheme://address[/org/app] of the current REST host (next host when
  // asked; empty text when there is none). Org and app are percent-encoded.
  std::string restBaseUrl(bool withAppPath, bool nextHost);
  // One token request with its retry; 0 and the token on success.
  int fetchTokenForUser(const std::string& userName, const std::string& password, std::string& token);
  // Fetches a token and, on success, makes it current and stores it.
  int fetchToken(const std::string& userName, const std::string& password);
  // The current token, fetched anew when missing, old or forced.
  std::string token(bool force);
  std::shared_ptr<VQError> getUserToken(std::string& token, bool force);
  // "Bearer " followed by token(force).
  std::string bearerToken(bool force);

 private:
  template <typename T>
  void storeSetting(const std::string& key, const T& value);
  std::string readConfigContent(const VQChatConfigs& options);
  void loadSettings(const std::string& content);
  void dumpConfigs() const;
  std::string settingsJson() const;
  // The current token when it is valid (loading it once from the store).
  bool validToken(std::string& token);
  void credentials(std::string& user, std::string& password) const;
  int tokenAttempt(const std::string& url, const std::string& userName, const std::string& password,
                   std::string& token, long& status);

  VQMap<std::string, std::shared_ptr<VQAttributeValue>> settings_;
  mutable std::mutex loginMutex_;
  LoginInfo loginInfo_;
  int64_t tokenSavedAtMs_ = -1;
  mutable std::mutex optionsMutex_;
  std::shared_ptr<VQChatConfigs> options_;
  std::shared_ptr<VQTokenStore> database_;
  std::shared_ptr<VQDNSManager> dnsManager_;
};

}  // namespace velquo
