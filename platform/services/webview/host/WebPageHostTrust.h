#pragma once
// WebPageHostTrust: whether a server's certificate that the system does not
// trust is one the app does: it verifies, for `host`, against one of the
// certificates of `caPem` (the load's extra authorities, as PEM).
//
// Thread safety: a pure function.

#include <gio/gio.h>

#include <string>

namespace services {

bool trustedByExtraCa(GTlsCertificate* certificate, const std::string& host, const std::string& caPem);

}  // namespace services
