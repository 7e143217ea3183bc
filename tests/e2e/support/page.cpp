#include "support/page.h"

#include "support/main_loop.h"
#include "support/x11.h"

#include <gdk/gdkx.h>  // last: Xlib defines macros such as Status

namespace kestrova::testing {
namespace {

// Set done with an empty json means that the script failed; done still unset means that no answer
// has come yet.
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

bool shows_loaded(WebKitWebView* web_view, std::string_view url) {
  const gchar* uri = webkit_web_view_get_uri(web_view);
  return uri && url == uri && !webkit_web_view_is_loading(web_view);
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

nlohmann::json page_value(WebKitWebView* web_view, std::string_view expression) {
  const auto text = evaluate_json(web_view, expression);
  if (!text) return nullptr;
  // Passing false turns exceptions off: text that does not parse gives a discarded value instead
  // of a throw.
  auto value = nlohmann::json::parse(*text, nullptr, false);
  return value.is_discarded() ? nullptr : value;
}

// The JSON dump adds the quotes and escapes, so a"b becomes "a\"b". It throws when the text is not
// valid UTF-8.
std::string js_string(std::string_view text) { return nlohmann::json(text).dump(); }

bool wait_for_load(WebKitWebView* web_view, std::string_view url) {
  return wait_until([&] { return shows_loaded(web_view, url); });
}

FinishedLoads::FinishedLoads(WebKitWebView* web_view) : web_view_(web_view) {
  g_object_add_weak_pointer(G_OBJECT(web_view_), reinterpret_cast<gpointer*>(&web_view_));
  handler_ = g_signal_connect(web_view_, "load-changed",
                              G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                                if (event == WEBKIT_LOAD_FINISHED) ++static_cast<FinishedLoads*>(self)->finished_;
                              }),
                              this);
}

FinishedLoads::~FinishedLoads() {
  if (!web_view_) return;
  g_signal_handler_disconnect(web_view_, handler_);
  g_object_remove_weak_pointer(G_OBJECT(web_view_), reinterpret_cast<gpointer*>(&web_view_));
}

bool FinishedLoads::wait_for_next(std::string_view url) {
  const bool loaded = wait_until([&] { return web_view_ && finished_ > seen_ && shows_loaded(web_view_, url); });
  seen_ = finished_;
  return loaded;
}

bool wait_for_condition(WebKitWebView* web_view, std::string_view expression) {
  // The page tells us when the condition holds; the bound is the caller's wait.
  const std::string watch = "new Promise(resolve => { const check = () => (" + std::string(expression) +
                            ") ? resolve(true) : setTimeout(check, 20); check(); })";
  return evaluate_json(web_view, watch) == "true";
}

WindowPoint window_point(WebKitWebView* web_view, int page_x, int page_y) {
  // Page coordinates are the web view's own at zoom 1 and scale 1, as on the
  // test display.
  GtkWidget* widget = GTK_WIDGET(web_view);
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, toplevel, page_x, page_y, &x, &y);
  // The XID exists only on GDK's X11 backend, and the toplevel must be realized to have a GDK
  // window.
  return {gdk_x11_window_get_xid(gtk_widget_get_window(toplevel)), x, y};
}

namespace {

// Clicks with `button` where `where` (an expression giving [x, y] in the
// page, or null) says.
bool click_at(X11Client& x11, WebKitWebView* web_view, const std::string& where, unsigned button) {
  const auto point = page_value(web_view, where);
  if (!point.is_array()) return false;
  const auto at = window_point(web_view, point[0].get<int>(), point[1].get<int>());
  x11.move_pointer(at.window, at.x, at.y);
  x11.pointer_button(button, true);
  x11.pointer_button(button, false);
  return true;
}

}  // namespace

bool click_element(X11Client& x11, WebKitWebView* web_view, std::string_view selector, unsigned button) {
  return click_at(x11, web_view,
                  "(() => { const e = document.querySelector(" + js_string(selector) +
                      "); if (!e) return null; e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                      " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()",
                  button);
}

bool click_element_in_frame(X11Client& x11, WebKitWebView* web_view, std::string_view frame,
                            std::string_view selector) {
  return click_at(x11, web_view,
                  "(() => { const f = document.querySelector(" + js_string(frame) +
                      "); const e = f?.contentDocument?.querySelector(" + js_string(selector) +
                      "); if (!e) return null; f.scrollIntoView({block: 'center'});"
                      " const o = f.getBoundingClientRect(), r = e.getBoundingClientRect();"
                      " return [Math.round(o.left + f.clientLeft + r.left + r.width / 2),"
                      " Math.round(o.top + f.clientTop + r.top + r.height / 2)]; })()",
                  Button1);
}

}  // namespace kestrova::testing
