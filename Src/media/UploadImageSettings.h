#pragma once
// Where uploaded pictures go: the bucket folder, the base address under
// which stored pictures are read, the single path's retry rule and the
// form-upload client's settings (the app's upload settings).
//
// Thread safety: defaults() is read once and then constant; any thread.

#include <string>

#include "Src/core/UploadSettings.h"

struct UploadImageSettings {
  // The product's application-store identifier names its folder in the bucket.
  static constexpr const char* kDefaultFolderName = "1061295371";
  static constexpr const char* kDefaultStorageBaseURL = "http://127.0.0.1:18660";
  static constexpr const char* kStorageBaseURLVariable = "TL_UPLOAD_STORAGE_BASE_URL";
  static constexpr double kDefaultRetryDelaySeconds = 2.0;
  // A failing single upload is tried again at most this many times.
  static constexpr int kDefaultMaxRetries = 5;

  std::string folderName = kDefaultFolderName;
  std::string storageBaseURL = kDefaultStorageBaseURL;
  double retryDelaySeconds = kDefaultRetryDelaySeconds;
  int maxRetries = kDefaultMaxRetries;
  UploadSettings upload = UploadSettings::defaults();

  static const UploadImageSettings& defaults();
};
