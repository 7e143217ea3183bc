// The application's URL schemes: local content, answered from the asset
// table, and page requests.
#include <algorithm>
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

// The engine keeps a request until it is finished; one the host does not
// answer is finished with an error so that it is let go.
void finish_failed(WebKitURISchemeRequest* request, const char* reason) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, reason);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// A request from a web view the bridge does not serve has no origin to
// answer for, so it fails instead of answering for a made-up one.
void finish_unbound(WebKitURISchemeRequest* request) { finish_failed(request, "no bound web view"); }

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

// The method, URL and headers; the body is read apart.
core::HttpRequest request_head(WebKitURISchemeRequest* request) {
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
  return http;
}

// Answers go to the engine on the main thread, unless the web view has
// gone and taken its requests with it.
SchemeResponder responder_for(WebKitURISchemeRequest* request) {
  std::shared_ptr<WebKitURISchemeRequest> pending(
      static_cast<WebKitURISchemeRequest*>(g_object_ref(request)),
      [](WebKitURISchemeRequest* r) { on_main_thread([r] { g_object_unref(r); }); });
  auto view = std::make_shared<WeakObject<WebKitWebView>>(webkit_uri_scheme_request_get_web_view(request));
  return SchemeResponder(
      [pending, view](core::HttpResponse response) {
        on_main_thread([pending, view, response = std::move(response)] {
          if (view->get()) finish_with(pending.get(), response);
        });
      },
      [pending, view] {
        on_main_thread([pending, view] {
          if (view->get()) finish_failed(pending.get(), "the host does not answer this request");
        });
      });
}

// A page request while its body is read, chunk by chunk on the main loop.
struct PendingPageRequest {
  HostRef host;
  WeakObject<WebKitWebView> web_view;
  GInputStream* body;
  core::HttpRequest http;
  SchemeResponder respond;

  ~PendingPageRequest() {
    if (body) g_object_unref(body);
  }
};

void serve(std::unique_ptr<PendingPageRequest> pending) {
  const auto host = pending->host.lock();
  const auto app = host ? host->app() : std::nullopt;
  // Dropping the responder fails the request.
  if (!app) return;
  const auto web_view = pending->web_view.get();
  const auto* binding = web_view ? host->binding(web_view.get()) : nullptr;
  std::optional<RequestSource> source;
  if (binding) source.emplace(host->source(*app, *binding));
  serve_request_scheme(std::move(pending->http), source, host->handler(), std::move(pending->respond));
}

void read_body_chunk(std::unique_ptr<PendingPageRequest> pending);

void on_body_chunk(GObject* stream, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingPageRequest> pending(static_cast<PendingPageRequest*>(data));
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, nullptr);
  // An unreadable body fails the request as the responder goes.
  if (!chunk) return;
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  pending->http.body.append(bytes, size);
  g_bytes_unref(chunk);
  if (size == 0 || pending->http.body.size() > MaxPageRequestBytes) return serve(std::move(pending));
  read_body_chunk(std::move(pending));
}

// Reads no more than one byte past the limit: enough to refuse the body.
void read_body_chunk(std::unique_ptr<PendingPageRequest> pending) {
  constexpr std::size_t Chunk = 64 * 1024;
  const std::size_t wanted = std::min(Chunk, MaxPageRequestBytes + 1 - pending->http.body.size());
  GInputStream* body = pending->body;
  g_input_stream_read_bytes_async(body, wanted, G_PRIORITY_DEFAULT, nullptr, on_body_chunk, pending.release());
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto host = static_cast<HostRef*>(data)->lock();
  if (!host || !host->app()) return finish_unbound(request);
  auto pending = std::unique_ptr<PendingPageRequest>(new PendingPageRequest{
      *static_cast<HostRef*>(data), WeakObject<WebKitWebView>(webkit_uri_scheme_request_get_web_view(request)),
      webkit_uri_scheme_request_get_http_body(request), request_head(request), responder_for(request)});
  if (!pending->body) return serve(std::move(pending));
  read_body_chunk(std::move(pending));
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
