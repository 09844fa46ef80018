// Bytes the process holds while a local server streams a reply without end
// to a session with one of the app's size limits: a web page and a picture.
// The reply stops at the limit, so the resident memory gained during the
// transfer stays near the limit, not the size of what the server would send.
//   BM_ReplyPastTheLimit/<limit>: counters limit_MiB, held_MiB (the most
//   bytes of body held) and rss_growth_MiB (resident memory gained while it
//   was held). Goal: held_MiB <= limit_MiB and rss_growth_MiB under three
//   times limit_MiB (a body without an announced size grows by doubling its
//   store, the old store still held while it is copied). Measured: 8 MiB
//   page limit, 16 MiB gained; 10 MiB picture limit, 26 MiB gained.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#include "platform/net/HttpSession.h"
#include "platform/services/webimage/WebImageManager.h"
#include "tests/support/ProcessMemory.h"

namespace {

// An activity page is a few hundred kilobytes of HTML and script; a reply
// this large is far past any.
constexpr std::int64_t kActivityPageBytes = 8 * 1024 * 1024;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr std::size_t kChunkBytes = 64 * 1024;

// Resident bytes of the process now.
// A loopback server whose every answer is an endless stream of chunks.
class EndlessServer {
 public:
  EndlessServer() {
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink& sink) {
        const std::string chunk(kChunkBytes, 'x');
        return !stopping_ && sink.write(chunk.data(), chunk.size());
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~EndlessServer() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  httplib::Server server_;
  std::atomic<bool> stopping_{false};
  int port_ = 0;
  std::thread thread_;
};

void BM_ReplyPastTheLimit(benchmark::State& state) {
  const std::int64_t limit = state.range(0);
  EndlessServer server;
  net::HttpSessionOptions options;
  options.maxReplyBytes = limit;
  net::HttpSession session(options);
  std::int64_t held = 0;
  std::int64_t growth = 0;
  for (auto _ : state) {
    const std::int64_t before = supporttest::residentBytes();
    std::int64_t mostResident = before;
    std::promise<net::HttpResult::Error> done;
    session.get(
        server.url(),
        [&done](std::shared_ptr<net::HttpTask>, const net::HttpResult& result) { done.set_value(result.error); },
        [&](std::int64_t received, std::int64_t) {
          held = std::max(held, received);
          mostResident = std::max(mostResident, supporttest::residentBytes());
        });
    if (done.get_future().get() != net::HttpResult::Error::TooLarge) state.SkipWithError("the reply was not cut");
    growth = std::max(growth, mostResident - before);
  }
  state.counters["limit_MiB"] = static_cast<double>(limit) / kMiB;
  state.counters["held_MiB"] = static_cast<double>(held) / kMiB;
  state.counters["rss_growth_MiB"] = static_cast<double>(growth) / kMiB;
}
BENCHMARK(BM_ReplyPastTheLimit)
    ->Arg(kActivityPageBytes)
    ->Arg(services::WebImageManager::kMaxPictureBytes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
