// Reading from and waiting on a page in a real WebKitWebView.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace kestrova::testing {

// Runs `expression` in the page's main frame (promises are awaited) and
// returns its value as JSON text, or nothing on a script error or timeout.
std::optional<std::string> evaluate_json(WebKitWebView* web_view, std::string_view expression);

// Waits until the web view has finished loading `url`.
bool wait_for_load(WebKitWebView* web_view, std::string_view url);

// Waits until `expression` evaluates to true in the page.
bool wait_for_condition(WebKitWebView* web_view, std::string_view expression);

}  // namespace kestrova::testing
