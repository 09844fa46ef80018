#pragma once
// VQHttpRequest: the engine's one way to talk HTTP (libcurl). A request holds
// one URL, its header lines ("Name:value"), either a JSON body of typed
// values or a local file, and a time-out; it runs synchronously on the
// caller's thread and returns the HTTP status of the reply or a negative
// transport result (see Result). The caller judges the status.
//
// HTTPS always verifies the server's certificate and host name against the
// system's CAs plus the extra CA file named by VQTunables::httpExtraCaFile.
// Only http and https URLs are followed.
//
// Thread safety: the header list and body are read under their own locks, so
// an object may be shared, but it runs one transfer at a time.

#include <cstdint>
#include <functional>
#include <string>

#include "engine/runtime/VQAttributeValue.h"
#include "engine/runtime/VQSTL.h"

namespace velquo {

class VQHttpRequest {
 public:
  // Negative results of the operations; any other result is the HTTP status
  // (0 when a completed transfer carried none).
  enum Result : long {
    kNotStarted = -1,       // empty URL or local path, or missing upload file
    kTransportFailed = -2,  // any transport failure not listed below
    kConnectFailed = -3,    // the connection was refused or failed
    kTimedOut = -4,         // the transfer passed its time-out
    kUnreachable = -5,      // name, protocol, access or TLS failure
    kSocketNotReady = -6,   // the socket was not ready
  };

  // Progress of a transfer in bytes: total, done.
  using ProgressFunction = std::function<void(double total, double now)>;
  using Headers = VQVector<std::string>;
  using Body = VQMap<std::string, VQAttributeValue>;

  // Body form; the time-out covers the whole transfer, the connect phase
  // gets half of it.
  VQHttpRequest(const std::string& url, const Headers& headers, const Body& body, int64_t timeoutMs);
  // File form: the file to upload from or download into.
  VQHttpRequest(const std::string& url, const Headers& headers, const std::string& localPath,
                int64_t timeoutMs);
  virtual ~VQHttpRequest() = default;
  VQHttpRequest(const VQHttpRequest&) = delete;
  VQHttpRequest& operator=(const VQHttpRequest&) = delete;

  // Runs the transfer with the method (empty: GET, or POST with a body);
  // the reply body goes to response.
  long performWithMethod(std::string& response, const std::string& method);
  long perform(std::string& response);
  // Multipart upload of the local file as the part "file".
  long upload(std::string& response, const ProgressFunction& progress = {});
  // Writes the reply body into the local file (emptied first), following
  // redirects; a failed transfer leaves what was written.
  long download(const ProgressFunction& progress = {});

  // libcurl's text for the last transport failure; empty until one happens.
  std::string errorDescription() const { return errorText_; }

  int64_t timeoutMs() const { return timeoutMs_; }
  int64_t connectTimeoutMs() const { return connectTimeoutMs_; }

  // True for a status from 200 to 299.
  static bool isSuccess(long result) { return result >= 200 && result <= 299; }
  // True for the transport results -2 to -6.
  static bool isTransportFailure(long result) { return result <= kTransportFailed && result >= kSocketNotReady; }
  // The negative result for a libcurl code (CURLcode); -2 for codes not
  // named by Result.
  static long mapTransportError(int curlCode);

 private:
  class Transfer;

  long failed(int curlCode, const char* step, const std::string& detail, const char* linePrefix);
  std::string bodyJson() const;

  std::string url_;
  std::string localPath_;
  std::string errorText_;
  Headers headers_;
  Body body_;
  int64_t timeoutMs_;
  int64_t connectTimeoutMs_;
  int attempts_ = 1;
};

}  // namespace velquo
