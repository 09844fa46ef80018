/*
 * Checks a server's certificate against the extra authorities, and can do so before WebKit loads
 * the address. trustAhead opens a TLS connection of its own; onEvent prepares its handshake,
 * onAcceptCertificate keeps a certificate that trustedByExtraCa accepts, and onConnected passes it
 * to WebKit, closes the connection and calls then. One heap-allocated Handshake carries the state
 * through these callbacks and is freed in onConnected.
 */
#include "platform/services/webview/host/WebPageHostTrust.h"

#include <memory>
#include <utility>

#include "platform/services/webview/host/WebPageHostLimits.h"

namespace services {
namespace {

constexpr const char* kCertificateStart = "-----BEGIN CERTIFICATE-----";

bool verifiesAgainst(GTlsCertificate* certificate, GSocketConnectable* identity, const std::string& authorityPem) {
  GTlsCertificate* authority =
      g_tls_certificate_new_from_pem(authorityPem.data(), static_cast<gssize>(authorityPem.size()), nullptr);
  if (!authority) return false;
  // Zero means no flag was raised, so the host name and validity dates must hold as well as the
  // signature. PEM that does not parse counts as no match.
  const GTlsCertificateFlags errors = g_tls_certificate_verify(certificate, identity, authority);
  g_object_unref(authority);
  return errors == 0;
}

// One handshake ahead of a load, from its connect to its end.
struct Handshake {
  WebKitWebContext* context;
  std::string host;
  std::string caPem;
  std::function<void()> then;
  GTlsCertificate* trusted = nullptr;

  ~Handshake() {
    if (trusted) g_object_unref(trusted);
  }
};

gboolean onAcceptCertificate(GTlsConnection*, GTlsCertificate* certificate, GTlsCertificateFlags, gpointer data) {
  auto* handshake = static_cast<Handshake*>(data);
  if (handshake->trusted || !trustedByExtraCa(certificate, handshake->host, handshake->caPem)) return FALSE;
  // Holds a reference of its own, because the certificate is used in onConnected; the destructor
  // releases it.
  handshake->trusted = G_TLS_CERTIFICATE(g_object_ref(certificate));
  return TRUE;
}

void onEvent(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream* connection, gpointer data) {
  // At this event the connection is the TLS one and its handshake has not begun, so the settings
  // below still take effect.
  if (event != G_SOCKET_CLIENT_TLS_HANDSHAKING) return;
  // Only the extra authorities decide: WebKit checks against the system's
  // own, and the host need not read them too.
  g_tls_connection_set_database(G_TLS_CONNECTION(connection), nullptr);
  // With no database the server's certificate cannot verify by itself, which makes GLib raise this
  // signal and leave the choice to the handler.
  g_signal_connect(connection, "accept-certificate", G_CALLBACK(&onAcceptCertificate), data);
}

void onConnected(GObject* client, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Handshake> handshake(static_cast<Handshake*>(data));
  GSocketConnection* connection = g_socket_client_connect_to_uri_finish(G_SOCKET_CLIENT(client), result, nullptr);
  if (connection) {
    if (handshake->trusted) {
      // Done before then runs, so the exception is in place when the load begins.
      webkit_web_context_allow_tls_certificate_for_host(handshake->context, handshake->trusted,
                                                        handshake->host.c_str());
    }
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
  }
  g_object_unref(client);
  // Called after a failed connection too: the load goes ahead and meets whatever error WebKit
  // finds itself.
  handshake->then();
}

}  // namespace

void trustAhead(WebKitWebContext* context, const std::string& url, const std::string& caPem,
                std::function<void()> then) {
  // Without extra authorities there is nothing to check, so the address stays null and then is
  // called at once, before trustAhead returns.
  GUri* address = caPem.empty() ? nullptr : g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  const bool secure = address && g_strcmp0(g_uri_get_scheme(address), "https") == 0 && g_uri_get_host(address);
  if (!secure) {
    if (address) g_uri_unref(address);
    then();
    return;
  }
  // The host is copied into the Handshake before the address that owns it is released.
  auto* handshake = new Handshake{context, g_uri_get_host(address), caPem, std::move(then)};
  g_uri_unref(address);
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_tls(client, TRUE);
  g_socket_client_set_timeout(client, WebPageHostLimits::kTrustAheadSeconds);
  g_signal_connect(client, "event", G_CALLBACK(&onEvent), handshake);
  // 443 applies only when the address names no port. The client's reference is dropped in
  // onConnected.
  g_socket_client_connect_to_uri_async(client, url.c_str(), 443, nullptr, &onConnected, handshake);
}

bool trustedByExtraCa(GTlsCertificate* certificate, const std::string& host, const std::string& caPem) {
  GSocketConnectable* identity = g_network_address_new(host.c_str(), 0);
  bool trusted = false;
  // Each round hands over the text from one marker on, of which the first certificate is read.
  // With markers at 0 and 1200, the second search starts at 1 and finds 1200; a block that does
  // not parse is passed over and the search goes on.
  for (std::size_t at = caPem.find(kCertificateStart); !trusted && at != std::string::npos;
       at = caPem.find(kCertificateStart, at + 1)) {
    trusted = verifiesAgainst(certificate, identity, caPem.substr(at));
  }
  g_object_unref(identity);
  return trusted;
}

}  // namespace services
