#pragma once
// The local streaming peer shared by the media and room tests: one nginx
// with its RTMP module per test program, started on first use, and the
// stream description the application server hands a host for a stream on
// it (or on a proxy in front of it).

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Value.h"
#include "tests/peers/rtmp/RtmpServer.h"

namespace mediatest {

inline peers::RtmpServer& rtmpServer() {
  static peers::RtmpServer instance;
  static bool started = instance.start();
  if (!started) ADD_FAILURE() << "nginx did not start";
  return instance;
}

// The host's stream object for `title` published through 127.0.0.1:`port`.
inline foundation::Value streamJSON(int port, const std::string& title) {
  foundation::Value publish;
  publish.setObject("127.0.0.1:" + std::to_string(port), "rtmp");
  foundation::Value hosts;
  hosts.setObject(publish, "publish");
  foundation::Value json;
  json.setObject(hosts, "hosts");
  json.setObject(peers::RtmpServer::kApplication, "hub");
  json.setObject(title, "title");
  json.setObject("z1.live." + title, "id");
  return json;
}

}  // namespace mediatest
