/*
 * Holds text and path helpers that keep no state, apart from one mutex-guarded record of file
 * names given out in the current millisecond. Decryption runs as a chain: base64 to bytes, AES to
 * plain bytes, zero bytes cut off the end, then a UTF-8 check, and a failure at any step comes out
 * as an empty string. The path helpers take the work folder from the shared options, so their
 * results depend on whether those options exist yet.
 */
#include "engine/client/VQStringUtil.h"

#include <cmath>
#include <mutex>
#include <set>

#include "engine/client/VQClientTunables.h"
#include "engine/client/VQDataUtil.h"
#include "engine/client/VQOptions.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Unicode.h"

namespace vqsdk {

namespace {

constexpr const char* kWhiteSpace = " \t\n\r\v\f";
constexpr double kMillisPerSecond = 1000.0;

// Paths handed out by cacheFilePath within the current millisecond; older
// ones cannot collide with a new stem.
struct HandedOut {
  std::mutex mutex;
  long long millis = -1;
  std::set<std::string> paths;
};

HandedOut& handedOut() {
  static HandedOut names;
  return names;
}

// Moves `path` onto the home folder from the last occurrence of `marker`.
bool rebase(const std::string& path, const std::string& marker, std::string& out) {
  // Searches from the right, so with the marker "/Documents/" the path
  // "/old/Documents/x/Documents/a.jpg" becomes the home folder plus "/Documents/a.jpg".
  const size_t position = path.rfind(marker);
  if (position == std::string::npos) return false;
  out = foundation::FileManager::homeDirectory() + path.substr(position);
  return true;
}

}  // namespace

bool VQStringUtil::isAppkey(const std::string& text) {
  if (text.empty()) return false;
  const size_t first = text.find('#');
  // A second "#" disqualifies the text: "org#app" and even "#" pass, "a#b#c" and "org" do not.
  return first != std::string::npos && text.find('#', first + 1) == std::string::npos;
}

std::string VQStringUtil::trimWhiteSpace(const std::string& text) {
  const size_t begin = text.find_first_not_of(kWhiteSpace);
  if (begin == std::string::npos) return "";
  const size_t end = text.find_last_not_of(kWhiteSpace);
  return text.substr(begin, end - begin + 1);
}

std::string VQStringUtil::stdToNSString(const std::string& text) {
  return foundation::UTF8::isValid(text) ? text : std::string();
}

std::string VQStringUtil::charToStdString(const char* text) { return text == nullptr ? std::string() : text; }

foundation::Data VQStringUtil::base64DecodedData(const std::string& text) {
  return VQDataUtil::dataWithBase64EncodedString(text).value_or(foundation::Data());
}

std::string VQStringUtil::aes256Base64Decrypt(const std::string& text) {
  if (text.empty()) return text;
  return aes256Base64Decrypt(text, VQClientTunables::current().legacyCredentialKey);
}

std::string VQStringUtil::aes256Base64Decrypt(const std::string& text, const std::string& key) {
  const foundation::Data cipher = base64DecodedData(text);
  if (cipher.empty()) return "";
  const auto plain = VQDataUtil::aes256Decrypt(cipher, foundation::Data(key.begin(), key.end()));
  if (!plain || plain->empty()) return "";
  // Zero bytes at the end are cut as padding; a plain text of zeros alone shrinks to length 0 and
  // gives "".
  size_t length = plain->size();
  while (length > 0 && (*plain)[length - 1] == 0) --length;
  return stdToNSString(std::string(plain->begin(), plain->begin() + static_cast<std::ptrdiff_t>(length)));
}

std::string VQStringUtil::dataBufferPath() {
  const auto options = VQOptions::sharedOptions();
  if (!options) return "";
  const std::string path = options->workPath() + VQClientNames::kChatBufferFolder;
  if (!foundation::FileManager::fileExistsAtPath(path)) foundation::FileManager::createDirectoryAtPath(path);
  return path;
}

std::string VQStringUtil::cacheFilePath(bool thumbnail, const std::string& extension) {
  const std::string folder = dataBufferPath();
  if (folder.empty()) return "";
  const auto millis = static_cast<long long>(std::floor(foundation::Clock::current() * kMillisPerSecond));
  const std::string stem = (thumbnail ? VQClientNames::kThumbnailPrefix : "") + std::to_string(millis);
  const std::string dotExtension = extension.empty() ? "" : "." + extension;
  HandedOut& names = handedOut();
  // Held across both the search and the insert, so two threads cannot both find the same name
  // free.
  std::lock_guard lock(names.mutex);
  if (names.millis != millis) {
    names.millis = millis;
    names.paths.clear();
  }
  std::string path = folder + "/" + stem + dotExtension;
  // The set catches names given out but not yet written to disk, the disk check catches files that
  // already exist. Two calls in millisecond 1700000000123 with "jpg" give "1700000000123.jpg" and
  // then "1700000000123_2.jpg".
  for (int suffix = 2; names.paths.count(path) != 0 || foundation::FileManager::fileExistsAtPath(path); ++suffix) {
    path = folder + "/" + stem + "_" + std::to_string(suffix) + dotExtension;
  }
  names.paths.insert(path);
  return path;
}

std::string VQStringUtil::resetLocalPath(const std::string& path) {
  if (path.empty()) return path;
  const auto options = VQOptions::sharedOptions();
  // A path that already contains the current work path is left alone, wherever in the text it
  // occurs.
  if (options && path.find(options->workPath()) != std::string::npos) return path;
  std::string rebased;
  // "/Documents/" wins even when "/Library/" comes later in the path; with neither marker the path
  // is returned unchanged.
  if (rebase(path, "/Documents/", rebased) || rebase(path, "/Library/", rebased)) return rebased;
  return path;
}

std::vector<std::string> VQStringUtil::stdToNSStrings(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  out.reserve(texts.size());
  for (const std::string& text : texts) out.push_back(stdToNSString(text));
  return out;
}

}  // namespace vqsdk
