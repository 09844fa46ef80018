/*
 * Reads a file whole into memory, posts it as a multipart form and hands the outcome to the
 * completion on the main queue. The early exit for an unreadable file and the transfer's callback
 * both end in reportOnMain. The callback captures the key and the completion but not the manager,
 * so it touches none of the manager's members.
 */
#include "platform/services/upload/TokenUploadManager.h"

#include <fstream>
#include <iterator>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/JSONSerialization.h"

namespace services {
namespace {

void reportOnMain(TokenUploadManager::Completion completion, UploadResponseInfo info, std::string key,
                  foundation::Value response) {
  foundation::DispatchQueue::main()->async(
      [completion = std::move(completion), info = std::move(info), key = std::move(key),
       response = std::move(response)] {
        if (completion) completion(info, key, response);
      });
}

}  // namespace

TokenUploadManager::TokenUploadManager(std::string uploadURL, net::HttpSessionOptions options)
    : uploadURL_(std::move(uploadURL)), session_(std::make_unique<net::HttpSession>(options)) {}

void TokenUploadManager::putFile(const std::string& path, const std::string& key, const std::string& token,
                                 Completion completion) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // Status 0 marks that no request was made. The report is still posted, as it is for a
    // transfer.
    reportOnMain(std::move(completion), {0, "file not readable: " + path}, key, {});
    return;
  }
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<net::FormPart> parts;
  if (!token.empty()) parts.push_back({"token", token, "", ""});
  if (!key.empty()) parts.push_back({"key", key, "", ""});
  // A path without a slash is used whole, since npos + 1 wraps to 0.
  std::string fileName = path.substr(path.find_last_of('/') + 1);
  parts.push_back({"file", std::move(bytes), fileName, "application/octet-stream"});
  session_->postMultipart(uploadURL_, std::move(parts),
                          [key, completion = std::move(completion)](
                              std::shared_ptr<net::HttpTask>, const net::HttpResult& result) mutable {
                            foundation::Value response = foundation::JSONSerialization::JSONObjectWithData(result.body).value;
                            UploadResponseInfo info{result.status, ""};
                            // isOK looks at the error text alone, so each failure must leave one:
                            // the reply's "error", else the session's description, else a text
                            // made from the status.
                            if (!result.ok()) {
                              std::string message = response["error"].stringValue();
                              info.error = !message.empty() ? message
                                           : !result.errorDescription.empty()
                                               ? result.errorDescription
                                               : "upload failed with status " + std::to_string(result.status);
                            }
                            // The store's name for the file wins over the requested one; with an
                            // empty key it is the only name the caller gets.
                            std::string storedKey = response["key"].isString() ? response["key"].stringValue() : key;
                            reportOnMain(std::move(completion), std::move(info), std::move(storedKey),
                                         std::move(response));
                          });
}

}  // namespace services
