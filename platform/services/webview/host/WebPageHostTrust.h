#pragma once
// WebPageHostTrust: whether a server's certificate that the system does not
// trust is one the app does: it verifies, for `host`, against one of the
// certificates of `caPem` (the load's extra authorities, as PEM).
//
// trustAhead shakes hands with an https address's server before its load,
// and has WebKit take the server's certificate for its host when it is one
// the extra authorities vouch for. The load then meets no certificate
// WebKit refuses: a request that did raced WebKit's own early connection to
// the same server, which then and there cancelled both now and then.
//
// Thread safety: trustedByExtraCa is a pure function; trustAhead runs on
// the main thread and calls `then` there, once, whatever came of it.

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace services {

bool trustedByExtraCa(GTlsCertificate* certificate, const std::string& host, const std::string& caPem);

void trustAhead(WebKitWebContext* context, const std::string& url, const std::string& caPem,
                std::function<void()> then);

}  // namespace services
