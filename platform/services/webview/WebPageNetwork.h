#pragma once
// WebPageNetwork: the one HTTP session through which every web view fetches
// its pages and their pictures, as a browser fetches for all its tabs from
// one network service. A session of each view's own would give every view a
// worker thread, and with it a memory arena of its own: fifty views grew the
// app by over a hundred megabytes of arenas that held hardly any live bytes.
// Each request carries its view's limits (HttpRequestOptions::limits); a view
// cancels its own requests when it stops a load or goes.
//
// Thread safety: the session's own (any thread).

namespace net {
class HttpSession;
}

namespace services {

class WebPageNetwork {
 public:
  // The web views' session, made on first use; it lives for the process.
  static net::HttpSession& session();
};

}  // namespace services
