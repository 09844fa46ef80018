#pragma once
// VQStringUtil: the interface's text helpers: the application-key check,
// trimming, conversions between interface and engine text, the attachment
// buffer folder and new file names in it, re-basing of stored file paths on
// the current home folder, and decryption of the earlier version's stored
// password.
//
// Thread safety: callable from any thread; new file names are unique within
// the process and never name a file that already exists.

#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace vqsdk {

class VQStringUtil {
 public:
  // Non-empty, and exactly two parts around "#" (either may be empty).
  static bool isAppkey(const std::string& text);
  // Without white space and line ends at both ends.
  static std::string trimWhiteSpace(const std::string& text);
  // Engine text to interface text: "" when the bytes are not UTF-8.
  static std::string stdToNSString(const std::string& text);
  static std::string charToStdString(const char* text);
  static foundation::Data base64DecodedData(const std::string& text);
  // With the earlier version's key (a setting); "" stays "".
  static std::string aes256Base64Decrypt(const std::string& text);
  // The plain text, or "" on any failure; trailing zero bytes dropped.
  static std::string aes256Base64Decrypt(const std::string& text, const std::string& key);
  // <work path of the shared options>/chatbuffer, made when missing; ""
  // without shared options.
  static std::string dataBufferPath();
  // A new file path in the buffer folder named after the current time in
  // milliseconds ("thumb_" first for a thumbnail); a name already handed out
  // or taken on disk gets "_2", "_3"... appended. A non-empty extension is
  // added after a ".".
  static std::string cacheFilePath(bool thumbnail, const std::string& extension = "");
  // A path stored by another installation, moved onto the current home
  // folder from its last "/Documents/" or else "/Library/".
  static std::string resetLocalPath(const std::string& path);
  // Each engine name as interface text (stdToNSString), in order.
  static std::vector<std::string> stdToNSStrings(const std::vector<std::string>& texts);
};

}  // namespace vqsdk
