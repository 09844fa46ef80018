#pragma once
// A GET the console waits for while it serves the main run loop: how the
// console reads what a person reads off the phone from outside the app
// (a text message, the platform app's answer).
//
// Thread safety: main thread only.

#include <string>

#include "platform/net/HttpSession.h"

namespace console {

// The reply to a GET of `url` within `seconds`; false when none came.
bool waitedGet(const std::string& url, const net::HttpSessionOptions& options, double seconds,
               net::HttpResult& result);

}  // namespace console
