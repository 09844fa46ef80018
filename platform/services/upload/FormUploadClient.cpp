/*
 * Signs and posts one picture as a multipart form and turns the outcome into one success or
 * failure call. uploadImage builds the fields once into a shared Upload, send posts them and calls
 * itself again after a retryable result, and report parses the final reply and moves to the main
 * queue. The transfer's callback and the main-queue block hold the Upload too, so it can outlive
 * the client; its abandoned flag tells those later stages that the client is gone.
 */
#include "platform/services/upload/FormUploadClient.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"

namespace services {
namespace {

// EVP_EncodeBlock writes 4 characters per 3 input bytes, rounded up, and a closing NUL, hence the
// + 1. Its result leaves the NUL out, so the resize cuts it off: 4 bytes reserve 4 * 2 + 1 = 9 and
// keep 8.
std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

bool endsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

bool isPngKey(const std::string& key) { return endsWith(key, ".png") || endsWith(key, ".PNG"); }

bool worthRetrying(const net::HttpResult& result) {
  return result.error == net::HttpResult::Error::Transport || result.status >= 500;
}

// The store's own message comes first, then the session's description, then the bare status. The
// text is never empty, which report relies on.
std::string errorText(const net::HttpResult& result, const foundation::Value& reply) {
  std::string message = reply["message"].stringValue();
  if (!message.empty()) return message + " (status " + std::to_string(result.status) + ")";
  if (!result.errorDescription.empty()) return result.errorDescription;
  return "upload failed with status " + std::to_string(result.status);
}

}  // namespace

// What one upload shares with its transfers on the session's thread.
struct FormUploadClient::Upload {
  std::string url;
  std::vector<net::FormPart> parts;
  int attemptsLeft = 0;
  SuccessBlock success;
  FailureBlock failure;
  // Set on the owner's thread and read on the session's thread and the main queue, hence atomic.
  std::atomic<bool> abandoned{false};
};

FormUploadClient::FormUploadClient(FormUploadConfig config)
    : config_(std::move(config)), session_(std::make_unique<net::HttpSession>(config_.http)) {}

FormUploadClient::~FormUploadClient() {
  // Raised before the session goes, so that a completion running during the wait neither retries
  // nor reports. upload_ is null if nothing was ever uploaded.
  if (upload_) upload_->abandoned = true;
  session_.reset();  // cancels and waits for the transfer's completion
}

std::string FormUploadClient::policyFor(const std::string& bucket, const std::string& saveKey,
                                        std::int64_t expiration) {
  foundation::Value policy = foundation::Value::makeDictionary();
  policy.setObject(bucket, "bucket");
  policy.setObject(saveKey, "save-key");
  policy.setObject(expiration, "expiration");
  return base64(foundation::JSONSerialization::dataWithJSONObject(policy).text);
}

std::string FormUploadClient::signatureFor(const std::string& policy, const std::string& passcode) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), passcode.data(), static_cast<int>(passcode.size()),
       reinterpret_cast<const unsigned char*>(policy.data()), policy.size(), digest, &length);
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // Each byte gives two digits, high half first: 0xAF becomes "af". SHA-256's 32 bytes make 64
  // characters.
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

void FormUploadClient::uploadImage(const uikit::UIImage& image, const std::string& saveKey, SuccessBlock success,
                                   FailureBlock failure) {
  upload_ = std::make_shared<Upload>();
  upload_->url = config_.formAPI + config_.bucket;
  // Counts the first attempt too: 2 retries make 3 attempts, and a negative setting still makes
  // one.
  upload_->attemptsLeft = 1 + std::max(0, config_.retries);
  upload_->success = std::move(success);
  upload_->failure = std::move(failure);

  const auto expiration =
      static_cast<std::int64_t>(std::floor(foundation::Clock::current() + config_.policyValiditySeconds));
  // The signature covers this exact Base64 text, so the same string must be both signed and sent.
  // Retries resend it with its expiration unchanged.
  const std::string policy = policyFor(config_.bucket, saveKey, expiration);
  const bool png = isPngKey(saveKey);
  const foundation::Data bytes =
      png ? uikit::UIImagePNGRepresentation(image) : uikit::UIImageJPEGRepresentation(image, FormUploadConfig::kJpegQuality);
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole key;
  // "a/b.png" gives "b.png".
  const std::string fileName = saveKey.substr(saveKey.find_last_of('/') + 1);
  upload_->parts = {{"policy", policy, "", ""},
                    {"signature", signatureFor(policy, config_.formPasscode), "", ""},
                    {"file", std::string(bytes.begin(), bytes.end()), fileName, png ? "image/png" : "image/jpeg"}};
  send(upload_, session_.get());
}

// Retries run inside the callback on the session's thread. The raw session pointer stays valid
// there because the destructor waits for the completion.
void FormUploadClient::send(const std::shared_ptr<Upload>& upload, net::HttpSession* session) {
  --upload->attemptsLeft;
  session->postMultipart(upload->url, upload->parts,
                         [upload, session](std::shared_ptr<net::HttpTask>, const net::HttpResult& result) {
                           if (result.error == net::HttpResult::Error::Cancelled || upload->abandoned) return;
                           if (!result.ok() && worthRetrying(result) && upload->attemptsLeft > 0) {
                             send(upload, session);
                             return;
                           }
                           report(upload, result);
                         });
}

void FormUploadClient::report(const std::shared_ptr<Upload>& upload, const net::HttpResult& result) {
  foundation::Value reply = foundation::JSONSerialization::JSONObjectWithData(result.body).value;
  std::string error;
  if (!result.ok()) {
    error = errorText(result, reply);
  } else if (!reply.isDictionary()) {
    // A successful status alone is not enough: the success block is promised a dictionary.
    error = "the store's reply is not a JSON object";
  }
  foundation::DispatchQueue::main()->async([upload, reply = std::move(reply), error = std::move(error)] {
    // Checked again because the client may be destroyed after this block was posted.
    if (upload->abandoned) return;
    if (error.empty()) {
      if (upload->success) upload->success(reply);
    } else if (upload->failure) {
      upload->failure(error);
    }
  });
}

}  // namespace services
