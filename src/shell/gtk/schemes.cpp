// The shell's URL schemes: local content, and page requests.
#include <memory>

#include "assets/local_content.h"
#include "shell/bridge/bridge_names.h"
#include "shell/gtk/web_view.h"

namespace kestrova::shell {
namespace {

// The engine's request. Released on the main thread, wherever its last
// holder lets it go.
class RequestTask final : public SchemeTask {
 public:
  explicit RequestTask(WebKitURISchemeRequest* request)
      : request_(static_cast<WebKitURISchemeRequest*>(g_object_ref(request))) {}
  ~RequestTask() override {
    on_main_thread([request = request_] { g_object_unref(request); });
  }
  RequestTask(const RequestTask&) = delete;
  RequestTask& operator=(const RequestTask&) = delete;

  void finish(const core::HttpResponse& response) override {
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
    webkit_uri_scheme_request_finish_with_response(request_, answer);
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  void fail(std::string_view reason) override {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, std::string(reason).c_str());
    webkit_uri_scheme_request_finish_error(request_, error);
    g_error_free(error);
  }

 private:
  WebKitURISchemeRequest* request_;
};

void on_local_content(WebKitURISchemeRequest* request, gpointer) {
  RequestTask task(request);
  serve_local_content(shell_web_view(webkit_uri_scheme_request_get_web_view(request)).get(),
                      webkit_uri_scheme_request_get_uri(request), task);
}

// The method, URL and headers.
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

// A request's body is never asked of the engine. On WebKitGTK 2.50.6
// (Debian 12) webkit_uri_scheme_request_get_http_body reads a null pointer
// and kills the app when the page's body was a Blob: a Blob or File, a
// FormData holding one, empty or not. Nothing the request carries tells such
// a body apart from one the engine can give: no Content-Length reaches the
// handler, and the Content-Type is the page's to choose (a Blob's type, or a
// header set by hand). So a request its head leaves open is served as one
// the engine gave no body: it runs when the page states an empty body, and
// every other fails, and the page's transport carries it over the message
// handler instead. The head alone still answers what needs no body:
// OPTIONS, other methods, malformed headers, wrong keys, and commands the
// page may not run.
void on_page_request(WebKitURISchemeRequest* request, gpointer) {
  auto pending = receive_page_request(shell_web_view(webkit_uri_scheme_request_get_web_view(request)),
                                      request_head(request), std::make_shared<RequestTask>(request));
  if (pending) std::move(*pending).serve();
}

void register_scheme(WebKitWebContext* context, std::string_view scheme, WebKitURISchemeRequestCallback callback) {
  const std::string name(scheme);
  webkit_web_context_register_uri_scheme(context, name.c_str(), callback, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
}

}  // namespace

void register_schemes(WebKitWebContext* context) {
  register_scheme(context, assets::LocalContentScheme, on_local_content);
  register_scheme(context, RequestScheme, on_page_request);
}

}  // namespace kestrova::shell
