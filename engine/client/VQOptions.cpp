/*
 * Holds the app's settings and forwards changes to a running engine. Setters that reach the engine
 * store the value in the object first and then go through applyToEngine, which does nothing until
 * setClientConfigs has supplied the engine's options. One shared instance is made on demand under
 * a process-wide mutex, while directly constructed objects keep their own fields. Construction
 * imports the old options file before it reads the persisted auto-login value, and that order
 * matters.
 */
#include "engine/client/VQOptions.h"

#include <sys/xattr.h>

#include <utility>

#include "engine/client/VQClientTunables.h"
#include "engine/client/VQStringUtil.h"
#include "engine/runtime/VQChatConfigs.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SingleInstances.h"

namespace vqsdk {

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

// Returns a reference to the shared pointer itself, so callers must hold sharedMutex while they
// use it. The pointer is allocated once and never freed, so static destruction cannot leave the
// reset handler with a dead object.
std::shared_ptr<VQOptions>& sharedInstance() {
  static auto* options = new std::shared_ptr<VQOptions>();  // the registry's reset may run at any time
  // The reset forgets the options: the next start makes them anew, with
  // the work folder of the home it runs in.
  foundation::SingleInstances::use(foundation::SingleInstances::Layer::Engine, [] {
    // Declared before the lock so that it is destroyed after it: if this was the last reference,
    // the options object is torn down with the mutex already released.
    std::shared_ptr<VQOptions> dropped;
    std::lock_guard held(sharedMutex());
    dropped = std::move(*options);
  });
  return *options;
}

}  // namespace

std::shared_ptr<VQOptions> VQOptions::optionsWithAppkey(const std::string& appkey) {
  if (appkey.empty()) return nullptr;
  // The lock spans both the test and the construction, so two simultaneous first calls cannot make
  // two shared objects. The constructor's file access therefore happens under this mutex.
  std::lock_guard lock(sharedMutex());
  if (!sharedInstance()) sharedInstance() = std::make_shared<VQOptions>(appkey);
  return sharedInstance();
}

std::shared_ptr<VQOptions> VQOptions::sharedOptions() {
  std::lock_guard lock(sharedMutex());
  return sharedInstance();
}

VQOptions::VQOptions(const std::string& appkey, std::shared_ptr<foundation::UserDefaults> defaults)
    : appkey_(appkey), defaults_(std::move(defaults)) {
  // Must precede the read below: an imported "AutoLogin" of false is written to the defaults here
  // and picked up by the next statement. In the reverse order the object would keep its initial
  // true.
  configMigrationTo3();
  const foundation::Value stored = userDefaults()->objectForKey(VQClientNames::kAutoLoginKey);
  if (!stored.isNull()) isAutoLogin_ = stored.boolValue();
}

std::shared_ptr<foundation::UserDefaults> VQOptions::userDefaults() const {
  return defaults_ ? defaults_ : foundation::UserDefaults::standardUserDefaults();
}

template <typename Change>
void VQOptions::applyToEngine(Change change) {
  // The lock is held only while the pointer is copied. The change then runs unlocked, and the
  // local copy keeps the engine's options alive even if setClientConfigs replaces them meanwhile.
  std::shared_ptr<velquo::VQChatConfigs> configs = clientConfigs();
  if (configs) change(*configs);
}

void VQOptions::setEnableConsoleLog(bool value) {
  enableConsoleLog_ = value;
  applyToEngine([value](velquo::VQChatConfigs& configs) { configs.enableConsoleLog = value; });
}

void VQOptions::setLogLevel(int level) {
  logLevel_ = level;
  applyToEngine([level](velquo::VQChatConfigs& configs) { configs.setLogLevel(level); });
}

void VQOptions::setUsingHttps(bool value) {
  usingHttps_ = value;
  applyToEngine([value](velquo::VQChatConfigs& configs) { configs.usingHttps = value; });
}

void VQOptions::setIsDeleteMessagesWhenExitGroup(bool value) {
  isDeleteMessagesWhenExitGroup_ = value;
  applyToEngine([value](velquo::VQChatConfigs& configs) { configs.isDeleteMessagesWhenExitGroup = value; });
}

void VQOptions::setIsDeleteMessagesWhenExitChatRoom(bool value) {
  isDeleteMessagesWhenExitChatRoom_ = value;
  applyToEngine([value](velquo::VQChatConfigs& configs) { configs.isDeleteMessagesWhenExitChatRoom = value; });
}

void VQOptions::setIsChatroomOwnerLeaveAllowed(bool value) {
  isChatroomOwnerLeaveAllowed_ = value;
  applyToEngine([value](velquo::VQChatConfigs& configs) { configs.isChatroomOwnerLeaveAllowed = value; });
}

void VQOptions::setIsAutoAcceptGroupInvitation(bool value) {
  isAutoAcceptGroupInvitation_ = value;
  applyToEngine([value](velquo::VQChatConfigs& configs) { configs.isAutoAcceptGroupInvitation = value; });
}

void VQOptions::setIsAutoAcceptFriendInvitation(bool value) {
  isAutoAcceptFriendInvitation_ = value;
  applyToEngine([value](velquo::VQChatConfigs& configs) { configs.isAutoAcceptFriendInvitation = value; });
}

void VQOptions::setEnableDeliveryAck(bool value) {
  enableDeliveryAck_ = value;
  applyToEngine([value](velquo::VQChatConfigs& configs) { configs.enableDeliveryAck = value; });
}

void VQOptions::setSortMessageByServerTime(bool value) {
  sortByServerTime_ = value;
  applyToEngine([value](velquo::VQChatConfigs& configs) { configs.sortMessageByServerTime = value; });
}

bool VQOptions::isAutoLogin() const {
  std::lock_guard lock(lock_);
  return isAutoLogin_;
}

void VQOptions::setIsAutoLogin(bool value) {
  // One lock covers the field and the stored values, so concurrent calls of this setter cannot
  // leave the two disagreeing. userDefaults() does not take this non-recursive lock, which is why
  // it can be called here.
  std::lock_guard lock(lock_);
  isAutoLogin_ = value;
  const auto defaults = userDefaults();
  defaults->setBool(value, VQClientNames::kAutoLoginKey);
  if (!value) {
    defaults->removeObjectForKey(VQClientNames::kPasswordKey);
    defaults->removeObjectForKey(VQClientNames::kUsernameKey);
  }
}

std::string VQOptions::workPath() {
  std::lock_guard lock(lock_);
  // An empty path means none has been chosen. The default is built once and remembered; setting an
  // empty path makes the next read build it again.
  if (workPath_.empty()) {
    const std::string path = foundation::FileManager::appendingPathComponent(
        foundation::FileManager::documentsDirectory(), VQClientNames::kWorkFolderName);
    foundation::FileManager::createDirectoryAtPath(path);
    // Best effort: file systems without user attributes keep the folder as
    // it is.
    const char excluded = 1;
    setxattr(path.c_str(), VQClientNames::kBackupExclusionAttribute, &excluded, 1, 0);
    workPath_ = path;
  }
  return workPath_;
}

void VQOptions::setWorkPath(const std::string& path) {
  std::lock_guard lock(lock_);
  workPath_ = path;
}

std::shared_ptr<velquo::VQChatConfigs> VQOptions::clientConfigs() const {
  std::lock_guard lock(lock_);
  return clientConfigs_;
}

// Only swaps the pointer: switch values set earlier are not copied into the new options. Passing
// null makes later setters change this object alone.
void VQOptions::setClientConfigs(std::shared_ptr<velquo::VQChatConfigs> configs) {
  std::lock_guard lock(lock_);
  clientConfigs_ = std::move(configs);
}

void VQOptions::configMigrationTo3() {
  const std::string file = foundation::FileManager::libraryDirectory() + VQClientNames::kLegacyConfigFile;
  if (!foundation::FileManager::fileExistsAtPath(file)) return;
  const auto bytes = foundation::FileManager::contentsAtPath(file);
  const foundation::Value options =
      bytes ? foundation::PropertyListSerialization::propertyListWithData(*bytes).value : foundation::Value();
  const foundation::Value& autoLogin = options.objectForKey("AutoLogin");
  if (autoLogin.isNumber()) {
    const auto defaults = userDefaults();
    // Goes straight to the store and leaves isAutoLogin_ untouched; the constructor loads the
    // value afterwards.
    defaults->setBool(autoLogin.boolValue(), VQClientNames::kAutoLoginKey);
    const foundation::Value& name = options.objectForKey("username");
    const foundation::Value& password = options.objectForKey("password");
    // The credentials move only as a pair and only with auto-login on. A name with an empty
    // password imports the switch alone.
    if (autoLogin.boolValue() && name.isString() && password.isString() && name.count() > 0 &&
        password.count() > 0) {
      defaults->setObject(name.stringValue(), VQClientNames::kUsernameKey);
      defaults->setObject(VQStringUtil::aes256Base64Decrypt(password.stringValue()), VQClientNames::kPasswordKey);
    }
  }
  // Deletion comes last, after the values have been handed to the defaults, and happens whatever
  // the file held. Its absence makes the next construction return early.
  foundation::FileManager::removeItemAtPath(file);
}

}  // namespace vqsdk
