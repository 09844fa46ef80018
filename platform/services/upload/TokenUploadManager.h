#pragma once
// TokenUploadManager: the cloud-storage token-upload client. It uploads one
// file as a multipart POST to the upload host, with the fields "token"
// (the upload token), "key" (only when a key is given) and "file", and
// reports once, on the main queue, with the response's status, an error
// description (empty on success) and the reply's JSON.
//
// Destroying the manager cancels its uploads (they still report).
//
// Thread safety: every member may be called from any thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/net/HttpSession.h"

namespace services {

struct UploadResponseInfo {
  long statusCode = 0;
  std::string error;  // empty when the upload succeeded
  bool isOK() const { return error.empty(); }
};

class TokenUploadManager {
 public:
  using Completion =
      std::function<void(const UploadResponseInfo& info, const std::string& key, const foundation::Value& response)>;

  // `uploadURL`: where files are posted.
  explicit TokenUploadManager(std::string uploadURL, net::HttpSessionOptions options = {});

  // Uploads the file at `path` under `key` (empty: the store names it) with
  // `token` (empty: none is sent; the store refuses the upload).
  void putFile(const std::string& path, const std::string& key, const std::string& token, Completion completion);

 private:
  const std::string uploadURL_;
  std::unique_ptr<net::HttpSession> session_;
};

}  // namespace services
