// The local content scheme as pages reach it in the real engine.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The app headers come before X11's, whose macros clash with their names.
#include "settings/app_settings.h"
#include "support/portal_app.h"
#include "support/page.h"

namespace kestrova::testing {
namespace {

// What a page's fetch of `url` sees: status, type and body.
nlohmann::json page_fetch(WebKitWebView* web_view, const std::string& url) {
  return page_value(web_view, "fetch(" + js_string(url) +
                                  ").then(async r => ({status: r.status,"
                                  " type: r.headers.get('Content-Type'), body: await r.text()}))");
}

// The portal page /reader, shown in a sandboxed frame (origin "null"),
// tells its parent whether it could read `url`.
std::string null_origin_reader(const std::string& url) {
  return "<!doctype html><script>fetch(" + js_string(url) +
         ").then(() => parent.postMessage('read', '*'), () => parent.postMessage('refused', '*'))</script>";
}

// Whether the sandboxed reader in the current page could read.
std::optional<std::string> null_origin_result(WebKitWebView* web_view) {
  return evaluate_json(web_view,
                       "new Promise(resolve => { addEventListener('message', e => resolve(e.data), {once: true});"
                       " const f = document.createElement('iframe'); f.sandbox = 'allow-scripts';"
                       " f.src = '/reader'; document.body.append(f); })");
}

TEST(LocalContent, PortalPageFetchesThePlaceholderForAnyName) {
  TestPortal portal;
  portal.add_page("/login", "<!doctype html><title>Login</title>");
  portal.add_page("/other", "<!doctype html><title>Other</title>");
  portal.add_page("/reader", null_origin_reader("kestrova://localhost/anything.png"));
  PortalApp app(portal);
  ASSERT_TRUE(app.web_view());
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));

  // A cross-origin read succeeds only when the answer allows the reader's
  // origin: the portal's is allowed, the opaque origin is not, so the
  // allowed origin is exactly the portal's.
  const auto placeholder = settings::app_settings().assets.get("/index.html");
  ASSERT_TRUE(placeholder);
  const nlohmann::json expected = {{"status", 200}, {"type", "text/html"}, {"body", *placeholder}};
  EXPECT_EQ(page_fetch(app.web_view(), "kestrova://localhost/anything.png"), expected);
  EXPECT_EQ(null_origin_result(app.web_view()), "\"refused\"");

  // The allowed origin is the one the web view was created with; moving on
  // within the portal keeps it.
  webkit_web_view_load_uri(app.web_view(), portal.url("/other").c_str());
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/other")));
  EXPECT_EQ(page_fetch(app.web_view(), "kestrova://localhost/"), expected);
  EXPECT_EQ(null_origin_result(app.web_view()), "\"refused\"");
}

}  // namespace
}  // namespace kestrova::testing
