/*
 * Loads, keeps and saves the small persistent settings, and answers the engine's options with
 * defaults filled in. At init the file's text is read, parsed and stored member by member, and
 * only then is the server-list manager created. Settings, options and login record each have their
 * own lock, and accessors return copies or shared pointers, so callers hold no lock afterwards.
 * Saving turns the settings into JSON under their lock and writes the file after releasing it.
 */
#include "engine/runtime/VQConfigManager.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <limits>

#include "engine/runtime/VQDNSManager.h"
#include "engine/runtime/VQFileStore.h"
#include "engine/runtime/VQJsonReader.h"
#include "engine/runtime/VQLog.h"

namespace velquo {

namespace {

std::string joinPath(const std::string& directory, const char* name) {
  return directory + "/" + name;
}

// True for a JSON content that holds an object, the only form the file has.
bool isObjectDocument(const std::string& content) {
  rapidjson::Document doc;
  return parseJson(doc, content) && doc.IsObject();
}

}  // namespace

VQConfigManager::VQConfigManager(std::shared_ptr<VQTokenStore> database, std::shared_ptr<VQChatConfigs> options)
    : options_(std::move(options)), database_(std::move(database)) {}

VQConfigManager::~VQConfigManager() = default;

// The options must not be null, since they are dereferenced right away. Settings already held stay
// unless the file names the same key.
void VQConfigManager::init(std::shared_ptr<VQChatConfigs> options) {
  {
    // The scope must close before getChatConfigs() below, which takes the same non-recursive mutex
    // and would otherwise deadlock.
    std::lock_guard lock(optionsMutex_);
    options_ = std::move(options);
  }
  VQLog::getInstance().debugStream() << "VQConfigManager::init() ";
  const std::string content = readConfigContent(*getChatConfigs());
  if (content.empty()) {
    VQLog::getInstance().infoStream() << "No config file, do nothing";
  } else {
    loadSettings(content);
  }
  // Created last, so options and settings are in place when its constructor receives this manager.
  // Until then restBaseUrl answers an empty text.
  dnsManager_ = std::make_shared<VQDNSManager>(this);
}

// The work directory's file; when it is missing or broken, the resource
// directory's file, which then also becomes the work directory's copy.
std::string VQConfigManager::readConfigContent(const VQChatConfigs& options) {
  std::string content;
  const std::string workFile = joinPath(options.workPath, kConfigFileName);
  // Reading is not enough: a file that is no JSON object counts as broken and falls through to the
  // resource copy.
  if (VQFileStore::read(workFile, content) && isObjectDocument(content)) return content;
  std::string resourceContent;
  if (!options.resourcePath.empty() &&
      VQFileStore::read(joinPath(options.resourcePath, kConfigFileName), resourceContent)) {
    // The result of the write is not needed, because the settings are loaded from the text in
    // memory even if the copy could not be made.
    VQFileStore::writeAtomically(workFile, resourceContent);
    return resourceContent;
  }
  // Reached without a usable file. The text may be a broken file's content, which loadSettings
  // then rejects without changing a setting.
  return content;
}

void VQConfigManager::loadSettings(const std::string& content) {
  rapidjson::Document doc;
  if (!parseJson(doc, content) || !doc.IsObject()) return;
  const rapidjson::Value& root = doc;
  // Members are stored in document order, so the last of two equal keys wins.
  for (const auto& member : root.GetObject()) {
    const std::string key(member.name.GetString(), member.name.GetStringLength());
    const auto& value = member.value;
    if (value.IsString()) {
      setConfigValue(key, std::string(value.GetString(), value.GetStringLength()));
    } else if (value.IsBool()) {
      // The kind tests run from narrow to wide: 42 is stored as an int, 1.5 as a double, and 2.0
      // stays a double because of its decimal point.
      setConfigValue(key, value.GetBool());
    } else if (value.IsInt()) {
      // This test must precede the general number test, which is also true for integers.
      setConfigValue(key, value.GetInt());
    } else if (value.IsNumber() && !value.IsInt64() && !value.IsUint64()) {
      // Integers that need 64 bits are kept out, so 3000000000 is logged as unsupported instead of
      // being stored as a double.
      setConfigValue(key, value.GetDouble());
    } else {
      VQLog::getInstance().infoStream() << "Error: not supported type: " << static_cast<int>(value.GetType());
    }
  }
  dumpConfigs();
}

template <typename T>
void VQConfigManager::storeSetting(const std::string& key, const T& value) {
  // Held over both the search and the change, so two threads cannot both find the key absent.
  std::lock_guard lock(settings_.mutex);
  auto it = settings_.items.find(key);
  if (it != settings_.items.end()) {
    // Replaces the kind as well as the text: a key that held the int 5 can become the bool "1".
    it->second->setValue(value);
  } else {
    settings_.items.emplace(key, std::make_shared<VQAttributeValue>(value));
  }
}

void VQConfigManager::setConfigValue(const std::string& key, bool value) { storeSetting(key, value); }
void VQConfigManager::setConfigValue(const std::string& key, int value) { storeSetting(key, value); }
void VQConfigManager::setConfigValue(const std::string& key, double value) { storeSetting(key, value); }
void VQConfigManager::setConfigValue(const std::string& key, const std::string& value) { storeSetting(key, value); }

bool VQConfigManager::getConfigValue(const std::string& key, std::string& out) const {
  std::lock_guard lock(settings_.mutex);
  auto it = settings_.items.find(key);
  if (it == settings_.items.end()) return false;
  // The text form is returned whatever the kind, so a true setting reads as "1".
  out = it->second->stringValue();
  return true;
}

std::string VQConfigManager::settingsJson() const {
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.SetIndent(' ', 4);
  writer.StartObject();
  {
    std::lock_guard lock(settings_.mutex);
    for (const auto& [key, value] : settings_.items) {
      // The kind is tested before the key is written, because a key without a value would leave
      // the JSON object malformed. These four kinds match the setConfigValue overloads; a new one
      // must be added here and in dumpConfigs.
      const bool writable = value->isBool() || value->isInt() || value->isDouble() || value->isString();
      if (!writable) {
        VQLog::getInstance().infoStream() << "Error: unkown type";
        continue;
      }
      writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
      value->writeJson(&writer);
    }
  }
  writer.EndObject();
  // The writer escapes control characters, so a NUL inside a setting cannot cut this C text short.
  return buffer.GetString();
}

void VQConfigManager::saveConfigs() {
  VQLog::getInstance().debugStream() << "saveConfigs()";
  // A finished snapshot: the settings lock is free again before the slower file write starts.
  const std::string json = settingsJson();
  VQLog::getInstance().debugStream() << "write to config file: " << json;
  VQFileStore::writeAtomically(joinPath(workPath(), kConfigFileName), json);
}

void VQConfigManager::dumpConfigs() const {
  VQLog::getInstance().debugStream() << "----------------------begin of config----------------------";
  {
    std::lock_guard lock(settings_.mutex);
    for (const auto& [key, value] : settings_.items) {
      if (value->isBool() || value->isInt() || value->isDouble() || value->isString()) {
        VQLog::getInstance().debugStream() << "key: " << key << " value: " << value->stringValue();
      } else {
        VQLog::getInstance().infoStream() << "Error: unkown type";
      }
    }
  }
  VQLog::getInstance().debugStream() << "----------------------end of config----------------------";
}

std::shared_ptr<VQChatConfigs> VQConfigManager::getChatConfigs() const {
  // The caller gets a shared pointer, which keeps these options alive even if init replaces them
  // meanwhile.
  std::lock_guard lock(optionsMutex_);
  return options_;
}

std::string VQConfigManager::workPath() const { return getChatConfigs()->workPath; }

std::string VQConfigManager::appKey() const { return getChatConfigs()->appKey; }

bool VQConfigManager::isSandboxMode() const { return getChatConfigs()->isSandboxMode; }

std::string VQConfigManager::sdkVersion() const {
  const std::string version = getChatConfigs()->sdkVersion;
  // The default is applied on reading and never written back, so the options still show that
  // nothing was set.
  return version.empty() ? kDefaultSdkVersion : version;
}

std::string VQConfigManager::resource() const {
  const std::string value = getChatConfigs()->resource;
  return value.empty() ? kDefaultResource : value;
}

std::string VQConfigManager::chatDomain() const {
  // The privateConfigs pointer must stay set, as it is followed without a test here and in
  // conferenceDomain.
  const std::string domain = getChatConfigs()->privateConfigs->chatDomain;
  return domain.empty() ? kDefaultChatDomain : domain;
}

std::string VQConfigManager::conferenceDomain() const {
  const std::string domain = getChatConfigs()->privateConfigs->conferenceDomain;
  return domain.empty() ? kDefaultConferenceDomain : domain;
}

std::string VQConfigManager::loginUserName() const {
  // Returns a copy made under the lock; a reference could change while the caller reads it.
  std::lock_guard lock(loginMutex_);
  return loginInfo_.userName_;
}

std::string VQConfigManager::loginPassword() const {
  std::lock_guard lock(loginMutex_);
  return loginInfo_.password_;
}

}  // namespace velquo
