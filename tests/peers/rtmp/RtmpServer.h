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
// Thread safety: start/stop from the owner's thread; the readers from any.

#include <sys/types.h>

#include <string>

namespace peers {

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

  std::string folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  int statPort_ = 0;
};

// A port on 127.0.0.1 that was free a moment ago (0 when none could be had).
int freeLocalPort();

}  // namespace peers
