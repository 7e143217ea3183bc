// The demo portal: a small HTTPS site on the loopback interface with a few
// pages that show what the app does (demo/pages), for the app built against
// it (demo/app_main.cpp). Its certificate was made for this build and is
// trusted by this build's demo app alone.
//
//   kestrova-demo-portal
//
// Listens on a free port of 127.0.0.1, writes its login address
// ("https://localhost:PORT/login") as one line to standard output once it
// answers, one line a request to standard error, and ends with status 0 on
// SIGTERM, SIGINT or SIGHUP, or when the process that started it ends.
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/embedded_file.h"
#include "shell/bridge/bridge_names.h"

namespace kestrova::demo {

extern const std::span<const core::EmbeddedFile> PortalPages;
extern const std::span<const core::EmbeddedFile> PortalCertificate;

namespace {

constexpr std::string_view SignInCookie = "demo_user";
// Long enough to outlive a restart or two of the demo.
constexpr int SignInDays = 30;
// How long the portal is away when a page asks: longer than the app's first
// retries, so that its notice is seen, and short enough to wait for.
constexpr guint AwaySeconds = 10;

// The pages, each shown at /NAME (sent: after a message), with the title
// and the header line the frame gives it.
struct Page {
  std::string_view name;
  std::string_view title;
  std::string_view header;
};
constexpr std::string_view HomeLink = "<a href=\"/home\">Home</a>";
constexpr Page Pages[] = {
    {"login", "Sign in", "A portal on this computer, to try the app with"},
    {"home", "Home", "Signed in as {{user}}"},
    {"documents", "Your letter", HomeLink},
    {"links", "Links", HomeLink},
    {"dialogs", "Dialogs", HomeLink},
    {"message", "A message", HomeLink},
    {"sent", "Sent", HomeLink},
    {"bridge", "The page bridge", HomeLink},
};

std::string replaced(std::string text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::string html_escaped(std::string_view text) {
  if (text.empty()) return {};
  std::unique_ptr<gchar, decltype(&g_free)> escaped(g_markup_escape_text(text.data(), static_cast<gssize>(text.size())),
                                                     &g_free);
  return escaped.get();
}

class Portal {
 public:
  Portal() {
    GError* error = nullptr;
    const std::string pem =
        std::string(core::embedded_text(PortalCertificate, "certificate")) +
        std::string(core::embedded_text(PortalCertificate, "key"));
    GTlsCertificate* certificate = g_tls_certificate_new_from_pem(pem.c_str(), -1, &error);
    if (!certificate) fail("the demo certificate", error);
    server_ = soup_server_new("tls-certificate", certificate, nullptr);
    g_object_unref(certificate);
    soup_server_add_handler(server_, nullptr, on_request, this, nullptr);
    g_signal_connect(server_, "request-finished", G_CALLBACK(on_finished), nullptr);
  }
  ~Portal() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
  }
  Portal(const Portal&) = delete;
  Portal& operator=(const Portal&) = delete;

  // On the port it had before, any free one the first time.
  void listen() {
    GError* error = nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, port_);
    const bool listening = soup_server_listen(server_, address, SOUP_SERVER_LISTEN_HTTPS, &error);
    g_object_unref(address);
    g_object_unref(loopback);
    if (!listening) fail("listening on 127.0.0.1", error);
    GSList* uris = soup_server_get_uris(server_);
    port_ = static_cast<guint16>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  }

  std::string login_url() const { return "https://localhost:" + std::to_string(port_) + "/login"; }

 private:
  [[noreturn]] static void fail(std::string_view what, GError* error) {
    std::fprintf(stderr, "kestrova-demo-portal: %.*s: %s\n", static_cast<int>(what.size()), what.data(),
                 error ? error->message : "failed");
    std::exit(1);
  }

  // The name the visitor signed in with, from the cookie the sign-in set.
  static std::optional<std::string> signed_in(SoupServerMessage* message) {
    const char* cookies = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Cookie");
    const std::string prefix = std::string(SignInCookie) + "=";
    for (std::string_view rest = cookies ? cookies : ""; !rest.empty();) {
      const auto end = rest.find(';');
      std::string_view cookie = rest.substr(0, end);
      rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
      while (cookie.starts_with(' ')) cookie.remove_prefix(1);
      if (!cookie.starts_with(prefix) || cookie.size() == prefix.size()) continue;
      std::unique_ptr<char, decltype(&g_free)> name(
          g_uri_unescape_segment(cookie.data() + prefix.size(), cookie.data() + cookie.size(), nullptr), &g_free);
      if (name) return std::string(name.get());
    }
    return std::nullopt;
  }

  static void respond(SoupServerMessage* message, std::string_view type, std::string_view body) {
    soup_server_message_set_response(message, std::string(type).c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
    soup_server_message_set_status(message, 200, nullptr);
  }

  // The page `name` (pages/NAME.html) in the portal's frame.
  static void page(SoupServerMessage* message, std::string_view name, std::string_view user = {}) {
    const auto shown = std::find_if(std::begin(Pages), std::end(Pages), [&](const Page& p) { return p.name == name; });
    std::string body(core::embedded_text(PortalPages, "frame.html"));
    body = replaced(std::move(body), "{{title}}", shown->title);
    body = replaced(std::move(body), "{{header}}", shown->header);
    body = replaced(std::move(body), "{{content}}", core::embedded_text(PortalPages, std::string(name) + ".html"));
    body = replaced(std::move(body), "{{bridge}}", shell::PageBridgeName);
    body = replaced(std::move(body), "{{presence}}", shell::PresenceFlagName);
    // Last: the name the visitor gave is never read for a placeholder.
    body = replaced(std::move(body), "{{user}}", html_escaped(user));
    respond(message, "text/html; charset=utf-8", body);
  }

  static void set_cookie(SoupServerMessage* message, const std::string& value, int max_age) {
    const std::string cookie = std::string(SignInCookie) + "=" + value + "; Max-Age=" + std::to_string(max_age) +
                               "; Path=/; Secure; HttpOnly; SameSite=Lax";
    soup_message_headers_append(soup_server_message_get_response_headers(message), "Set-Cookie", cookie.c_str());
  }

  static void redirect(SoupServerMessage* message, const char* to) {
    soup_server_message_set_redirect(message, 303, to);
  }

  static void sign_in(SoupServerMessage* message) {
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    std::unique_ptr<gchar, decltype(&g_free)> text(g_strndup(body->data, static_cast<gsize>(body->length)), &g_free);
    GHashTable* form = soup_form_decode(text.get());
    const auto* given = static_cast<const char*>(g_hash_table_lookup(form, "name"));
    std::unique_ptr<gchar, decltype(&g_free)> name(g_strstrip(g_strdup(given ? given : "")), &g_free);
    g_hash_table_unref(form);
    if (*name == '\0') return redirect(message, "/login");
    std::unique_ptr<char, decltype(&g_free)> value(g_uri_escape_string(name.get(), nullptr, FALSE), &g_free);
    set_cookie(message, value.get(), SignInDays * 24 * 60 * 60);
    redirect(message, "/home");
  }

  // Answers, then goes away for a while, as a portal that is down.
  void go_away(SoupServerMessage* message) {
    redirect(message, "/home");
    if (std::exchange(away_, true)) return;
    g_signal_connect_swapped(message, "finished", G_CALLBACK(on_away_answered), this);
  }

  // Once the answer is out, outside its handling.
  static void on_away_answered(Portal* portal) {
    g_idle_add(
        [](gpointer self) {
          auto* away = static_cast<Portal*>(self);
          soup_server_disconnect(away->server_);
          std::fprintf(stderr, "kestrova-demo-portal: away for %u s\n", AwaySeconds);
          g_timeout_add_seconds(AwaySeconds, come_back, away);
          return G_SOURCE_REMOVE;
        },
        portal);
  }

  static gboolean come_back(gpointer self) {
    auto* portal = static_cast<Portal*>(self);
    portal->listen();
    portal->away_ = false;
    std::fputs("kestrova-demo-portal: back\n", stderr);
    return G_SOURCE_REMOVE;
  }

  void serve(SoupServerMessage* message, std::string_view path, bool post) {
    if (path == "/style.css") return respond(message, "text/css", core::embedded_text(PortalPages, "style.css"));
    if (path == "/login") {
      if (post) return sign_in(message);
      return signed_in(message) ? redirect(message, "/home") : page(message, "login");
    }
    if (path == "/logout" && post) {
      set_cookie(message, "", 0);
      return redirect(message, "/login");
    }
    // The rest is for those signed in.
    const auto user = signed_in(message);
    if (!user) return redirect(message, "/login");
    if (path == "/") return redirect(message, "/home");
    if (path == "/away") return go_away(message);
    if (path == "/letter.pdf") {
      return respond(message, "application/pdf", core::embedded_text(PortalPages, "letter.pdf"));
    }
    if (path == "/message" && post) return page(message, "sent");
    for (const Page& shown : Pages) {
      if (!post && shown.name != "login" && path.substr(1) == shown.name) return page(message, shown.name, *user);
    }
    soup_server_message_set_status(message, 404, nullptr);
  }

  static void on_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
    const std::string_view method = soup_server_message_get_method(message);
    if (method != "GET" && method != "POST") return soup_server_message_set_status(message, 405, nullptr);
    static_cast<Portal*>(self)->serve(message, path, method == "POST");
  }

  static void on_finished(SoupServer*, SoupServerMessage* message) {
    std::fprintf(stderr, "kestrova-demo-portal: %s %s %u\n", soup_server_message_get_method(message),
                 g_uri_get_path(soup_server_message_get_uri(message)), soup_server_message_get_status(message));
  }

  SoupServer* server_ = nullptr;
  guint16 port_ = 0;
  bool away_ = false;
};

}  // namespace
}  // namespace kestrova::demo

int main() {
  // It serves the one who started it and ends with it.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) return 0;

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  for (const int quit_signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(quit_signal, reinterpret_cast<GSourceFunc>(+[](GMainLoop* running) {
                        g_main_loop_quit(running);
                        return G_SOURCE_REMOVE;
                      }),
                      loop);
  }
  {
    kestrova::demo::Portal portal;
    portal.listen();
    std::printf("%s\n", portal.login_url().c_str());
    std::fflush(stdout);
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return 0;
}
