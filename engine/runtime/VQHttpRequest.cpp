/*
 * Runs blocking libcurl transfers in three forms: a JSON exchange, a multipart file upload and a
 * file download. A run builds a fresh Transfer, which applies the shared options and copies the
 * header list, then adds its own callbacks and finally reads the HTTP status. A libcurl failure
 * goes through failed(), which stores the text for errorDescription(), logs it and turns the code
 * into a negative Result. Replies are gathered in a local string, so the caller's string changes
 * only after a complete transfer, whereas download writes straight into the target file.
 */
#include "engine/runtime/VQHttpRequest.h"

#include <curl/curl.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <mutex>

#include "engine/runtime/VQLog.h"
#include "engine/runtime/VQTimeTrace.h"
#include "engine/runtime/VQTunables.h"
#include "engine/runtime/VQUtils.h"

namespace velquo {

namespace {

constexpr const char* kAllowedProtocols = "http,https";
constexpr const char* kUploadHeader = "restrict-access:true";
constexpr const char* kDownloadHeader = "Accept:application/octet-stream";
constexpr const char* kUploadPartName = "file";

// Global initialisation must be finished before an easy handle is used, and not every libcurl
// build allows it to run concurrently, so the first Transfer on any thread does it while the
// others wait.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl treats a return value other than the number of bytes it offered as a failed write, so
// the full product is returned once the data is appended.
size_t appendToString(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// fwrite counts items, hence the multiplication. If the disk takes only 1000 of 4096 bytes, the
// returned 1000 makes libcurl end the transfer with CURLE_WRITE_ERROR.
size_t writeToFile(char* data, size_t size, size_t count, void* file) {
  return std::fwrite(data, size, count, static_cast<std::FILE*>(file)) * size;
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* file) {
  return std::fread(buffer, size, count, static_cast<std::FILE*>(file)) * size;
}

// Reports (download total, downloaded) once the reply's size is known, else
// (upload total, uploaded); silent while both totals are 0.
int reportProgress(void* target, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                   curl_off_t ulNow) {
  const auto& progress = *static_cast<const VQHttpRequest::ProgressFunction*>(target);
  if (dlTotal == 0 && ulTotal == 0) return 0;
  if (!progress) return 0;
  if (dlTotal > 0) {
    progress(static_cast<double>(dlTotal), static_cast<double>(dlNow));
  } else {
    progress(static_cast<double>(ulTotal), static_cast<double>(ulNow));
  }
  return 0;
}


}  // namespace

// One libcurl easy handle with the settings every transfer shares: URL,
// time-outs, header list, TLS verification and the allowed protocols.
class VQHttpRequest::Transfer {
 public:
  Transfer(const VQHttpRequest& request, const Headers& headers) {
    initCurlOnce();
    curl_ = curl_easy_init();
    // Emptied first so that errorText() can tell a message from libcurl from uninitialised memory.
    errorBuffer_[0] = '\0';
    set(CURLOPT_ERRORBUFFER, errorBuffer_);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_URL, request.url_.c_str());
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs_));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs_));
    set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    caFile_ = VQTunables::current().httpExtraCaFile;
    if (!caFile_.empty()) set(CURLOPT_CAINFO, caFile_.c_str());
    // curl_slist_append copies each line, so the lock matters only while the list is built; later
    // changes to headers do not reach this transfer.
    std::lock_guard lock(headers.mutex);
    for (const auto& line : headers.items) list_ = curl_slist_append(list_, line.c_str());
  }
  ~Transfer() {
    curl_slist_free_all(list_);
    curl_easy_cleanup(curl_);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // curl_easy_setopt is variadic and converts nothing, so T must be exactly the type the option
  // expects: a long option needs 1L rather than 1, which is also why the time-outs are cast.
  template <typename T>
  void set(CURLoption option, T value) {
    curl_easy_setopt(curl_, option, value);
  }
  // libcurl keeps the pointer without copying the list, so Transfer owns the list until its
  // destructor.
  void setHeaders() { set(CURLOPT_HTTPHEADER, list_); }
  bool hasHeaders() const { return list_ != nullptr; }
  // Only the address of progress is kept, so the function must outlive run(). An empty function is
  // allowed; reportProgress then does nothing.
  void setProgress(const ProgressFunction* progress) {
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, reportProgress);
    set(CURLOPT_XFERINFODATA, progress);
  }
  CURLcode run() { return curl_easy_perform(curl_); }
  long status() const {
    long code = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
    return code;
  }
  // libcurl's detailed message when it gave one, else the code's text.
  std::string errorText(CURLcode code) const {
    return errorBuffer_[0] != '\0' ? std::string(errorBuffer_) : curl_easy_strerror(code);
  }
  CURL* handle() const { return curl_; }

 private:
  CURL* curl_ = nullptr;
  curl_slist* list_ = nullptr;
  std::string caFile_;
  char errorBuffer_[CURL_ERROR_SIZE];
};

// The halving is integer division: a time-out of 5001 ms leaves 2500 ms for connecting.
VQHttpRequest::VQHttpRequest(const std::string& url, const Headers& headers, const Body& body,
                             int64_t timeoutMs)
    : url_(url), headers_(headers), body_(body), timeoutMs_(timeoutMs), connectTimeoutMs_(timeoutMs / 2) {}

VQHttpRequest::VQHttpRequest(const std::string& url, const Headers& headers, const std::string& localPath,
                             int64_t timeoutMs)
    : url_(url),
      localPath_(localPath),
      headers_(headers),
      timeoutMs_(timeoutMs),
      connectTimeoutMs_(timeoutMs / 2) {}

// Meant for failures only: CURLE_OK has no case and would come out as kTransportFailed.
// CURLE_WRITE_ERROR from a download also takes the default.
long VQHttpRequest::mapTransportError(int curlCode) {
  switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_COULDNT_CONNECT:
      return kConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
      return kTimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_LOGIN_DENIED:
    case CURLE_SSH:
      return kUnreachable;
    case CURLE_AGAIN:
      return kSocketNotReady;
    default:
      return kTransportFailed;
  }
}

long VQHttpRequest::failed(int curlCode, const char* step, const std::string& detail, const char* linePrefix) {
  errorText_ = detail;
  VQLog::getInstance().errorStream() << linePrefix << step << " error: " << detail;
  return mapTransportError(curlCode);
}

// Holds the body's lock for the whole walk, so the entries come from one state of the map. The
// writer escapes quotes and control characters in the keys.
std::string VQHttpRequest::bodyJson() const {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  {
    std::lock_guard lock(body_.mutex);
    for (const auto& [key, value] : body_.items) {
      writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
      value.writeJson(&writer);
    }
  }
  writer.EndObject();
  return buffer.GetString();
}

long VQHttpRequest::perform(std::string& response) { return performWithMethod(response, ""); }

// Only a transport failure leads to another attempt; an HTTP status, even 500, returns at once.
// attempts_ starts at 1, so by default a single failed transfer ends the loop. The JSON text is
// built once before the loop, so each attempt sends the same body. On failure response keeps its
// old content.
long VQHttpRequest::performWithMethod(std::string& response, const std::string& method) {
  if (url_.empty()) return kNotStarted;
  const bool hasBody = [this] {
    std::lock_guard lock(body_.mutex);
    return !body_.items.empty();
  }();
  const std::string json = hasBody ? bodyJson() : std::string();
  long result = kTransportFailed;
  for (int attempt = 0; attempt < attempts_; ++attempt) {
    Transfer transfer(*this, headers_);
    // One buffer per attempt, so the partial reply of a failed attempt is not joined to the next
    // one.
    std::string reply;
    if (!method.empty()) transfer.set(CURLOPT_CUSTOMREQUEST, method.c_str());
    if (transfer.hasHeaders()) transfer.setHeaders();
    // This option also switches the request to POST. CURLOPT_CUSTOMREQUEST replaces just the
    // method word, so a PUT with a body takes the same path.
    if (hasBody) transfer.set(CURLOPT_COPYPOSTFIELDS, json.c_str());
    transfer.set(CURLOPT_WRITEFUNCTION, appendToString);
    transfer.set(CURLOPT_WRITEDATA, &reply);
    const CURLcode code = transfer.run();
    if (code != CURLE_OK) {
      VQLog::getInstance().errorStream() << "Http error code: " << static_cast<int>(code);
      result = failed(code, "curl_easy_perform", transfer.errorText(code), "Http error function: ");
      continue;
    }
    response = std::move(reply);
    return transfer.status();
  }
  return result;
}

long VQHttpRequest::upload(std::string& response, const ProgressFunction& progress) {
  if (url_.empty() || localPath_.empty() || !VQUtils::fileExists(localPath_)) return kNotStarted;
  const int64_t start = VQTimeTrace::monotonicMicros();
  {
    // The line must be in the list before Transfer is built, because the constructor copies the
    // list.
    std::lock_guard lock(headers_.mutex);
    headers_.items.push_back(kUploadHeader);
  }
  std::FILE* file = std::fopen(localPath_.c_str(), "rb");
  if (file == nullptr) return kNotStarted;
  const int64_t size = VQUtils::fileSize(localPath_);
  Transfer transfer(*this, headers_);
  transfer.setProgress(&progress);
  transfer.setHeaders();
  curl_mime* form = curl_mime_init(transfer.handle());
  curl_mimepart* part = curl_mime_addpart(form);
  curl_mime_name(part, kUploadPartName);
  // libcurl calls readFromFile from inside run(), so both file and form must stay valid until
  // run() has returned; they are released only after that.
  curl_mime_data_cb(part, size, readFromFile, nullptr, nullptr, file);
  transfer.set(CURLOPT_MIMEPOST, form);
  std::string reply;
  transfer.set(CURLOPT_WRITEFUNCTION, appendToString);
  transfer.set(CURLOPT_WRITEDATA, &reply);
  const CURLcode code = transfer.run();
  curl_mime_free(form);
  std::fclose(file);
  if (code != CURLE_OK) return failed(code, "curl_easy_perform", transfer.errorText(code), "Http function: ");
  response = std::move(reply);
  VQTimeTrace::logFileUploaded(start, VQTimeTrace::monotonicMicros(), localPath_, size);
  return transfer.status();
}

// Opening with "wb" empties the target before any connection is made, so an earlier copy is gone
// even when the host cannot be reached. An HTTP error is not a transfer failure here: the body of
// a 404 reply lands in the file and 404 is returned, so callers must check the status before using
// the file.
long VQHttpRequest::download(const ProgressFunction& progress) {
  const int64_t start = VQTimeTrace::monotonicMicros();
  if (url_.empty() || localPath_.empty()) return kNotStarted;
  std::FILE* file = std::fopen(localPath_.c_str(), "wb");
  if (file == nullptr) return kNotStarted;
  {
    std::lock_guard lock(headers_.mutex);
    headers_.items.push_back(kDownloadHeader);
  }
  Transfer transfer(*this, headers_);
  transfer.setHeaders();
  transfer.setProgress(&progress);
  transfer.set(CURLOPT_FOLLOWLOCATION, 1L);
  transfer.set(CURLOPT_WRITEFUNCTION, writeToFile);
  transfer.set(CURLOPT_WRITEDATA, file);
  CURLcode code = transfer.run();
  // stdio may still hold buffered bytes, so a full disk can first show up in fclose. If the
  // transfer itself succeeded, that becomes CURLE_WRITE_ERROR and the caller gets
  // kTransportFailed.
  const bool closed = std::fclose(file) == 0;
  if (code == CURLE_OK && !closed) code = CURLE_WRITE_ERROR;
  if (code != CURLE_OK) return failed(code, "curl_easy_perform", transfer.errorText(code), "Http function: ");
  VQTimeTrace::logFileDownloaded(start, VQTimeTrace::monotonicMicros(), url_, VQUtils::fileSize(localPath_));
  return transfer.status();
}

}  // namespace velquo
