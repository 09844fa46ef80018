/*
 * Checks how a routing table is read as a network type and how Reachability passes changes to its
 * listener. The types come from table text and from a source set by hand, so the machine's own
 * network plays no part.
 */
#include "platform/net/Reachability.h"

#include <gtest/gtest.h>

#include <vector>

using net::NetworkType;

TEST(ReachabilityTest, RouteTableGivesNetworkType) {
  const std::string header = "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n";
  // Only a default route, destination 00000000, counts: the eth0 row reaches just its local net
  // and gives None. The loopback row gives None even with that destination.
  struct Case {
    std::string rows;
    NetworkType expected;
  } cases[] = {
      {"", NetworkType::None},
      {"eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n", NetworkType::None},
      {"wlan0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\n", NetworkType::WiFi},
      {"wwan0\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\n", NetworkType::Cellular},
      {"rmnet_data0\t00000000\t01000A0A\t0003\t0\t0\t0\t00000000\n", NetworkType::Cellular},
      {"lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\n", NetworkType::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net::RouteReachabilitySource::typeFromRouteTable(header + c.rows), c.expected) << c.rows;
  }
}

// Four sets give three calls, because the second WiFi changes nothing.
TEST(ReachabilityTest, ListenerHearsEachChangeOnce) {
  auto source = std::make_shared<net::ManualReachabilitySource>();
  net::Reachability reachability(source);
  std::vector<NetworkType> heard;
  EXPECT_EQ(reachability.current(), NetworkType::None);
  reachability.start([&](NetworkType type) { heard.push_back(type); });
  source->set(NetworkType::WiFi);
  source->set(NetworkType::WiFi);
  source->set(NetworkType::Cellular);
  source->set(NetworkType::None);
  EXPECT_EQ(heard, (std::vector<NetworkType>{NetworkType::WiFi, NetworkType::Cellular, NetworkType::None}));
  EXPECT_EQ(reachability.current(), NetworkType::None);
}
