#pragma once
// An HTTP or HTTPS server on 127.0.0.1 run on its own thread for the local
// peers: binds the given port (0: any free one), waits until it accepts,
// hands every request of the chosen methods to one handler, and on stop cuts
// short any reply still waiting out its delay and ends kept-alive connections.
//
// Thread safety: start() and stop() from the owner's thread; port(),
// origin() and send() from any thread, also the handler's.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace peers {

// The parts of a scripted reply every peer understands.
struct PeerReply {
  int status = 200;
  std::string body;
  // Milliseconds to wait before answering (cut short when the peer stops).
  int delayMs = 0;
  // Send the status line and headers, then close without the body.
  bool closeConnection = false;
  // Close the connection once the request is read, without a byte of
  // answer (as a server does with a kept-alive connection it times out).
  bool dropWithoutAnswer = false;
  // Announce the whole body, send only this many bytes of it, then close
  // (-1: send it all).
  long cutAfterBytes = -1;
  // A reply that never ends: the body's bytes go out one at a time, this
  // many milliseconds apart, round and round until the client or the peer
  // stops (0: the body at once).
  int trickleIntervalMs = 0;
};

class LocalHttpServer {
 public:
  enum class Method { Get, Post, Put, Delete };
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LocalHttpServer(std::vector<Method> methods, Handler handler);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // Plain HTTP; false when the port cannot be bound or the server does not
  // come up in time.
  bool start(int port);
  // HTTPS with the given certificate and key (not taken over).
  bool startHttps(X509* certificate, EVP_PKEY* key, int port);
  void stop();

  int port() const { return port_; }
  // "<scheme>://127.0.0.1:<port>".
  std::string origin() const;

  // Answers `req` with `reply` after its delay: the body with `contentType`,
  // a body announced and never sent when the reply closes the connection,
  // a body trickling without end, or nothing at all when it drops the
  // connection. Headers the caller set
  // on `res` stay.
  void send(const httplib::Request& req, const PeerReply& reply, const std::string& contentType,
            httplib::Response& res);

 private:
  bool listen(std::unique_ptr<httplib::Server> server, const char* scheme, int port);
  void trickle(const std::string& body, std::chrono::milliseconds interval, const std::string& contentType,
               httplib::Response& res);
  // Closes the request's connection at once; the server's later reads and
  // writes go to /dev/null and fail quietly.
  void drop(const httplib::Request& req) const;

  const std::vector<Method> methods_;
  const Handler handler_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::string scheme_ = "http";
  int port_ = 0;

  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
};

}  // namespace peers
