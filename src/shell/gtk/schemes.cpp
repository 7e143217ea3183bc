// The application's URL schemes: local content, answered from the asset table.
#include "assets/local_content.h"
#include "shell/gtk/bridge_host.h"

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

}  // namespace

void register_schemes(WebKitWebContext* context, BridgeHost& host) {
  const std::string local(assets::LocalContentScheme);
  webkit_web_context_register_uri_scheme(context, local.c_str(), on_local_content,
                                         new HostRef(host.weak_from_this()), free_host_ref);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, local.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, local.c_str());
}

}  // namespace kestrova::shell
