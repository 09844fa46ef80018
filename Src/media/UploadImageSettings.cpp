/*
 * Builds the upload settings once, on first call, letting an environment variable replace the
 * built-in storage address.
 */
#include "Src/media/UploadImageSettings.h"

#include "Src/core/EnvironmentSetting.h"

const UploadImageSettings& UploadImageSettings::defaults() {
  static const UploadImageSettings settings = [] {
    UploadImageSettings fresh;
    replaceFromEnvironment(fresh.storageBaseURL, kStorageBaseURLVariable);
    return fresh;
  }();
  return settings;
}
