#pragma once
// The defaults of the cloud-storage upload client through which pictures are
// uploaded. Every upload client takes the bucket, the form-upload passcode,
// the policy validity, the block-upload threshold and the retries from them
// and the transfer's time limits when it is created, and uploads by form;
// the block-upload values are carried but not used.
//
// The passcode is the storage account's secret: it comes from the
// environment when set there (the built-in default serves the local object
// store), and nothing prints or logs it. The endpoints may be replaced the
// same way.
//
// Thread safety: defaults() is read once and then constant; any thread.

#include <cstdint>
#include <string>

struct UploadSettings {
  static constexpr const char* kDefaultBucket = "rovalo";
  // A 28-character Base64 text.
  static constexpr const char* kDefaultFormPasscode = "e3sO/Psb2K0SITiQP0jWgmt3CmlO";
  static constexpr double kDefaultPolicyValiditySeconds = 1800;
  static constexpr std::int64_t kDefaultBlockUploadThresholdBytes = 10485760;  // 10 MiB
  static constexpr int kDefaultRetries = 2;
  static constexpr std::int64_t kDefaultBlockSizeBytes = 512000;
  static constexpr const char* kDefaultFormAPI = "https://127.0.0.1:18660/";
  static constexpr const char* kDefaultBlockAPI = "https://127.0.0.1:18660/block/";
  // An upload that moves no byte for this long, or is not answered within
  // the request limit (a store that trickles its answer), fails the attempt.
  static constexpr double kDefaultNoDataTimeoutSeconds = 30;
  static constexpr double kDefaultRequestTimeoutSeconds = 60;

  static constexpr const char* kFormPasscodeVariable = "TL_UPLOAD_FORM_PASSCODE";
  static constexpr const char* kFormAPIVariable = "TL_UPLOAD_FORM_API";
  static constexpr const char* kBlockAPIVariable = "TL_UPLOAD_BLOCK_API";

  std::string bucket = kDefaultBucket;
  std::string formPasscode = kDefaultFormPasscode;
  double policyValiditySeconds = kDefaultPolicyValiditySeconds;
  std::string policyValidityText;  // empty
  std::int64_t blockUploadThresholdBytes = kDefaultBlockUploadThresholdBytes;
  int retries = kDefaultRetries;
  std::int64_t blockSizeBytes = kDefaultBlockSizeBytes;
  std::string formAPI = kDefaultFormAPI;
  std::string blockAPI = kDefaultBlockAPI;
  double noDataTimeoutSeconds = kDefaultNoDataTimeoutSeconds;
  double requestTimeoutSeconds = kDefaultRequestTimeoutSeconds;

  // The values with the environment's replacements.
  static UploadSettings fromEnvironment();
  // The shared configuration: fromEnvironment() taken when first asked for.
  static const UploadSettings& defaults();
};
