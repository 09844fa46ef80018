/*
 * Lays the environment's passcode and endpoints over the built-in defaults; defaults() does so
 * once, so later changes to the environment do not reach it.
 */
#include "Src/core/UploadSettings.h"

#include "Src/core/EnvironmentSetting.h"

UploadSettings UploadSettings::fromEnvironment() {
  UploadSettings settings;
  replaceFromEnvironment(settings.formPasscode, kFormPasscodeVariable);
  replaceFromEnvironment(settings.formAPI, kFormAPIVariable);
  replaceFromEnvironment(settings.blockAPI, kBlockAPIVariable);
  return settings;
}

const UploadSettings& UploadSettings::defaults() {
  static const UploadSettings settings = fromEnvironment();
  return settings;
}
