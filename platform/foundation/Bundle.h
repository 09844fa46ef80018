#pragma once
// Bundle: the app's main bundle — its resource folder and information
// dictionary (bundle identifier "CFBundleIdentifier", versions).
//
// Thread safety: every member may be called from any thread.

#include <string>

#include "platform/foundation/Tunables.h"
#include "platform/foundation/Value.h"

namespace foundation {

class Bundle {
 public:
  static std::string resourcePath();
  static std::string bundleIdentifier();
  static Value infoDictionary();
  static Value objectForInfoDictionaryKey(const std::string& key);

  // Installs the main bundle: its resource folder and information
  // dictionary; the identifier comes from "CFBundleIdentifier" (the default
  // identifier when absent).
  static void setMainBundle(const std::string& resourcePath, Value infoDictionary);

  // resourcePath/name.type when the file exists; empty otherwise and for
  // names that would leave the resource folder.
  static std::string pathForResource(const std::string& name, const std::string& type);
};

}  // namespace foundation
