#pragma once
// A self-signed certificate and key made in memory for HTTPS peers. By
// default the certificate names 127.0.0.1 and localhost, so a client that
// checks the host name accepts it once it trusts the certificate. The key never leaves memory;
// only the certificate can be written out (as a CA file for the client).
//
// Thread safety: immutable after construction.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

namespace peers {

class TestCertificate {
 public:
  // subjectAltName in OpenSSL's text form, e.g. "IP:127.0.0.1,DNS:localhost".
  explicit TestCertificate(const std::string& subjectAltName = "IP:127.0.0.1,DNS:localhost");
  ~TestCertificate();
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  X509* certificate() const { return cert_; }
  EVP_PKEY* key() const { return key_; }

  // The certificate in PEM form.
  std::string pem() const;
  // Writes the certificate (not the key) to path; false on failure.
  bool writeCertificate(const std::string& path) const;

 private:
  X509* cert_ = nullptr;
  EVP_PKEY* key_ = nullptr;
};

}  // namespace peers
