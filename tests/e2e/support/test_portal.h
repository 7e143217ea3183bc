// A loopback HTTPS server standing in for the portal, with a throwaway
// certificate for "localhost" that only the tests' web context trusts; or,
// for the tests of cleartext addresses, the same host over plain http, as
// anyone on the network could answer it.
#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::testing {

class TestPortal {
 public:
  using Handler = std::function<void(SoupServerMessage*)>;

  enum class Scheme { https, http };
  explicit TestPortal(Scheme scheme = Scheme::https);
  ~TestPortal();
  TestPortal(const TestPortal&) = delete;
  TestPortal& operator=(const TestPortal&) = delete;

  static constexpr std::string_view Host = "localhost";
  std::string origin() const;                  // "https://localhost:<port>" (or "http://...")
  std::string url(std::string_view path) const;  // origin + path
  GTlsCertificate* certificate() const { return certificate_; }
  // The certificate as a PEM file, for an app in a process of its own.
  const std::string& certificate_file() const { return certificate_file_; }

  // Answers GET `path` (query ignored) with `body`.
  void add_page(const std::string& path, std::string body, std::string content_type = "text/html");
  void add_redirect(const std::string& path, const std::string& location);
  void add_handler(const std::string& path, Handler handler);

  // Paths with query, in the order they were requested.
  const std::vector<std::string>& requests() const { return requests_; }
  int request_count(std::string_view path_and_query) const;
  // Lets the recorded requests go, for a portal that serves for a long time.
  void forget_requests() { requests_.clear(); }

  // Goes away, as a portal that is down: every connection closes and a new
  // one is refused.
  void stop();
  // Comes back on the same port.
  void start();

 private:
  // Listens on `port_`, any free port when it is 0.
  void listen();
  static void on_request_started(SoupServer*, SoupServerMessage* message, gpointer self);
  // Ends every connection's socket, then the server's connections.
  void disconnect();
  static void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                         gpointer self);

  Scheme scheme_;
  SoupServer* server_ = nullptr;
  GTlsCertificate* certificate_ = nullptr;
  std::string certificate_file_;
  int port_ = 0;
  std::map<std::string, Handler> handlers_;
  std::vector<std::string> requests_;
  // The sockets of the connections so far, each held once.
  std::vector<GSocket*> sockets_;
};

}  // namespace kestrova::testing
