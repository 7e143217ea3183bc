#include "support/page.h"

#include "support/main_loop.h"

namespace kestrova::testing {
namespace {

struct Evaluation {
  bool done = false;
  std::optional<std::string> json;
};

void on_evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  auto* evaluation = static_cast<Evaluation*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (value) {
    gchar* text = jsc_value_to_string(value);
    evaluation->json = text;
    g_free(text);
    g_object_unref(value);
  } else {
    g_error_free(error);
  }
  evaluation->done = true;
}

}  // namespace

std::optional<std::string> evaluate_json(WebKitWebView* web_view, std::string_view expression) {
  // Heap-held so a late answer after a timeout writes to live memory.
  auto* evaluation = new Evaluation;
  const std::string body =
      "return JSON.stringify(await (async () => (" + std::string(expression) + "))()) ?? 'undefined';";
  webkit_web_view_call_async_javascript_function(web_view, body.c_str(), -1, nullptr, nullptr, nullptr,
                                                 nullptr, on_evaluated, evaluation);
  if (!wait_until([&] { return evaluation->done; })) return std::nullopt;  // leaks on timeout only
  auto json = std::move(evaluation->json);
  delete evaluation;
  return json;
}

bool wait_for_load(WebKitWebView* web_view, std::string_view url) {
  return wait_until([&] {
    const gchar* uri = webkit_web_view_get_uri(web_view);
    return uri && url == uri && !webkit_web_view_is_loading(web_view);
  });
}

bool wait_for_condition(WebKitWebView* web_view, std::string_view expression) {
  // The page tells us when the condition holds; the bound is the caller's wait.
  const std::string watch = "new Promise(resolve => { const check = () => (" + std::string(expression) +
                            ") ? resolve(true) : setTimeout(check, 20); check(); })";
  return evaluate_json(web_view, watch) == "true";
}

}  // namespace kestrova::testing
