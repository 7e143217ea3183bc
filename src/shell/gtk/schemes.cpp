// The application's URL schemes: local content, answered from the asset
// table, and page requests.
#include <memory>

#include "assets/local_content.h"
#include "shell/bridge_names.h"
#include "shell/gtk/bridge_host.h"
#include "shell/gtk/main_thread.h"
#include "shell/gtk/weak_object.h"
#include "shell/request_scheme.h"

namespace kestrova::shell {
namespace {

void finish_with(WebKitURISchemeRequest* request, const core::HttpResponse& response) {
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  if (const auto type = core::find_header(response.headers, "Content-Type")) {
    webkit_uri_scheme_response_set_content_type(answer, std::string(*type).c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A request from a web view the bridge does not serve has no origin to
// answer for, so it fails instead of answering for a made-up one.
void finish_unbound(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "no bound web view");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The context may outlive the application state that holds the host.
using HostRef = std::weak_ptr<BridgeHost>;
void free_host_ref(gpointer data) { delete static_cast<HostRef*>(data); }

void on_local_content(WebKitURISchemeRequest* request, gpointer data) {
  const auto host = static_cast<HostRef*>(data)->lock();
  const auto* binding = host ? host->binding(webkit_uri_scheme_request_get_web_view(request)) : nullptr;
  if (!binding) return finish_unbound(request);
  finish_with(request, assets::serve_local_request(host->settings().assets,
                                                   webkit_uri_scheme_request_get_uri(request),
                                                   binding->window_origin));
}

core::HttpRequest http_request(WebKitURISchemeRequest* request) {
  core::HttpRequest http;
  const gchar* method = webkit_uri_scheme_request_get_http_method(request);
  http.method = method ? method : "GET";
  http.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer out) {
          static_cast<core::HttpHeaders*>(out)->emplace_back(name, value);
        },
        &http.headers);
  }
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    char chunk[65536];
    gssize read = 0;
    while ((read = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr)) > 0) {
      http.body.append(chunk, static_cast<std::size_t>(read));
    }
    g_object_unref(body);
  }
  return http;
}

// The answer goes to the engine on the main thread, unless the web view
// has gone; a request that is never answered is let go when its answer
// function is.
void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto host = static_cast<HostRef*>(data)->lock();
  WebKitWebView* web_view = webkit_uri_scheme_request_get_web_view(request);
  const auto* binding = host ? host->binding(web_view) : nullptr;
  const auto app = host ? host->app() : std::nullopt;
  if (!host || !app) return finish_unbound(request);

  std::shared_ptr<WebKitURISchemeRequest> pending(
      static_cast<WebKitURISchemeRequest*>(g_object_ref(request)),
      [](WebKitURISchemeRequest* r) { on_main_thread([r] { g_object_unref(r); }); });
  auto view = std::make_shared<WeakObject<WebKitWebView>>(web_view);
  auto respond = [pending, view](core::HttpResponse response) {
    on_main_thread([pending, view, response = std::move(response)] {
      if (view->get()) finish_with(pending.get(), response);
    });
  };
  std::optional<RequestSource> source;
  if (binding) source.emplace(host->source(*app, *binding));
  serve_request_scheme(http_request(request), source, host->handler(), std::move(respond));
}

void register_scheme(WebKitWebContext* context, std::string_view scheme, WebKitURISchemeRequestCallback callback,
                     BridgeHost& host) {
  const std::string name(scheme);
  webkit_web_context_register_uri_scheme(context, name.c_str(), callback, new HostRef(host.weak_from_this()),
                                         free_host_ref);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
}

}  // namespace

void register_schemes(WebKitWebContext* context, BridgeHost& host) {
  register_scheme(context, assets::LocalContentScheme, on_local_content, host);
  register_scheme(context, RequestScheme, on_page_request, host);
}

}  // namespace kestrova::shell
