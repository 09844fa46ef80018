#pragma once
// WebBridgeSettings: which pages get the script bridge. Only https pages on
// the listed hosts (or their sub-domains) may talk to the app; every other
// page loads without the bridge. The list comes from the environment
// variable kAllowedHostsVariable (hosts separated by commas) when it is set,
// else from kDefaultAllowedHosts.
//
// Thread safety: stateless; callable from any thread.

#include "platform/services/webview/WebHostAllowList.h"

struct WebBridgeSettings {
  static constexpr const char* kAllowedHostsVariable = "TL_WEB_BRIDGE_HOSTS";
  static constexpr const char* kDefaultAllowedHosts = "brenvik.com,tolmaris.com";

  static services::WebHostAllowList allowListFromEnvironment();
  // "a.org, b.org" -> {"a.org", "b.org"}.
  static services::WebHostAllowList parse(const std::string& hosts);
};
