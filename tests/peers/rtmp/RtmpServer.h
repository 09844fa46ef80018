#pragma once
// nginx with its RTMP module, run as a child process for tests, the demo and
// the benchmarks. start() writes a config into a new temporary folder, picks
// free 127.0.0.1 ports for RTMP and for the statistics page, starts nginx in
// the foreground and waits until both ports accept. One application,
// kApplication, serves live streams: a player that asks for a stream nobody
// publishes is told "NetStream.Play.StreamNotFound" and disconnected, and a
// new player starts at the next key frame. stop() (or the destructor) ends
// the process and removes the folder.
//
// nginx dies with the process that started it (even when killed) and not
// before: see ChildLauncher.
//
// Thread safety: start/stop from the owner's thread; the readers from any.

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

// Starts a program as a child that the kernel kills when this process dies.
// The kernel sends that death signal when the *thread* that forked ends, not
// the process, so the fork runs on a thread of the launcher's own that lives
// until release() (or the launcher's end): a child started from a
// short-lived thread keeps running.
class ChildLauncher {
 public:
  ChildLauncher() = default;
  ~ChildLauncher();
  ChildLauncher(const ChildLauncher&) = delete;
  ChildLauncher& operator=(const ChildLauncher&) = delete;

  // Forks and executes args[0] with its output sent to /dev/null; answers
  // the child's pid, or -1. Ends the thread of an earlier launch first.
  pid_t launch(std::vector<std::string> args);
  // Ends the forking thread, after which the kernel kills the child.
  void release();

 private:
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
};

class RtmpServer {
 public:
  static constexpr const char* kApplication = "live";
  static constexpr const char* kNginxBinary = "/usr/sbin/nginx";
  static constexpr const char* kRtmpModule = "/usr/lib/nginx/modules/ngx_rtmp_module.so";
  // Wall-clock seconds start() waits for nginx to listen.
  static constexpr double kStartTimeoutSeconds = 10.0;
  // Attempts with new ports when another process took one first.
  static constexpr int kStartAttempts = 3;
  // Wall-clock seconds stop() gives nginx to quit before it is killed.
  static constexpr double kStopTimeoutSeconds = 3.0;

  RtmpServer() = default;
  ~RtmpServer();
  RtmpServer(const RtmpServer&) = delete;
  RtmpServer& operator=(const RtmpServer&) = delete;

  bool start();
  void stop();

  // nginx's process id while it runs, else -1.
  pid_t pid() const { return pid_; }
  int port() const { return port_; }
  int statisticsPort() const { return statPort_; }
  // "rtmp://127.0.0.1:<port>/live/<stream>".
  std::string streamUrl(const std::string& stream) const;
  // The statistics page (nginx's RTMP XML), or "" when it cannot be read.
  std::string statistics() const;
  // The folder holding the config and nginx's logs.
  const std::string& folder() const { return folder_; }

 private:
  bool startOnce();
  bool writeConfig() const;
  bool waitUntilListening() const;

  ChildLauncher launcher_;
  std::string folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  int statPort_ = 0;
};

// A port on 127.0.0.1 that was free a moment ago (0 when none could be had).
int freeLocalPort();

}  // namespace peers
