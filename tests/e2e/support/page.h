// Reading from and waiting on a page in a real WebKitWebView.
#pragma once

#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::testing {

// Declared only: Xlib's macros would clash with names in including files.
class X11Client;

// Runs `expression` in the page's main frame (promises are awaited) and
// returns its value as JSON text, or nothing on a script error or timeout.
std::optional<std::string> evaluate_json(WebKitWebView* web_view, std::string_view expression);

// The value of `expression` in the page, or a JSON null when it fails.
nlohmann::json page_value(WebKitWebView* web_view, std::string_view expression);

// `text` as a JavaScript string literal, for building expressions.
std::string js_string(std::string_view text);

// Waits until the web view has finished loading `url`.
bool wait_for_load(WebKitWebView* web_view, std::string_view url);

// The loads a web view finishes from now on: for a load that an act starts
// on the address shown already (a reload, a link back to it), which
// wait_for_load would take for the one before, as the portal may have the
// load's request before the web view tells that it started.
class FinishedLoads {
 public:
  explicit FinishedLoads(WebKitWebView* web_view);
  ~FinishedLoads();
  FinishedLoads(const FinishedLoads&) = delete;
  FinishedLoads& operator=(const FinishedLoads&) = delete;

  // Waits until a load has finished since the last wait (or since this was
  // made) and the web view has finished loading `url`.
  bool wait_for_next(std::string_view url);

 private:
  WebKitWebView* web_view_;  // null once the web view is gone
  gulong handler_;
  int finished_ = 0;
  int seen_ = 0;  // the finished loads the last wait saw
};

// Waits until `expression` evaluates to true in the page.
bool wait_for_condition(WebKitWebView* web_view, std::string_view expression);

// Where a point of the page, in CSS pixels from the view's top left, lies in
// the X window that shows the web view (an X11 Window id).
struct WindowPoint {
  unsigned long window = 0;
  int x = 0;
  int y = 0;
};
WindowPoint window_point(WebKitWebView* web_view, int page_x, int page_y);

// Clicks the middle of the first element matching the CSS `selector` with
// the pointer's `button` (1 primary, 3 secondary), through the X server as a
// user would; false when the page has no such element. The click is handled
// as the main loop runs.
bool click_element(X11Client& x11, WebKitWebView* web_view, std::string_view selector, unsigned button = 1);
// The same, a primary click, for an element of the page shown in the frame
// element `frame` (a CSS selector in the main document), which must be of the
// page's origin.
bool click_element_in_frame(X11Client& x11, WebKitWebView* web_view, std::string_view frame,
                            std::string_view selector);

}  // namespace kestrova::testing
