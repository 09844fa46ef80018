/*
 * Runs HTTP GETs and multipart POSTs through one libcurl multi handle on a worker thread. Callers
 * build a Transfer on their own thread and queue it in pending_. The worker moves it to running_,
 * drives it, and ends it through finish(), which calls the completion on that worker thread. The
 * queue, the stop flag and cancel requests pass between threads under mutex_, followed by a
 * wake-up of the worker, while running_ is touched by the worker alone and needs no lock. Success,
 * failure, cancellation and stalling share that one exit, which keeps the running count and
 * waitUntilIdle() right.
 */
#include "platform/net/HttpSession.h"
#include "platform/foundation/ThreadName.h"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <cctype>
#include <sstream>

namespace net {

namespace {

// The worker wakes at least this often even when no socket is active.
constexpr int kPollIntervalMilliseconds = 1000;
constexpr const char* kWebSchemes = "http,https";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for bytes above 127.
std::string lowerCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Text made only of blanks gives an empty string. For " text/html \r\n" first is 1 and last is 9,
// so 9 characters are kept.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

void initialiseCurlOnce() {
  // A function-local static is initialised once even when several threads create sessions at the
  // same time.
  static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)initialised;
}

}  // namespace

// The lookup is exact and the keys were lower-cased by onHeader(), so a name with capitals finds
// nothing. A missing header and an empty one both answer "".
std::string HttpResult::header(const std::string& lowerCaseName) const {
  auto it = headers.find(lowerCaseName);
  return it == headers.end() ? std::string() : it->second;
}

// The worker stores the status in finish(), just before the completion runs, so a caller polling
// earlier sees the initial value.
long HttpTask::statusCode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

std::string HttpTask::responseHeader(const std::string& lowerCaseName) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = headers_.find(lowerCaseName);
  return it == headers_.end() ? std::string() : it->second;
}

// Status and headers change under one lock, so they are replaced together.
void HttpTask::setResponse(long status, std::map<std::string, std::string> headers) {
  std::lock_guard<std::mutex> lock(mutex_);
  status_ = status;
  headers_ = std::move(headers);
}

// One request from queueing to completion. libcurl holds raw pointers to this object, so it stays
// at one heap address while its unique_ptr moves from pending_ to running_.
struct HttpSession::Transfer {
  std::shared_ptr<HttpTask> task;
  Completion completion;
  Progress progress;
  CURL* easy = nullptr;
  curl_mime* mime = nullptr;
  curl_slist* requestHeaders = nullptr;
  // Copied from the request by applyRequest() and read by start().
  bool followRedirects = true;
  // The limits and trust this transfer runs under: the session's, or the
  // request's own.
  HttpSessionOptions options;
  // Set by onBody() so that finishDone() can tell a refused reply from an ordinary write error.
  bool tooLarge = false;
  // When a byte last moved either way (or the transfer started).
  std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
  // The upload total libcurl last reported, kept to notice a change.
  curl_off_t uploaded = 0;
  HttpResult result;

  // The form and header list are used by the easy handle without being copied, so they live as
  // long as the transfer and are freed before the handle.
  ~Transfer() {
    if (mime) curl_mime_free(mime);
    if (requestHeaders) curl_slist_free_all(requestHeaders);
    if (easy) curl_easy_cleanup(easy);
  }

  // True when the reply's announced size or the bytes so far and `more`
  // pass the limit.
  bool passesLimit(curl_off_t expected, size_t more) const {
    // Zero or less means no limit, and a reply of exactly the limit passes. With a limit of 1000
    // and 900 bytes stored, 200 more make 1100 and are refused. An unknown announced size is -1,
    // which leaves only the byte count to decide.
    const std::int64_t most = options.maxReplyBytes;
    if (most <= 0) return false;
    return expected > most || static_cast<std::int64_t>(result.body.size() + more) > most;
  }

  static size_t onBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    transfer->lastActivity = std::chrono::steady_clock::now();
    curl_off_t expected = -1;
    curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    if (transfer->passesLimit(expected, size * count)) {
      // Answering fewer bytes than given ends the transfer at once.
      transfer->tooLarge = true;
      return 0;
    }
    // An announced size within a limit is taken at once, so the body does
    // not grow past it by doubling its store. Without a limit the announced
    // size is not trusted.
    if (transfer->options.maxReplyBytes > 0 && transfer->result.body.empty() && expected > 0) {
      transfer->result.body.reserve(static_cast<size_t>(expected));
    }
    transfer->result.body.append(data, size * count);
    if (transfer->progress) transfer->progress(static_cast<std::int64_t>(transfer->result.body.size()), expected);
    return size * count;
  }

  // Notes the request's bytes going out; received ones are noted where they arrive.
  static int onTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(self);
    // libcurl calls this regularly even when nothing moves, so only a changed total counts as
    // activity; otherwise a stalled transfer would never reach its no-data limit.
    if (uploaded != transfer->uploaded) {
      transfer->uploaded = uploaded;
      transfer->lastActivity = std::chrono::steady_clock::now();
    }
    // Any other answer would make libcurl abort the transfer.
    return 0;
  }

  static size_t onHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<Transfer*>(self);
    transfer->lastActivity = std::chrono::steady_clock::now();
    // The data is not null-terminated, so the length has to be given.
    const std::string line(data, size * count);
    // A new status line starts the headers of the next response (redirects,
    // interim replies): only the final response's headers are kept.
    if (line.rfind("HTTP/", 0) == 0) {
      transfer->result.headers.clear();
    } else if (auto colon = line.find(':'); colon != std::string::npos) {
      // Repeated headers are joined with a newline: "Set-Cookie: a=1" and "Set-Cookie: b=2" become
      // "a=1\nb=2" under "set-cookie". Only the first colon splits the line, so a URL in the value
      // stays whole.
      std::string& value = transfer->result.headers[lowerCased(trimmed(line.substr(0, colon)))];
      if (!value.empty()) value += '\n';
      value += trimmed(line.substr(colon + 1));
    }
    return size * count;
  }
};

// Needs the easy handle to exist and must run before start(), which reads the options and redirect
// choice stored here.
void HttpSession::applyRequest(Transfer& transfer, const HttpRequestOptions& request) const {
  // A request's own limits replace the session's as a whole; single fields are not merged.
  transfer.options = request.limits.value_or(options_);
  for (const std::string& line : request.headers) {
    transfer.requestHeaders = curl_slist_append(transfer.requestHeaders, line.c_str());
  }
  if (transfer.requestHeaders) curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, transfer.requestHeaders);
  transfer.followRedirects = request.followRedirects;
}

HttpSession::HttpSession(HttpSessionOptions options) : options_(std::move(options)) {
  initialiseCurlOnce();
  multi_ = curl_multi_init();
  // Started last because run() uses multi_ at once.
  worker_ = std::thread([this] {
    foundation::nameCurrentThread("net-http");
    run();
  });
}

// Transfers still queued or running are ended as cancelled, and their completions run on the
// worker before join() returns. The multi handle is freed only afterwards, since the worker uses
// it until then. Destroying the session from a completion would make the worker join itself.
HttpSession::~HttpSession() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  worker_.join();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::shared_ptr<HttpTask> HttpSession::get(const std::string& url, Completion completion, Progress progress) {
  return get(url, HttpRequestOptions{}, std::move(completion), std::move(progress));
}

std::shared_ptr<HttpTask> HttpSession::get(const std::string& url, const HttpRequestOptions& request,
                                           Completion completion, Progress progress) {
  auto transfer = std::make_unique<Transfer>();
  transfer->completion = std::move(completion);
  transfer->progress = std::move(progress);
  transfer->easy = curl_easy_init();
  // libcurl copies the URL, so the caller's string need not outlive this call.
  curl_easy_setopt(transfer->easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(transfer->easy, CURLOPT_HTTPGET, 1L);
  applyRequest(*transfer, request);
  return start(std::move(transfer));
}

std::shared_ptr<HttpTask> HttpSession::postMultipart(const std::string& url, std::vector<FormPart> parts,
                                                     Completion completion) {
  return postMultipart(url, std::move(parts), HttpRequestOptions{}, std::move(completion));
}

std::shared_ptr<HttpTask> HttpSession::postMultipart(const std::string& url, std::vector<FormPart> parts,
                                                     const HttpRequestOptions& request, Completion completion) {
  auto transfer = std::make_unique<Transfer>();
  transfer->completion = std::move(completion);
  transfer->easy = curl_easy_init();
  curl_easy_setopt(transfer->easy, CURLOPT_URL, url.c_str());
  transfer->mime = curl_mime_init(transfer->easy);
  for (const FormPart& part : parts) {
    curl_mimepart* field = curl_mime_addpart(transfer->mime);
    curl_mime_name(field, part.name.c_str());
    // The bytes are copied with an explicit length, so a part may contain zero bytes and the parts
    // may be freed once this method returns.
    curl_mime_data(field, part.data.data(), part.data.size());
    if (!part.fileName.empty()) curl_mime_filename(field, part.fileName.c_str());
    if (!part.contentType.empty()) curl_mime_type(field, part.contentType.c_str());
  }
  curl_easy_setopt(transfer->easy, CURLOPT_MIMEPOST, transfer->mime);
  applyRequest(*transfer, request);
  // A POST may change something on the server, so it never goes out on a
  // kept-alive connection: when the server has closed one, libcurl would send
  // the request again on a new connection, unseen by the caller. On a fresh
  // connection a close before the answer is one failure. GETs keep reusing
  // connections (this one's included, once the POST is done).
  curl_easy_setopt(transfer->easy, CURLOPT_FRESH_CONNECT, 1L);
  return start(std::move(transfer));
}

// Sets what GET and POST share, then hands ownership to the worker. The task is returned at once,
// and its completion may already have run by then.
std::shared_ptr<HttpTask> HttpSession::start(std::unique_ptr<Transfer> transfer) {
  CURL* easy = transfer->easy;
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, transfer->followRedirects ? 1L : 0L);
  // HTTP clients: no file, FTP or other scheme, first or after a redirect.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kWebSchemes);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kWebSchemes);
  // Keeps libcurl from using signals for its timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  const HttpSessionOptions& options = transfer->options;
  // libcurl takes whole milliseconds, so 2.5 s becomes 2500. A zero here selects libcurl's default
  // connect limit, while a zero total limit below means none.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutSeconds * 1000));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.requestTimeoutSeconds * 1000));
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onTransferInfo);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.get());
  // Without this libcurl never calls onTransferInfo(), and a long upload would look like a stall.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  if (!options.extraCaFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, options.extraCaFile.c_str());
  // Lets finishDone() get from the easy handle back to its Transfer.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());

  auto task = std::make_shared<HttpTask>(nextIdentifier_++);
  transfer->task = task;
  // Counted before the worker can see the transfer; otherwise a fast finish could lower the count
  // before it was raised.
  ++count_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back(std::move(transfer));
  }
  // Ends the worker's poll early. If it is not polling now, its next poll returns at once.
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  return task;
}

// Only leaves a request; the completions run later on the worker. If identifiers up to 7 have been
// handed out, the bound is 8 and tasks 1 to 7 are cancelled.
void HttpSession::cancelAll() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the tasks asked so far: one asked after this call runs.
    cancelBelow_ = nextIdentifier_.load();
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpSession::cancel(const std::shared_ptr<HttpTask>& task) {
  if (!task) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelIdentifiers_.push_back(task->identifier());
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

// Includes queued transfers and those whose completion is still running.
std::size_t HttpSession::runningCount() const { return count_.load(); }

// Answers false if tasks remain when the limit passes. A completion that starts another task keeps
// the count above zero, so the wait covers the follow-up too. Called from a completion, it would
// wait out the whole limit, because that task is still counted.
bool HttpSession::waitUntilIdle(std::chrono::milliseconds limit) const {
  std::unique_lock<std::mutex> lock(idleMutex_);
  return idle_.wait_for(lock, limit, [this] { return count_.load() == 0; });
}

void HttpSession::run() {
  auto* multi = static_cast<CURLM*>(multi_);
  for (;;) {
    bool stop = false;
    std::uint64_t cancelBelow = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop = stopping_;
      // Stopping cancels every identifier by using the largest possible bound.
      cancelBelow = stopping_ ? std::numeric_limits<std::uint64_t>::max() : cancelBelow_;
      cancelBelow_ = 0;
    }
    // Cancelling searches running_ alone, so queued transfers are moved there first. The bound was
    // read before the queue is emptied, so a task queued before cancelAll() is found, and on a
    // stop queued tasks still get their completions.
    addPending();
    if (cancelBelow > 0) cancelRunning(cancelBelow);
    cancelChosen();
    if (stop) return;
    int active = 0;
    curl_multi_perform(multi, &active);
    // Finished transfers leave before the stall check, so a reply that has just completed is not
    // reported as stalled.
    finishDone();
    const std::chrono::milliseconds wait = endStalled();
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
  }
}

void HttpSession::addPending() {
  std::vector<std::unique_ptr<Transfer>> added;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping keeps the lock short, so callers are not held up while handles are added.
    added.swap(pending_);
  }
  for (auto& transfer : added) {
    curl_multi_add_handle(static_cast<CURLM*>(multi_), transfer->easy);
    // std::move is only a cast here, so the key is read before the assignment empties the pointer.
    running_[transfer->easy] = std::move(transfer);
  }
}

void HttpSession::finishDone() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    Transfer* transfer = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    HttpResult result = std::move(transfer->result);
    // Tested first because a refused body also arrives as a libcurl error, which would hide the
    // real reason.
    if (transfer->tooLarge) {
      result.error = HttpResult::Error::TooLarge;
      result.errorDescription = "reply larger than " + std::to_string(transfer->options.maxReplyBytes) + " bytes";
      result.body.clear();
    } else if (message->data.result != CURLE_OK) {
      result.error = HttpResult::Error::Transport;
      result.errorDescription = passedDeadline(*transfer, message->data.result)
                                    ? deadlineDescription(transfer->options)
                                    : curl_easy_strerror(message->data.result);
      result.body.clear();
    } else {
      // The message is used only before finish(), since removing the handle from the multi handle
      // invalidates it.
      curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &result.status);
      // The body is kept here, unlike in the other failures, so a caller can read the server's
      // error text. A 302 also ends here when redirects are not followed.
      if (result.status < 200 || result.status > 299) {
        result.error = HttpResult::Error::Status;
        result.errorDescription = "HTTP status " + std::to_string(result.status);
      }
    }
    finish(transfer, std::move(result));
  }
}

// libcurl uses one code for the connect limit and the total limit, and this tells them apart. With
// a 10 s connect limit and a 60 s total, a timeout at 10 s without a connection answers false and
// keeps libcurl's own text.
bool HttpSession::passedDeadline(const Transfer& transfer, int code) {
  const double deadline = transfer.options.requestTimeoutSeconds;
  if (code != CURLE_OPERATION_TIMEDOUT || deadline <= 0) return false;
  // Once the connection (and its TLS) is up, the connect limit no longer runs.
  curl_off_t connectedMicroseconds = 0;
  curl_off_t elapsedMicroseconds = 0;
  curl_easy_getinfo(transfer.easy, CURLINFO_PRETRANSFER_TIME_T, &connectedMicroseconds);
  curl_easy_getinfo(transfer.easy, CURLINFO_TOTAL_TIME_T, &elapsedMicroseconds);
  return connectedMicroseconds > 0 || static_cast<double>(elapsedMicroseconds) / 1e6 >= deadline;
}

std::string HttpSession::deadlineDescription(const HttpSessionOptions& options) {
  // A stream prints 30 as "30", where std::to_string would give "30.000000".
  std::ostringstream description;
  description << "no complete reply within " << options.requestTimeoutSeconds << " s";
  return description.str();
}

void HttpSession::cancelRunning(std::uint64_t below) {
  // Collected first because finish() takes entries out of running_, which would break the loop
  // over it.
  std::vector<Transfer*> cancelled;
  for (const auto& [easy, transfer] : running_) {
    if (transfer->task->identifier() < below) cancelled.push_back(transfer.get());
  }
  for (Transfer* transfer : cancelled) {
    HttpResult result;
    result.error = HttpResult::Error::Cancelled;
    result.errorDescription = "cancelled";
    finish(transfer, std::move(result));
  }
}

// Ends transfers that moved no byte for their limit and answers how long the worker may sleep.
// With a 30 s limit and 29.4 s of silence the wait is 600 ms; it never exceeds the poll interval.
// Time spent in the queue counts, as the clock starts when the Transfer is created.
std::chrono::milliseconds HttpSession::endStalled() {
  std::chrono::milliseconds wait(kPollIntervalMilliseconds);
  const auto now = std::chrono::steady_clock::now();
  std::vector<Transfer*> stalled;
  for (const auto& [easy, transfer] : running_) {
    const double seconds = transfer->options.noDataTimeoutSeconds;
    // Zero or less turns the check off for this transfer.
    if (seconds <= 0) continue;
    const auto due = transfer->lastActivity + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(seconds));
    if (due <= now) {
      stalled.push_back(transfer.get());
    } else {
      // Rounded up, so the worker wakes once the limit has passed.
      wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(due - now));
    }
  }
  for (Transfer* transfer : stalled) {
    HttpResult result;
    result.error = HttpResult::Error::Transport;
    std::ostringstream description;
    description << "no data for " << transfer->options.noDataTimeoutSeconds << " s";
    result.errorDescription = description.str();
    finish(transfer, std::move(result));
  }
  return wait;
}

void HttpSession::cancelChosen() {
  std::vector<std::uint64_t> chosen;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock is released before completions run, because a completion may itself call cancel()
    // or start a task, and both take mutex_.
    chosen.swap(cancelIdentifiers_);
  }
  for (std::uint64_t identifier : chosen) {
    auto it = std::find_if(running_.begin(), running_.end(),
                           [identifier](const auto& entry) { return entry.second->task->identifier() == identifier; });
    // The task has already finished, or its identifier was listed twice.
    if (it == running_.end()) continue;
    HttpResult result;
    result.error = HttpResult::Error::Cancelled;
    result.errorDescription = "cancelled";
    finish(it->second.get(), std::move(result));
  }
}

// The single way out of running_, called on the worker with no lock held. The completion must not
// throw, as nothing on this thread catches it and the process would end.
void HttpSession::finish(Transfer* transfer, HttpResult result) {
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer->easy);
  // Taking the node out keeps the Transfer alive through its completion; it is freed when this
  // method returns.
  auto node = running_.extract(transfer->easy);
  // Stored first, so the task already answers its status and headers inside the completion.
  if (result.status != 0) node.mapped()->task->setResponse(result.status, result.headers);
  if (node.mapped()->completion) node.mapped()->completion(node.mapped()->task, result);
  // Counted out only after its completion ran, so no running task means
  // every completion has been called.
  {
    // Lowering the count under the waiter's mutex prevents a lost wake-up between its check of the
    // count and its going to sleep.
    std::lock_guard<std::mutex> lock(idleMutex_);
    --count_;
  }
  idle_.notify_all();
}

}  // namespace net
