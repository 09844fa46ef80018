/*
 * Runs nginx as a child process on two loopback ports, one for RTMP and one for HTTP statistics.
 * Starting makes a temporary folder, picks the ports, writes the config, launches nginx from a
 * thread that stays parked afterwards, and probes both ports until they accept. Stopping ends and
 * reaps the child first and only then releases the parked thread, whose end would make the kernel
 * kill the child outright. The pid, ports and folder tie these steps together and have no lock.
 */
#include "tests/peers/rtmp/RtmpServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <vector>

namespace peers {
namespace {

using Clock = std::chrono::steady_clock;

// Longest wait for nginx to quit between two connection attempts while it
// comes up (nginx tells nobody when it listens, so its ports are tried).
constexpr int kListenProbeIntervalMs = 20;

bool canConnect(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Waits up to timeoutMs for the child to exit, woken by the kernel through a
// process descriptor rather than by checking again and again; true once it
// has exited (it is then reaped).
bool waitForExit(pid_t pid, int timeoutMs) {
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    // A process descriptor turns readable when its process exits, so poll returns early then and
    // otherwise after timeoutMs. A signal can interrupt poll with EINTR, hence the loop.
    pollfd exitEvent{pidfd, POLLIN, 0};
    while (::poll(&exitEvent, 1, timeoutMs) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
  }
  int status = 0;
  // WNOHANG makes waitpid return 0 while the child still runs, which gives false. Once it returns
  // the pid the child is reaped, and the number may be reused by the system.
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

int freeLocalPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  // The port is still 0 from the zeroed address, so bind lets the kernel choose one and
  // getsockname reads back which.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  // The socket is already closed, so nothing reserves the port for the caller and another process
  // may take it.
  return port;
}

ChildLauncher::~ChildLauncher() { release(); }

pid_t ChildLauncher::launch(std::vector<std::string> args) {
  release();
  std::vector<char*> argv;
  // argv borrows the strings of args, which stay in place because launch waits for the fork before
  // returning.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Taken before the fork, so the child can compare it with getppid() and notice that its parent
  // has gone.
  const pid_t parent = ::getpid();
  std::promise<pid_t> forked;
  std::future<pid_t> child = forked.get_future();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reset before the new thread starts; a value left true by release() would end that thread at
    // once and the child with it.
    release_ = false;
  }
  thread_ = std::thread([this, &argv, &forked, parent] {
    pid_t pid = ::fork();
    if (pid == 0) {
      // The child: only async-signal-safe calls until exec. It dies with
      // this thread, hence with the process; if the process died before
      // the request took hold, the child has a new parent and gives up. Its
      // output keeps away from the program's.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      int devNull = ::open("/dev/null", O_RDWR);
      if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // Reports the fork only: when execv fails, the caller still gets a pid, and the child exits
    // with 127. From here on the thread uses members only, since launch's locals may be gone.
    forked.set_value(pid < 0 ? -1 : pid);
    std::unique_lock<std::mutex> held(mutex_);
    released_.wait(held, [this] { return release_; });
  });
  return child.get();
}

void ChildLauncher::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
  }
  released_.notify_all();
  // The joinable test lets release() run when no thread was started, as on the first launch, or
  // when it was already joined.
  if (thread_.joinable()) thread_.join();
}

RtmpServer::~RtmpServer() { stop(); }

bool RtmpServer::start() {
  if (pid_ > 0) return true;
  char pattern[] = "/tmp/rtmp-peer-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern has to be a writable array.
  if (::mkdtemp(pattern) == nullptr) return false;
  folder_ = pattern;
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (startOnce()) return true;
  }
  stop();
  return false;
}

bool RtmpServer::startOnce() {
  port_ = freeLocalPort();
  statPort_ = freeLocalPort();
  // Each probe socket is closed before the next pick, so the same port can come back twice; equal
  // ports are refused.
  if (port_ == 0 || statPort_ == 0 || port_ == statPort_ || !writeConfig()) return false;
  std::string config = folder_ + "/nginx.conf";
  std::string errorLog = folder_ + "/error.log";
  pid_t pid = launcher_.launch({kNginxBinary, "-p", folder_ + "/", "-c", config, "-e", errorLog});
  if (pid < 0) return false;
  pid_ = pid;
  if (waitUntilListening()) return true;
  stop();
  return false;
}

// With daemon and master_process off, nginx stays in the one process that was launched, so pid_
// names the server itself and the signals from stop() and the launcher reach it. The temp paths
// lie in the folder and so vanish with it.
bool RtmpServer::writeConfig() const {
  std::ofstream out(folder_ + "/nginx.conf");
  out << "daemon off;\n"
      << "master_process off;\n"
      << "worker_processes 1;\n"
      << "pid " << folder_ << "/nginx.pid;\n"
      << "error_log " << folder_ << "/error.log warn;\n"
      << "load_module " << kRtmpModule << ";\n"
      << "events { worker_connections 256; }\n"
      << "rtmp {\n"
      << "  server {\n"
      << "    listen 127.0.0.1:" << port_ << ";\n"
      << "    chunk_size 4096;\n"
      << "    application " << kApplication << " {\n"
      << "      live on;\n"
      << "      idle_streams off;\n"
      << "      wait_key on;\n"
      << "      wait_video on;\n"
      << "    }\n"
      << "  }\n"
      << "}\n"
      << "http {\n"
      << "  access_log off;\n"
      << "  client_body_temp_path " << folder_ << "/body;\n"
      << "  proxy_temp_path " << folder_ << "/proxy;\n"
      << "  fastcgi_temp_path " << folder_ << "/fastcgi;\n"
      << "  uwsgi_temp_path " << folder_ << "/uwsgi;\n"
      << "  scgi_temp_path " << folder_ << "/scgi;\n"
      << "  server {\n"
      << "    listen 127.0.0.1:" << statPort_ << ";\n"
      << "    location /stat { rtmp_stat all; }\n"
      << "  }\n"
      << "}\n";
  // Flushing pushes the buffered text out now, so a write error shows in the result and nginx
  // finds the whole config.
  return static_cast<bool>(out.flush());
}

bool RtmpServer::waitUntilListening() const {
  auto deadline = Clock::now() + std::chrono::duration<double>(kStartTimeoutSeconds);
  while (Clock::now() < deadline) {
    if (canConnect(port_) && canConnect(statPort_)) return true;
    // Serves as the 20 ms pause between probes and also ends the wait early when nginx exits, for
    // instance over a port already in use.
    if (waitForExit(pid_, kListenProbeIntervalMs)) return false;
  }
  return false;
}

void RtmpServer::stop() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // 3.0 seconds become 3000 ms. After that SIGKILL, which cannot be caught or ignored, lets the
    // blocking waitpid finish.
    if (!waitForExit(pid_, static_cast<int>(kStopTimeoutSeconds * 1000))) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    // Marks the server as stopped, so a second stop(), such as the destructor's, signals nothing
    // and start() may launch again.
    pid_ = -1;
  }
  launcher_.release();
  if (!folder_.empty()) {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which matters because the
    // destructor comes through here.
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }
}

std::string RtmpServer::streamUrl(const std::string& stream) const {
  return "rtmp://127.0.0.1:" + std::to_string(port_) + "/" + kApplication + "/" + stream;
}

std::string RtmpServer::statistics() const {
  httplib::Client client("127.0.0.1", statPort_);
  auto result = client.Get("/stat");
  // The result is empty when no reply came, so it is tested before its status is read.
  if (!result || result->status != 200) return "";
  return result->body;
}

}  // namespace peers
