/*
 * Runs a libsoup server on the loopback address and answers requests from a map of handlers that
 * tests fill in. Construction makes a certificate when the scheme is https, creates the server,
 * hooks up its callbacks and listens. Each request is recorded first and then passed to the
 * handler for its path, so the main loop has to run for anything to be answered. The port found by
 * the first listen is kept, which lets the portal go down and come back at the same origin. If the
 * certificate can't be made, the server stays null and a test failure is recorded.
 */
#include "support/test_portal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace kestrova::testing {
namespace {

struct Certificate {
  std::string pem;   // certificate and key
  std::string file;  // the certificate alone
};

// A fresh self-signed certificate and its key.
Certificate make_certificate() {
  const char* session = std::getenv("KESTROVA_TEST_SESSION");
  // g_mkdtemp replaces the X's in this string in place, so afterwards it holds the real directory
  // name.
  std::unique_ptr<gchar, decltype(&g_free)> dir(
      g_build_filename(session ? session : g_get_tmp_dir(), "portal-tls-XXXXXX", nullptr), &g_free);
  if (!g_mkdtemp(dir.get())) return {};
  const std::string key = std::string(dir.get()) + "/key.pem";
  const std::string cert = std::string(dir.get()) + "/cert.pem";
  // The key is written without a passphrase (-nodes), so it can be loaded unattended. The subject
  // alternative names cover both the host name and the loopback address.
  const gchar* argv[] = {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                         "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                         "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                         "-keyout", key.c_str(), "-out", cert.c_str(), nullptr};
  gint status = 1;
  // A true result means just that openssl was run; whether it succeeded is in the exit status, so
  // both are checked.
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                             G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, nullptr, nullptr, &status, nullptr) ||
      status != 0) {
    return {};
  }
  gchar* cert_text = nullptr;
  gchar* key_text = nullptr;
  std::string pem;
  // If either file can't be read, pem stays empty, which the constructor takes as failure. The
  // pointers start as null, so freeing them is fine even when the second read never happened.
  if (g_file_get_contents(cert.c_str(), &cert_text, nullptr, nullptr) &&
      g_file_get_contents(key.c_str(), &key_text, nullptr, nullptr)) {
    pem = std::string(cert_text) + key_text;
  }
  g_free(cert_text);
  g_free(key_text);
  return {pem, cert};
}

}  // namespace

TestPortal::TestPortal(Scheme scheme) : scheme_(scheme) {
  if (scheme == Scheme::https) {
    const auto [pem, file] = make_certificate();
    certificate_file_ = file;
    if (pem.empty()) {
      ADD_FAILURE() << "could not make a test certificate with openssl";
      return;
    }
    GError* error = nullptr;
    certificate_ = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
    if (!certificate_) {
      ADD_FAILURE() << "test certificate: " << error->message;
      g_error_free(error);
      return;
    }
    server_ = soup_server_new("tls-certificate", certificate_, nullptr);
  } else {
    server_ = soup_server_new(nullptr, nullptr);
  }
  // With a null path the handler receives requests for every path. Both callbacks are in place
  // before listen(), so the first connection is already tracked.
  soup_server_add_handler(server_, nullptr, on_request, this, nullptr);
  g_signal_connect(server_, "request-started", G_CALLBACK(on_request_started), this);
  listen();
}

// On the first call port_ is 0 and the system picks a port, say 40123, which is read back below. A
// later call asks for 40123 again, so addresses already handed out stay valid.
void TestPortal::listen() {
  GError* error = nullptr;
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port_));
  const auto options = scheme_ == Scheme::https ? SOUP_SERVER_LISTEN_HTTPS : SoupServerListenOptions{};
  if (!soup_server_listen(server_, address, options, &error)) {
    ADD_FAILURE() << "test portal on port " << port_ << ": " << error->message;
    g_error_free(error);
  }
  g_object_unref(address);
  g_object_unref(loopback);
  GSList* uris = soup_server_get_uris(server_);
  // After a failed listen there may be no address to read, and port_ then keeps its value.
  if (uris) port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

// The order matters: with the sockets shut down first, the server has no unfinished TLS handshake
// to wait for. Clearing the list lets this run again, as when stop() is followed by the
// destructor, without releasing a socket twice.
void TestPortal::disconnect() {
  for (GSocket* socket : sockets_) {
    g_socket_shutdown(socket, TRUE, TRUE, nullptr);
    g_object_unref(socket);
  }
  sockets_.clear();
  soup_server_disconnect(server_);
}

void TestPortal::stop() {
  if (server_) disconnect();
}

// Call it after stop(), since the remembered port must be free to be bound again.
void TestPortal::start() {
  if (server_) listen();
}

// The server's callbacks hold a bare pointer to this object, so connections are ended while its
// members still exist.
TestPortal::~TestPortal() {
  if (server_) {
    disconnect();
    g_object_unref(server_);
  }
  if (certificate_) g_object_unref(certificate_);
}

std::string TestPortal::origin() const {
  return (scheme_ == Scheme::https ? "https://" : "http://") + std::string(Host) + ":" + std::to_string(port_);
}

std::string TestPortal::url(std::string_view path) const { return origin() + std::string(path); }

void TestPortal::add_page(const std::string& path, std::string body, std::string content_type) {
  add_handler(path, [body = std::move(body), type = std::move(content_type)](SoupServerMessage* message) {
    // The body is copied into the message, so the response doesn't depend on the handler that owns
    // the original.
    soup_server_message_set_response(message, type.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
    soup_server_message_set_status(message, 200, nullptr);
  });
}

void TestPortal::add_redirect(const std::string& path, const std::string& location) {
  add_handler(path, [location](SoupServerMessage* message) {
    soup_server_message_set_redirect(message, 302, location.c_str());
  });
}

// A second handler for the same path replaces the first.
void TestPortal::add_handler(const std::string& path, Handler handler) { handlers_[path] = std::move(handler); }

// Matches the whole recorded string: a request for "/a?x=1" isn't counted under "/a".
int TestPortal::request_count(std::string_view path_and_query) const {
  return static_cast<int>(std::count(requests_.begin(), requests_.end(), path_and_query));
}

void TestPortal::on_request_started(SoupServer*, SoupServerMessage* message, gpointer self) {
  // Kept to be ended when the portal goes away: closing a TLS connection
  // waits for its handshake, which the engine's network process can leave
  // unfinished for a minute after a failed load, and the socket's end ends
  // it at once. A timeout on the socket instead left a kept-alive connection
  // idle for that long unread, and the engine's next request on it
  // unanswered.
  auto& sockets = static_cast<TestPortal*>(self)->sockets_;
  GSocket* socket = soup_server_message_get_socket(message);
  // A kept-alive connection brings several requests on one socket, which is stored once. The
  // reference held here also keeps its address from being reused by a later socket, so comparing
  // pointers is enough.
  if (socket && std::find(sockets.begin(), sockets.end(), socket) == sockets.end()) {
    sockets.push_back(G_SOCKET(g_object_ref(socket)));
  }
}

void TestPortal::on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                            gpointer self) {
  auto& portal = *static_cast<TestPortal*>(self);
  GUri* uri = soup_server_message_get_uri(message);
  std::string recorded = path;
  if (const char* query = g_uri_get_query(uri)) recorded += std::string("?") + query;
  // Recorded before the lookup, so requests answered with 404 are counted too.
  portal.requests_.push_back(recorded);
  const auto handler = portal.handlers_.find(path);
  if (handler == portal.handlers_.end()) {
    soup_server_message_set_status(message, 404, nullptr);
    return;
  }
  handler->second(message);
}

}  // namespace kestrova::testing
