/*
 * Builds a short-lived self-signed RSA certificate with OpenSSL and hands it out as PEM text or as
 * a file. The constructor fills in every field and extension before it signs, because the
 * signature covers them all. The destructor frees both OpenSSL objects, so pointers taken from the
 * accessors must not outlive the object.
 */
#include "tests/peers/rest/TestCertificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace peers {

namespace {

constexpr int kKeyBits = 2048;
constexpr long kValiditySeconds = 24L * 3600L;

void addExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is passed as both issuer and subject, as suits one that signs itself.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("certificate extension");
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so the extension made here is still ours to free.
  X509_EXTENSION_free(ext);
}

}  // namespace

TestCertificate::TestCertificate(const std::string& subjectAltName) {
  key_ = EVP_RSA_gen(kKeyBits);
  cert_ = X509_new();
  if (key_ == nullptr || cert_ == nullptr) throw std::runtime_error("certificate alloc");
  // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert_, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
  // Validity starts an hour back, so a clock slightly behind still accepts it; with the 24 hours
  // ahead the window is 25 hours.
  X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert_), kValiditySeconds);
  X509_set_pubkey(cert_, key_);
  X509_NAME* name = X509_get_subject_name(cert_);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert_, name);
  addExtension(cert_, NID_subject_alt_name, subjectAltName.c_str());
  addExtension(cert_, NID_basic_constraints, "critical,CA:TRUE");
  if (X509_sign(cert_, key_, EVP_sha256()) == 0) throw std::runtime_error("certificate sign");
}

TestCertificate::~TestCertificate() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
}

std::string TestCertificate::pem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert_);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  // data points into the BIO's own buffer, so the text is copied before BIO_free.
  std::string out(data, static_cast<size_t>(len));
  BIO_free(bio);
  return out;
}

bool TestCertificate::writeCertificate(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << pem();
  return static_cast<bool>(out);
}

}  // namespace peers
