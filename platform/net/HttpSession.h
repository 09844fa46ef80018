#pragma once
// An HTTP client session over libcurl: GET and multipart/form-data POST with
// raw-byte replies, and cancellation of every running task. It speaks http
// and https only, also on redirects. One worker thread
// drives all transfers of the session; completions are called on that worker
// thread, so callers hop to the queue they need (the app uses the main queue).
//
// Thread safety: every member may be called from any thread. A completion is
// called exactly once per task, also for a cancelled one.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace net {

// Transport limits of a session. The defaults: a generous connect limit, a
// request that receives nothing for a minute ends, and no request lasts
// longer than two minutes in all, however it trickles.
struct HttpSessionOptions {
  static constexpr double kDefaultNoDataTimeoutSeconds = 60.0;
  static constexpr double kDefaultRequestTimeoutSeconds = 120.0;

  double connectTimeoutSeconds = 60.0;
  // The whole request, from its start to the reply's last byte: a server
  // that keeps sending a byte now and then (never silent for the no-data
  // limit) still ends there, with a transport error. 0 means no limit.
  double requestTimeoutSeconds = kDefaultRequestTimeoutSeconds;
  // An extra certificate authority file trusted besides the system's (tests run
  // HTTPS peers with self-signed certificates). Checks stay on either way.
  std::string extraCaFile;
  // A request that moves no byte, sent or received, for this long (a server
  // that accepts and never answers, or stalls mid-reply) ends with a
  // transport error. 0 means no limit.
  double noDataTimeoutSeconds = kDefaultNoDataTimeoutSeconds;
  // The most bytes a reply body may hold; a larger one ends, as soon as its
  // announced size or its bytes pass the limit, with Error::TooLarge and
  // nothing of it kept. 0 means no limit.
  std::int64_t maxReplyBytes = 0;
};

// One part of a multipart/form-data body.
struct FormPart {
  std::string name;
  std::string data;         // text in UTF-8, or raw bytes
  std::string fileName;     // set for a file part
  std::string contentType;  // set for a file part
};

// Per-request choices of a GET.
struct HttpRequestOptions {
  // Extra request header lines, "Name: value".
  std::vector<std::string> headers;
  // false: a redirect is answered as it came (status 3xx with its "location"
  // header, a Status failure), so the caller can check every hop before
  // following it, or refuse redirects altogether.
  bool followRedirects = true;
  // This request's limits and trusted authority in place of the session's:
  // callers that share one session (and its one worker) keep their own.
  std::optional<HttpSessionOptions> limits;
};

// The outcome of one request.
struct HttpResult {
  enum class Error { None, Transport, Status, Cancelled, TooLarge };

  Error error = Error::None;
  long status = 0;                            // HTTP status, 0 without a reply
  std::string body;                           // raw reply bytes
  // Names lower-cased. A header sent several times ("set-cookie") keeps
  // every value, joined by "\n" (a character no header value holds).
  std::map<std::string, std::string> headers;
  std::string errorDescription;

  // A success is a reply with a status in 200-299 and no transport error.
  bool ok() const { return error == Error::None; }
  std::string header(const std::string& lowerCaseName) const;
};

// A request of a session. Once the reply has arrived (before the completion
// runs) it also tells the reply's HTTP status and headers, as a data task's
// response does.
class HttpTask {
 public:
  explicit HttpTask(std::uint64_t identifier) : identifier_(identifier) {}
  std::uint64_t identifier() const { return identifier_; }

  // 0 and no headers until a reply has arrived.
  long statusCode() const;
  std::string responseHeader(const std::string& lowerCaseName) const;

 private:
  friend class HttpSession;
  void setResponse(long status, std::map<std::string, std::string> headers);

  std::uint64_t identifier_;
  mutable std::mutex mutex_;
  long status_ = 0;
  std::map<std::string, std::string> headers_;
};

class HttpSession {
 public:
  // The result is the completion's to take from (its body moved on rather
  // than copied): the session is done with it.
  using Completion = std::function<void(std::shared_ptr<HttpTask>, HttpResult&)>;
  // Bytes of the body received so far and the size the reply announced (-1
  // when it announced none); called on the worker thread after each piece
  // of the body, so `received` never goes down.
  using Progress = std::function<void(std::int64_t received, std::int64_t expected)>;

  explicit HttpSession(HttpSessionOptions options = {});
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  std::shared_ptr<HttpTask> get(const std::string& url, Completion completion, Progress progress = nullptr);
  std::shared_ptr<HttpTask> get(const std::string& url, const HttpRequestOptions& request, Completion completion,
                                Progress progress = nullptr);
  std::shared_ptr<HttpTask> postMultipart(const std::string& url, std::vector<FormPart> parts,
                                          Completion completion);
  // The same with per-request choices (extra headers, redirects).
  std::shared_ptr<HttpTask> postMultipart(const std::string& url, std::vector<FormPart> parts,
                                          const HttpRequestOptions& request, Completion completion);

  // Cancels every task asked before this call and still running; each
  // completes with Error::Cancelled. A task asked after it runs: the
  // session stays usable.
  void cancelAll();
  // Cancels one task if it is still running; it completes with
  // Error::Cancelled. A finished task is left alone.
  void cancel(const std::shared_ptr<HttpTask>& task);

  // Number of tasks whose completion has not yet returned (the activity
  // indicator reads it).
  std::size_t runningCount() const;
  // Waits until no task is running, that is until every completion has
  // returned, or until `limit` passes. True when the session is idle.
  bool waitUntilIdle(std::chrono::milliseconds limit) const;

 private:
  struct Transfer;

  // The request's headers, redirect choice and limits on its transfer.
  void applyRequest(Transfer& transfer, const HttpRequestOptions& request) const;
  std::shared_ptr<HttpTask> start(std::unique_ptr<Transfer> transfer);
  void run();
  void addPending();
  void finishDone();
  void finish(Transfer* transfer, HttpResult result);
  // Cancels the running tasks numbered below `below`.
  void cancelRunning(std::uint64_t below);
  // True when libcurl's time-out `code` is the whole request's deadline, not
  // the connect limit.
  static bool passedDeadline(const Transfer& transfer, int code);
  static std::string deadlineDescription(const HttpSessionOptions& options);
  // Ends the running tasks that moved no byte for the no-data limit; answers
  // how long the worker may wait before the next could pass it.
  std::chrono::milliseconds endStalled();
  // Cancels the running tasks whose identifiers were asked for.
  void cancelChosen();

  HttpSessionOptions options_;
  void* multi_ = nullptr;
  std::atomic<std::uint64_t> nextIdentifier_{1};
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> pending_;
  std::map<void*, std::unique_ptr<Transfer>> running_;
  std::uint64_t cancelBelow_ = 0;  // cancelAll: the tasks numbered below it go (0: none)
  std::vector<std::uint64_t> cancelIdentifiers_;
  bool stopping_ = false;
  std::atomic<std::size_t> count_{0};
  // Guards the count's last decrement against a waiter checking it.
  mutable std::mutex idleMutex_;
  mutable std::condition_variable idle_;
  std::thread worker_;
};

}  // namespace net
