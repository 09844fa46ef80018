/*
 * Turns comma-separated host names, from the environment or the built-in default, into the allow
 * list for the bridge.
 */
#include "Src/account/webpage/WebBridgeSettings.h"

#include <cstdlib>
#include <sstream>

services::WebHostAllowList WebBridgeSettings::allowListFromEnvironment() {
  const char* hosts = std::getenv(kAllowedHostsVariable);
  // A variable set to an empty string still replaces the default and gives a list with no hosts.
  return parse(hosts ? hosts : kDefaultAllowedHosts);
}

services::WebHostAllowList WebBridgeSettings::parse(const std::string& hosts) {
  std::vector<std::string> list;
  std::istringstream fields(hosts);
  std::string host;
  while (std::getline(fields, host, ',')) {
    const auto first = host.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    list.push_back(host.substr(first, host.find_last_not_of(' ') - first + 1));
  }
  return services::WebHostAllowList(std::move(list));
}
