#pragma once
// FormUploadClient: the cloud-storage form-upload client. It stores one
// picture in a bucket under a save key by one multipart POST to
// "<form API><bucket>" with the fields "policy", "signature" and "file":
//
// - policy: the Base64 text of the JSON object {"bucket", "save-key",
//   "expiration"} (expiration: seconds since 1970 on the shared clock plus
//   the policy's validity);
// - signature: the lower-case hexadecimal HMAC-SHA256 of the policy text,
//   keyed with the form passcode;
// - file: the picture encoded after the key's ending (".png" as PNG,
//   anything else as JPEG), so the stored bytes match their name.
//
// The store answers a JSON object whose "url" is the stored path. A
// transport failure or a 5xx answer is tried again at once, up to the
// configured retries; a 4xx answer is final. The client reports once, on
// the main queue: success with the reply, or failure with an error text.
// Destroying the client cancels its upload; nothing is reported then.
//
// Thread safety: create, upload and destroy on one thread; the upload
// itself runs on the HTTP session's thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/net/HttpSession.h"
#include "platform/uikit/UIImage.h"

namespace services {

struct FormUploadConfig {
  // An answer that has not come within this time fails the attempt.
  static constexpr double kDefaultRequestTimeoutSeconds = 60.0;
  static constexpr double kJpegQuality = 0.9;

  std::string bucket;
  std::string formPasscode;
  double policyValiditySeconds = 0;
  // The store's form endpoint, ending in "/"; the bucket name follows it.
  std::string formAPI;
  // Further attempts after a transport failure or a 5xx answer.
  int retries = 0;
  net::HttpSessionOptions http = [] {
    net::HttpSessionOptions options;
    options.requestTimeoutSeconds = kDefaultRequestTimeoutSeconds;
    return options;
  }();
};

class FormUploadClient {
 public:
  using SuccessBlock = std::function<void(const foundation::Value& reply)>;
  using FailureBlock = std::function<void(const std::string& error)>;

  explicit FormUploadClient(FormUploadConfig config);
  ~FormUploadClient();
  FormUploadClient(const FormUploadClient&) = delete;
  FormUploadClient& operator=(const FormUploadClient&) = delete;

  // Starts storing `image` under `saveKey`; one upload per client.
  void uploadImage(const uikit::UIImage& image, const std::string& saveKey, SuccessBlock success,
                   FailureBlock failure);

  // The form fields, also for a store that checks them.
  static std::string policyFor(const std::string& bucket, const std::string& saveKey, std::int64_t expiration);
  static std::string signatureFor(const std::string& policy, const std::string& passcode);

 private:
  struct Upload;
  static void send(const std::shared_ptr<Upload>& upload, net::HttpSession* session);
  static void report(const std::shared_ptr<Upload>& upload, const net::HttpResult& result);

  const FormUploadConfig config_;
  std::shared_ptr<Upload> upload_;
  std::unique_ptr<net::HttpSession> session_;
};

}  // namespace services
