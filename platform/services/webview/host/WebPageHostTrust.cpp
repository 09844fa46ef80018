#include "platform/services/webview/host/WebPageHostTrust.h"

namespace services {
namespace {

constexpr const char* kCertificateStart = "-----BEGIN CERTIFICATE-----";

bool verifiesAgainst(GTlsCertificate* certificate, GSocketConnectable* identity, const std::string& authorityPem) {
  GTlsCertificate* authority =
      g_tls_certificate_new_from_pem(authorityPem.data(), static_cast<gssize>(authorityPem.size()), nullptr);
  if (!authority) return false;
  const GTlsCertificateFlags errors = g_tls_certificate_verify(certificate, identity, authority);
  g_object_unref(authority);
  return errors == 0;
}

}  // namespace

bool trustedByExtraCa(GTlsCertificate* certificate, const std::string& host, const std::string& caPem) {
  GSocketConnectable* identity = g_network_address_new(host.c_str(), 0);
  bool trusted = false;
  for (std::size_t at = caPem.find(kCertificateStart); !trusted && at != std::string::npos;
       at = caPem.find(kCertificateStart, at + 1)) {
    trusted = verifiesAgainst(certificate, identity, caPem.substr(at));
  }
  g_object_unref(identity);
  return trusted;
}

}  // namespace services
