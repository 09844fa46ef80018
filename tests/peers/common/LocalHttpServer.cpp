#include "tests/peers/common/LocalHttpServer.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>

#include "tests/support/Timeouts.h"

namespace peers {

namespace {

constexpr const char* kHost = "127.0.0.1";
// How long start() waits for the server thread to accept.
constexpr auto kStartWait = supporttest::scaled(std::chrono::milliseconds(2000));
// Workers serving connections. The library gives each connection a worker
// for as long as the client keeps it alive (up to its keep-alive time, five
// seconds), and the app's transport keeps every connection it opened for a
// POST; a burst of requests past the library's default (eight) would wait
// for a kept connection to time out, past the tests' request time-out.
constexpr std::size_t kWorkers = 32;
// Descriptors searched for the connections a peer accepted.
constexpr int kMaxScannedDescriptor = 4096;

// Calls `act` with each descriptor of this process that is a connection
// accepted on `port`, and its client's port, until `act` answers true. The
// server library does not hand out its sockets, so they are found by their
// two ports.
void forEachAcceptedConnection(int port, const std::function<bool(int fd, int clientPort)>& act) {
  for (int fd = 0; fd < kMaxScannedDescriptor; ++fd) {
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t localLength = sizeof(local);
    socklen_t peerLength = sizeof(peer);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port) {
      continue;
    }
    if (act(fd, ntohs(peer.sin_port))) return;
  }
}

// The server library builds some tables the first time a request needs them
// (its method set, its route pattern's matcher, its multipart parser's
// patterns) behind a one-time check compiled into the library. The thread
// checker cannot see that check, so a table built by one worker and read by
// another looks like a race. One throwaway server per process builds them
// before any peer serves: its threads are joined before a peer's threads
// start, which orders every later read after the build.
void buildLibraryTables() {
  static std::once_flag once;
  std::call_once(once, [] {
    httplib::Server server;
    const auto answer = [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); };
    server.Get(".*", answer);
    server.Post(".*", answer);
    const int port = server.bind_to_any_port(kHost);
    if (port <= 0) return;
    std::thread thread([&] { server.listen_after_bind(); });
    {
      httplib::Client client(kHost, port);
      client.Get("/");
      client.Post("/", httplib::MultipartFormDataItems{{"part", "x", "part.txt", "text/plain"}});
    }
    server.stop();
    thread.join();
  });
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::vector<Method> methods, Handler handler)
    : methods_(std::move(methods)), handler_(std::move(handler)) {}

LocalHttpServer::~LocalHttpServer() { stop(); }

bool LocalHttpServer::start(int port) { return listen(std::make_unique<httplib::Server>(), "http", port); }

bool LocalHttpServer::startHttps(X509* certificate, EVP_PKEY* key, int port) {
  auto server = std::make_unique<httplib::SSLServer>(certificate, key);
  if (!server->is_valid()) return false;
  return listen(std::move(server), "https", port);
}

bool LocalHttpServer::listen(std::unique_ptr<httplib::Server> server, const char* scheme, int port) {
  stop();
  buildLibraryTables();
  server_ = std::move(server);
  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  scheme_ = scheme;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handler_(req, res); };
  for (Method method : methods_) {
    switch (method) {
      case Method::Get: server_->Get(".*", handler); break;
      case Method::Post: server_->Post(".*", handler); break;
      case Method::Put: server_->Put(".*", handler); break;
      case Method::Delete: server_->Delete(".*", handler); break;
    }
  }
  port_ = port > 0 ? (server_->bind_to_port(kHost, port) ? port : -1) : server_->bind_to_any_port(kHost);
  if (port_ <= 0) {
    port_ = 0;
    server_.reset();
    return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  const auto deadline = std::chrono::steady_clock::now() + kStartWait;
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  return server_->is_running();
}

void LocalHttpServer::stop() {
  if (!server_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  server_->stop();
  // A kept-alive connection's thread waits out the library's keep-alive
  // time (seconds) for a next request before it sees the stop; ending the
  // connections lets it go at once.
  forEachAcceptedConnection(port_, [](int fd, int) {
    ::shutdown(fd, SHUT_RDWR);
    return false;
  });
  if (thread_.joinable()) thread_.join();
  server_.reset();
  port_ = 0;
}

std::string LocalHttpServer::origin() const {
  return scheme_ + "://" + kHost + ":" + std::to_string(port_);
}

void LocalHttpServer::send(const httplib::Request& req, const PeerReply& reply, const std::string& contentType,
                           httplib::Response& res) {
  if (reply.delayMs > 0) {
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [this] { return stopping_; });
  }
  if (reply.dropWithoutAnswer) {
    drop(req);
    return;
  }
  res.status = reply.status;
  if (reply.closeConnection) {
    // Announce a body, then fail the write: the client sees the connection
    // close before the reply is complete.
    res.set_content_provider(reply.body.size() + 1, contentType,
                             [](size_t, size_t, httplib::DataSink&) { return false; });
    return;
  }
  if (reply.cutAfterBytes >= 0) {
    const std::string sent = reply.body.substr(0, static_cast<size_t>(reply.cutAfterBytes));
    res.set_content_provider(reply.body.size(), contentType, [sent](size_t offset, size_t, httplib::DataSink& sink) {
      if (offset < sent.size()) return sink.write(sent.data() + offset, sent.size() - offset);
      return false;
    });
    return;
  }
  if (reply.trickleIntervalMs > 0 && !reply.body.empty()) {
    trickle(reply.body, std::chrono::milliseconds(reply.trickleIntervalMs), contentType, res);
    return;
  }
  res.set_content(reply.body, contentType);
}

void LocalHttpServer::trickle(const std::string& body, std::chrono::milliseconds interval,
                              const std::string& contentType, httplib::Response& res) {
  res.set_chunked_content_provider(contentType, [this, body, interval](size_t offset, httplib::DataSink& sink) {
    if (!sink.write(body.data() + offset % body.size(), 1)) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    return !stopped_.wait_for(lock, interval, [this] { return stopping_; });
  });
}

void LocalHttpServer::drop(const httplib::Request& req) const {
  // Putting /dev/null in the socket's place closes the connection (the
  // client reads the end of the stream) without the library noticing.
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) return;
  forEachAcceptedConnection(port_, [&](int fd, int clientPort) {
    if (clientPort != req.remote_port) return false;
    ::dup2(devNull, fd);
    return true;
  });
  ::close(devNull);
}

}  // namespace peers
