#pragma once
// The local application server of the room tests, installed as the app's
// API client: a client over a transport of its own on a Wi-Fi network,
// signing with the app's default phrases and sending the viewer's uid.
// The client borrows the transport: the fixture resets the single instances
// before it drops this, which then stops the server.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Src/core/AFNetGetData.h"
#include "Src/core/AuthorizeURL.h"
#include "Src/core/ServerAPISettings.h"
#include "Src/core/SharedInstance.h"
#include "tests/peers/appserver/AppServer.h"

namespace roomtest {

class RoomAppServer {
 public:
  explicit RoomAppServer(const std::string& uid) {
    const ServerAPISettings defaults;
    server = std::make_unique<peers::AppServer>(
        peers::AppServerPhrases{defaults.requestSignPhrase, defaults.replySignPhrase});
    EXPECT_TRUE(server->start());
    reachability->set(net::NetworkType::WiFi);
    transport = std::make_unique<AFNetGetData>(net::HttpSessionOptions(), reachability);
    ServerAPISettings settings;
    settings.baseURL = server->baseURL();
    SharedInstance<AuthorizeURL>::set(std::make_shared<AuthorizeURL>(
        *transport, AuthorizeURL::Environment{settings, std::nullopt, [uid] { return uid; }, [] {}}));
  }
  ~RoomAppServer() {
    transport.reset();
    server->stop();
  }
  RoomAppServer(const RoomAppServer&) = delete;
  RoomAppServer& operator=(const RoomAppServer&) = delete;

  std::unique_ptr<peers::AppServer> server;
  std::shared_ptr<net::ManualReachabilitySource> reachability = std::make_shared<net::ManualReachabilitySource>();
  std::unique_ptr<AFNetGetData> transport;
};

}  // namespace roomtest
