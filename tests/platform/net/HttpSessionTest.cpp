#include "platform/net/HttpSession.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

constexpr auto kWaitLimit = std::chrono::seconds(5);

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
    server_.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      std::string echo;
      for (const auto& [name, file] : req.files) echo += name + "=" + file.content + "(" + file.filename + ");";
      res.set_content(echo, "text/plain");
    });
    server_.Get("/hang", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait(lock, [this] { return release_; });
      res.set_content("late", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~LocalServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

net::HttpResult await(std::future<net::HttpResult>& future) {
  EXPECT_EQ(future.wait_for(kWaitLimit), std::future_status::ready);
  return future.get();
}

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
  EXPECT_EQ(result.header("sign"), "abc");
}

TEST(HttpSessionTest, RedirectIsFollowed) {
  LocalServer server;
  net::HttpSession session;
  Call call;
  session.get(server.url("/moved"), call.completion());
  EXPECT_EQ(await(call.future).body, "hello");
}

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
  EXPECT_EQ(result.body, std::string("a=1();name=旅行();pic=") + std::string("\0\x01", 2) + "(p.jpg);");
}

TEST(HttpSessionTest, CancelAllCompletesRunningTasksAndSessionStaysUsable) {
  LocalServer server;
  net::HttpSession session;
  Call hanging;
  session.get(server.url("/hang"), hanging.completion());
  session.cancelAll();
  EXPECT_EQ(await(hanging.future).error, net::HttpResult::Error::Cancelled);
  Call after;
  session.get(server.url("/text"), after.completion());
  EXPECT_TRUE(await(after.future).ok());
  // A task counts as running until its completion has returned.
  EXPECT_TRUE(session.waitUntilIdle(kWaitLimit));
  EXPECT_EQ(session.runningCount(), 0u);
}

TEST(HttpSessionTest, TaskTellsTheReplysStatusAndHeadersByItsCompletion) {
  LocalServer server;
  net::HttpSession session;
  struct Seen {
    long status;
    std::string sign;
  };
  for (const auto& [path, status, sign] : {std::tuple{"/text", 200L, "abc"}, std::tuple{"/fail", 500L, ""}}) {
    std::promise<Seen> seen;
    auto future = seen.get_future();
    auto task = session.get(server.url(path), [&seen](std::shared_ptr<net::HttpTask> task, const net::HttpResult&) {
      seen.set_value({task->statusCode(), task->responseHeader("sign")});
    });
    ASSERT_EQ(future.wait_for(kWaitLimit), std::future_status::ready);
    Seen result = future.get();
    EXPECT_EQ(result.status, status) << path;
    EXPECT_EQ(result.sign, sign) << path;
    EXPECT_EQ(task->statusCode(), status) << path;
  }
}
