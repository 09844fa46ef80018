/*
 * Runs an HttpSession against real servers on loopback and checks what each request ends with:
 * body, headers, status or kind of error. A test declares its server first, then its session, then
 * its calls. A Call turns the session's completion callback into a future, and await() waits on
 * that future. The server counts form posts and can hold a request open until its gate opens,
 * which gives the tests of cancelling and of silence a request that stays unanswered. Completions
 * point into their Call, so its future has to be awaited before the Call leaves scope.
 */
#include "platform/net/HttpSession.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "tests/peers/common/LocalHttpServer.h"
#include "tests/support/Gate.h"
#include "tests/support/Timeouts.h"

namespace {

// A real HTTP server on 127.0.0.1 with a few routes.
class LocalServer {
 public:
  LocalServer() {
    server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Sign", "abc");
      res.set_content("hello", "text/plain");
    });
    server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("{\"flag\":1}", "application/json");
    });
    server_.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    // Echoes each part as name=content(filename); so that a test can check the upload from the
    // reply alone. req.files is a multimap, so the echo comes in order of part name, whatever
    // order the parts were sent in.
    server_.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
      ++formPosts;
      std::string echo;
      for (const auto& [name, file] : req.files) echo += name + "=" + file.content + "(" + file.filename + ");";
      res.set_content(echo, "text/plain");
    });
    // 1000 bytes, announced by their length or sent in chunks without one.
    server_.Get("/sized", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(kBodyBytes, 'x'), "text/plain");
    });
    server_.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
      // Without an announced length the client can learn the size only by counting. The two writes
      // of 500 bytes mean a limit of 999 is still unbroken after the first half.
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        const std::string half(kBodyBytes / 2, 'x');
        sink.write(half.data(), half.size());
        sink.write(half.data(), half.size());
        sink.done();
        return true;
      });
    });
    // 307 tells the client to repeat the same method and body at the new place, so a client that
    // follows it posts the form to /form and raises formPosts.
    server_.Post("/post-moved", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/form", 307);
    });
    // Blocks the server's worker thread until the gate opens, which happens in the destructor.
    // Within a test body no answer ever comes from this route.
    const auto hang = [this](const httplib::Request&, httplib::Response& res) {
      released_.wait();
      res.set_content("late", "text/plain");
    };
    server_.Get("/hang", hang);
    server_.Post("/hang", hang);
    // Binding before the thread starts means url() knows its port once the constructor returns,
    // and a request sent before the thread runs finds a socket to queue on.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // The gate has to open first. A handler still waiting in /hang would keep listen_after_bind()
  // from returning, and the join would then never end.
  ~LocalServer() {
    released_.open();
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  static constexpr std::size_t kBodyBytes = 1000;
  // Atomic because the handler raises it on a server thread while the test reads it on its own.
  std::atomic<int> formPosts{0};

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  supporttest::Gate released_;
};

// Takes the result out of the future, so it works once for each Call: after get() the future is no
// longer valid.
net::HttpResult await(std::future<net::HttpResult>& future) {
  EXPECT_EQ(future.wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
  return future.get();
}

// One request's completion as a future. The promise must be declared before the future, which is
// made from it. The completion captures this, so a Call stays where it is while its request runs,
// and it serves a single request because a second set_value would throw.
struct Call {
  std::promise<net::HttpResult> promise;
  std::future<net::HttpResult> future = promise.get_future();
  net::HttpSession::Completion completion() {
    return [this](std::shared_ptr<net::HttpTask>, const net::HttpResult& result) { promise.set_value(result); };
  }
};

}  // namespace

TEST(HttpSessionTest, GetReturnsBodyAndLowerCasedHeaders) {
  LocalServer server;
  net::HttpSession session;
  Call call;
  session.get(server.url("/text"), call.completion());
  auto result = await(call.future);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.body, "hello");
  // The server sent the name as "Sign"; the lookup in lower case finds it.
  EXPECT_EQ(result.header("sign"), "abc");
}

TEST(HttpSessionTest, RedirectIsFollowed) {
  LocalServer server;
  net::HttpSession session;
  Call call;
  session.get(server.url("/moved"), call.completion());
  // "hello" is the body of /text, which /moved does not send itself, so it can only come from
  // following the redirect.
  EXPECT_EQ(await(call.future).body, "hello");
}

// Two ways to fail, in flight together on one session. A server that answers 500 gives Status and
// keeps the code, while a connection that cannot be made gives Transport.
TEST(HttpSessionTest, FailuresAreReportedByKind) {
  LocalServer server;
  net::HttpSession session;
  Call status, refused;
  session.get(server.url("/fail"), status.completion());
  // Port 1 on loopback: nothing listens there.
  session.get("http://127.0.0.1:1/", refused.completion());
  auto statusResult = await(status.future);
  EXPECT_EQ(statusResult.error, net::HttpResult::Error::Status);
  EXPECT_EQ(statusResult.status, 500);
  EXPECT_EQ(await(refused.future).error, net::HttpResult::Error::Transport);
}

TEST(HttpSessionTest, MultipartPostSendsOnePartPerParameter) {
  LocalServer server;
  net::HttpSession session;
  Call call;
  session.postMultipart(server.url("/form"),
                        {{"a", "1", "", ""}, {"name", "旅行", "", ""}, {"pic", std::string("\0\x01", 2), "p.jpg", "image/jpeg"}},
                        call.completion());
  auto result = await(call.future);
  // The two text parts carry no file name and so echo with empty brackets. The explicit length 2
  // keeps the NUL byte, where a plain C string would end at once, and so shows that binary content
  // passes unchanged.
  EXPECT_EQ(result.body, std::string("a=1();name=旅行();pic=") + std::string("\0\x01", 2) + "(p.jpg);");
}

TEST(HttpSessionTest, CancelAllCompletesRunningTasksAndSessionStaysUsable) {
  LocalServer server;
  net::HttpSession session;
  Call hanging;
  session.get(server.url("/hang"), hanging.completion());
  // The server will not answer while the test runs, so only the cancel can finish this request. It
  // also needs get() to have counted the task as running before it returned, or cancelAll() would
  // miss it.
  session.cancelAll();
  EXPECT_EQ(await(hanging.future).error, net::HttpResult::Error::Cancelled);
  Call after;
  session.get(server.url("/text"), after.completion());
  EXPECT_TRUE(await(after.future).ok());
  // A task counts as running until its completion has returned.
  EXPECT_TRUE(session.waitUntilIdle(supporttest::kLocalEventLimit));
  EXPECT_EQ(session.runningCount(), 0u);
}

// The status and headers can be read from the task inside its completion, and the status also from
// the handle get() returned. /fail sends no Sign header, which reads as an empty string.
TEST(HttpSessionTest, TaskTellsTheReplysStatusAndHeadersByItsCompletion) {
  LocalServer server;
  net::HttpSession session;
  struct Seen {
    long status;
    std::string sign;
  };
  for (const auto& [path, status, sign] : {std::tuple{"/text", 200L, "abc"}, std::tuple{"/fail", 500L, ""}}) {
    // A promise takes one value, so each round makes its own.
    std::promise<Seen> seen;
    auto future = seen.get_future();
    auto task = session.get(server.url(path), [&seen](std::shared_ptr<net::HttpTask> done, const net::HttpResult&) {
      seen.set_value({done->statusCode(), done->responseHeader("sign")});
    });
    ASSERT_EQ(future.wait_for(supporttest::kLocalEventLimit), std::future_status::ready);
    Seen result = future.get();
    EXPECT_EQ(result.status, status) << path;
    EXPECT_EQ(result.sign, sign) << path;
    EXPECT_EQ(task->statusCode(), status) << path;
  }
}

TEST(HttpSessionTest, RequestTheServerNeverAnswersEndsAfterTheNoDataTimeOut) {
  LocalServer server;
  net::HttpSessionOptions options;
  options.noDataTimeoutSeconds = 0.5;
  net::HttpSession session(options);
  // The POST's form going out is data; the wait for the answer after it is not.
  Call get, post;
  session.get(server.url("/hang"), get.completion());
  session.postMultipart(server.url("/hang"), {{"form", std::string(64 * 1024, 'f'), "", ""}}, post.completion());
  for (Call* call : {&get, &post}) {
    // Asserted here instead of using await(), so that a request that never ends stops the test
    // before get() would block on it.
    ASSERT_EQ(call->future.wait_for(supporttest::kLocalEventLimit), std::future_status::ready)
        << "the request never ended";
    auto result = call->future.get();
    EXPECT_EQ(result.error, net::HttpResult::Error::Transport);
    // No status line arrived before the limit, so there is no code to report.
    EXPECT_EQ(result.status, 0);
  }
}

// A reply that never falls silent for the no-data limit still ends at the
// whole request's deadline, and by default every session has one.
TEST(HttpSessionTest, ReplyThatTricklesEndsAtTheRequestDeadline) {
  EXPECT_GT(net::HttpSessionOptions{}.requestTimeoutSeconds, 0);
  peers::PeerReply trickling{200, "slow"};
  // A gap of 100 ms stays well below the 0.5 s no-data limit set further down, so that limit
  // cannot end the request and the 1 s deadline has to.
  trickling.trickleIntervalMs = 100;
  peers::LocalHttpServer server(
      {peers::LocalHttpServer::Method::Get},
      [&](const httplib::Request& req, httplib::Response& res) { server.send(req, trickling, "text/plain", res); });
  ASSERT_TRUE(server.start(0));
  net::HttpSessionOptions options;
  options.noDataTimeoutSeconds = 0.5;
  options.requestTimeoutSeconds = 1;
  net::HttpSession session(options);
  Call call;
  session.get(server.origin() + "/", call.completion());
  auto result = await(call.future);
  EXPECT_EQ(result.error, net::HttpResult::Error::Transport);
  // Both time limits report Transport; the description is what tells the deadline from the no-data
  // limit. The part of the reply that did arrive is not handed over.
  EXPECT_EQ(result.errorDescription, "no complete reply within 1 s");
  EXPECT_TRUE(result.body.empty());
}

TEST(HttpSessionTest, ReplyPastTheSizeLimitIsOneTooLargeFailure) {
  LocalServer server;
  struct Case {
    const char* path;
    std::int64_t limit;
    net::HttpResult::Error error;
  };
  // The limit is the largest size still accepted: 1000 bytes fail under 999 and pass under 1000,
  // whether the length was announced or not. A limit of 0 means no limit.
  const std::int64_t size = LocalServer::kBodyBytes;
  for (const Case& c : {Case{"/sized", size - 1, net::HttpResult::Error::TooLarge},
                        Case{"/sized", size, net::HttpResult::Error::None},
                        Case{"/chunked", size - 1, net::HttpResult::Error::TooLarge},
                        Case{"/chunked", size, net::HttpResult::Error::None},
                        Case{"/chunked", 0, net::HttpResult::Error::None}}) {
    net::HttpSessionOptions options;
    options.maxReplyBytes = c.limit;
    net::HttpSession session(options);
    Call call;
    session.get(server.url(c.path), call.completion());
    auto result = await(call.future);
    EXPECT_EQ(result.error, c.error) << c.path << " " << c.limit;
    // A reply that is too large gives an empty body, not the bytes read up to the limit.
    EXPECT_EQ(result.body.size(), c.error == net::HttpResult::Error::None ? size : 0) << c.path << " " << c.limit;
  }
}

// Callers sharing one session keep their own limits: a request that brings
// limits runs under them, the others under the session's.
TEST(HttpSessionTest, ARequestsOwnLimitsTakeThePlaceOfTheSessions) {
  LocalServer server;
  net::HttpSessionOptions options;
  // One byte too few for /sized, so the plain request must fail while the one that brings a limit
  // of 1000 gets the same page whole.
  options.maxReplyBytes = LocalServer::kBodyBytes - 1;
  net::HttpSession session(options);
  net::HttpRequestOptions roomy;
  // The limits start from a default set, not from this session's values, so the fields left alone
  // hold the defaults. Here that includes the size limit of the impatient request.
  roomy.limits = net::HttpSessionOptions{};
  roomy.limits->maxReplyBytes = LocalServer::kBodyBytes;
  net::HttpRequestOptions impatient;
  impatient.limits = net::HttpSessionOptions{};
  impatient.limits->noDataTimeoutSeconds = 0.5;
  Call sessions, own, stalled;
  session.get(server.url("/sized"), sessions.completion());
  session.get(server.url("/sized"), roomy, own.completion());
  session.get(server.url("/hang"), impatient, stalled.completion());
  EXPECT_EQ(await(sessions.future).error, net::HttpResult::Error::TooLarge);
  EXPECT_EQ(await(own.future).body.size(), LocalServer::kBodyBytes);
  const net::HttpResult result = await(stalled.future);
  EXPECT_EQ(result.error, net::HttpResult::Error::Transport);
  EXPECT_EQ(result.errorDescription, "no data for 0.5 s");
}

TEST(HttpSessionTest, PostThatRefusesRedirectsEndsOnTheRedirectAndSendsTheFormNowhereElse) {
  LocalServer server;
  net::HttpSession session;
  Call call;
  net::HttpRequestOptions request;
  request.followRedirects = false;
  session.postMultipart(server.url("/post-moved"), {{"sign", "secret", "", ""}}, request, call.completion());
  auto result = await(call.future);
  // With redirects refused, the 307 is the final answer and counts as a failed status. Its
  // location header stays readable, so the caller can decide what to do with it.
  EXPECT_EQ(result.error, net::HttpResult::Error::Status);
  EXPECT_EQ(result.status, 307);
  EXPECT_EQ(result.header("location"), "/form");
  // Following the redirect would have posted the form a second time, to /form, and made this 1.
  EXPECT_EQ(server.formPosts.load(), 0);
}
