// What the engine gives the portal's pages in the app, on the real engine:
// PDFs in the window, site storage, service workers and WebAssembly,
// spelling in the user's languages, and the page's languages from the locale.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "recording_launcher.h"
#include "support/app_process.h"
#include "support/keys.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/pdf.h"
#include "support/portal_app.h"
#include "support/x11.h"

namespace kestrova::testing {
namespace {

using nlohmann::json;

// The body's zero margin and the text area's fixed margin and font keep the layout predictable:
// the spelling test right-clicks at a fixed pixel offset and has to hit the first word. `body`
// goes in as markup, unescaped.
std::string page(const std::string& body) {
  return "<!doctype html><meta charset=utf-8><title>Portal</title><style>body { margin: 0; font-size: 28px; }"
         "textarea { font: 28px monospace; width: 600px; height: 200px; margin: 20px; }</style>" +
         body;
}

// A one-page PDF showing `text`.
std::string pdf_showing(const std::string& text) {
  // The objects refer to each other by their place in this list, counted from 1: the catalog names
  // 2 0 R, the page tree 3 0 R, the page 4 0 R and 5 0 R. Reordering them breaks the references.
  // `text` lands inside a PDF string in parentheses, so it must hold no backslash or unbalanced
  // parenthesis.
  return pdf_file({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 144] /Contents 4 0 R"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      pdf_stream("BT /F1 24 Tf 40 60 Td (" + text + ") Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// `count` is the address of the test's own int, passed as the signal's user data.
void count_download(WebKitWebContext*, WebKitDownload*, gpointer count) { ++*static_cast<int*>(count); }

TEST(PortalPdf, IsShownInTheWindowNeitherRefusedNorHandedOff) {
  test::RecordingLauncher launcher;
  TestPortal portal;
  portal.add_page("/login", page("<a id=result href='/results/blood.pdf'>Your result</a>"));
  portal.add_page("/results/blood.pdf", pdf_showing("Haemoglobin 14.2 g/dL"), "application/pdf");
  PortalApp app(portal, "/login", test::RecordingLauncher::path());
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal.url("/login")));
  int downloads = 0;
  // The web context reports downloads, whichever view they come from. The handler is connected
  // before the click, so a download that replaces the navigation is counted too.
  g_signal_connect(webkit_web_view_get_context(view), "download-started", G_CALLBACK(count_download), &downloads);

  X11Client x11;
  ASSERT_TRUE(click_element(x11, view, "#result"));
  ASSERT_TRUE(wait_for_load(view, portal.url("/results/blood.pdf")));
  // One request only: the viewer shows the response of the navigation and does not fetch the file
  // again.
  EXPECT_EQ(portal.request_count("/results/blood.pdf"), 1);
  EXPECT_EQ(page_value(view, "document.contentType"), "application/pdf");
  // In the engine's own viewer, whose frame the page cannot look into.
  EXPECT_TRUE(wait_for_condition(view, "document.querySelector('iframe')?.src.startsWith("
                                       "'webkit-pdfjs-viewer://pdfjs/web/viewer.html')"))
      << page_value(view, "document.documentElement.outerHTML.slice(0, 2000)");
  // Checked after the viewer's frame has appeared, when the engine has already decided what to do
  // with the response.
  EXPECT_EQ(downloads, 0);
  EXPECT_TRUE(launcher.records().empty());
}

TEST(PortalStorage, IndexedDBServiceWorkersAndWebAssemblyWork) {
  TestPortal portal;
  portal.add_page("/login", page("<p>Portal</p>"));
  // A page loaded before its worker was registered is not controlled by it. clients.claim() takes
  // the page over on activation; without it the wait for controllerchange below would not end. The
  // worker answers /from-worker itself and leaves other requests to the network.
  portal.add_page("/worker.js",
                  "self.addEventListener('activate', e => e.waitUntil(clients.claim()));"
                  "self.addEventListener('fetch', e => { if (new URL(e.request.url).pathname === '/from-worker')"
                  "  e.respondWith(new Response('answered by the worker')); });",
                  "text/javascript");
  PortalApp app(portal);
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal.url("/login")));

  // The object store can be created only in onupgradeneeded, which runs when the database is not
  // yet at version 1. The get is queued after the put in the same transaction, whose requests run
  // in order, so it reads back the value just stored. Errors reject with a string, to be readable
  // in a failure.
  EXPECT_EQ(page_value(view, R"(new Promise((resolve, reject) => {
      const open = indexedDB.open('visits', 1);
      open.onupgradeneeded = () => open.result.createObjectStore('notes');
      open.onerror = () => reject(String(open.error));
      open.onsuccess = () => {
        const store = open.result.transaction('notes', 'readwrite').objectStore('notes');
        store.put('bring the letter', 'next');
        const read = store.get('next');
        read.onsuccess = () => resolve(read.result);
        read.onerror = () => reject(String(read.error));
      };
    }))"),
            "bring the letter");

  // `ready` says that a worker is active, not that it controls this page yet, so the script waits
  // for controllerchange when there is no controller. A fetch made earlier would go to the portal
  // instead of the worker.
  EXPECT_EQ(page_value(view, R"((async () => {
      await navigator.serviceWorker.register('/worker.js');
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller)
        await new Promise(r => navigator.serviceWorker.addEventListener('controllerchange', r, {once: true}));
      return (await fetch('/from-worker')).text();
    })().catch(e => 'failed: ' + e))"),
            "answered by the worker");
  // The portal saw no such request, so the text can only have come from the worker.
  EXPECT_EQ(portal.request_count("/from-worker"), 0);

  // A module exporting add(a, b), compiled and run.
  EXPECT_EQ(page_value(view, "WebAssembly.instantiate(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 7, 1, 96, 2, "
                             "127, 127, 1, 127, 3, 2, 1, 0, 7, 7, 1, 3, 97, 100, 100, 0, 0, 10, 9, 1, 7, 0, 32, 0, "
                             "32, 1, 106, 11])).then(m => m.instance.exports.add(40, 2))"),
            42);
}

// The locale of the app's environment: LANG alone, or LANGUAGE too.
void use_locale(const std::string& lang, const std::optional<std::string>& language = std::nullopt) {
  // These variables take precedence over LANG when the language of messages is chosen, so values
  // left from the test's own environment would hide `lang`. LANGUAGE is cleared here too and set
  // again below only if the case gives one.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) unsetenv(name);
  setenv("LANG", lang.c_str(), 1);
  if (language) setenv("LANGUAGE", language->c_str(), 1);
}

gboolean record_spelling_items(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                               gpointer items) {
  auto& seen = *static_cast<std::optional<std::vector<std::string>>*>(items);
  // Tells the two empty outcomes apart: no value means that no menu was asked for yet, an empty
  // list means that the menu came without spelling entries. The test waits for the value and then
  // looks at the list.
  seen.emplace();
  for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    const auto action = webkit_context_menu_item_get_stock_action(entry);
    if (action == WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) {
      // With GTK 3 a guess's text is on its GtkAction only.
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      seen->push_back(gtk_action_get_label(webkit_context_menu_item_get_action(entry)));
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    // A word that was checked but has no guesses leaves this mark, so an empty list stands for a
    // word that was not reported as misspelt at all.
    if (action == WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND) seen->push_back("(no guesses)");
  }
  return TRUE;  // seen, not shown
}

struct SpellingCase {
  std::string name;
  std::string lang;
  std::optional<std::string> language;
  // Whether "received" is expected among the guesses; if false, the menu must hold no spelling
  // entry, not even the one for no guesses.
  bool corrections;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's bytes.
void PrintTo(const SpellingCase& c, std::ostream* out) { *out << c.name; }

class Spelling : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(Spelling, AMisspeltWordOffersCorrectionsWhereTheLocaleHasADictionary) {
  // The app runs in this process and takes its locale from the environment, so the variables are
  // set before it is made. The capture of standard error starts before it as well, to include what
  // is written during startup.
  use_locale(GetParam().lang, GetParam().language);
  ::testing::internal::CaptureStderr();
  TestPortal portal;
  portal.add_page("/login", page("<textarea id=message></textarea>"));
  PortalApp app(portal);
  WebKitWebView* view = app.web_view();
  ASSERT_TRUE(wait_for_load(view, portal.url("/login")));
  X11Client x11;
  ASSERT_TRUE(click_element(x11, view, "#message"));
  ASSERT_TRUE(wait_for_condition(view, "document.activeElement.id === 'message'"));
  // The trailing space ends the word, since the engine leaves a word alone while it is still being
  // typed.
  ASSERT_TRUE(type_text(app.window(), "recieved "));
  ASSERT_TRUE(wait_for_condition(view, "message.value === 'recieved '"));

  std::optional<std::vector<std::string>> items;
  g_signal_connect(view, "context-menu", G_CALLBACK(record_spelling_items), &items);
  // On the word: the text area's first characters.
  const auto box = page_value(view, "(r => [r.left, r.top])(message.getBoundingClientRect())");
  // The offset leads past the text area's border and padding into the first letters. With the box
  // at 20, 20 the point is 50, 40 in the page, which window_point turns into a place in the
  // window.
  const auto at = window_point(view, box[0].get<int>() + 30, box[1].get<int>() + 20);
  x11.move_pointer(at.window, at.x, at.y);
  x11.pointer_button(3, true);
  x11.pointer_button(3, false);
  ASSERT_TRUE(wait_until([&] { return items.has_value(); }));
  // Ends the capture, which by now covers startup, typing and the making of the menu.
  const std::string output = ::testing::internal::GetCapturedStderr();

  if (GetParam().corrections) {
    EXPECT_NE(std::find(items->begin(), items->end(), "received"), items->end()) << json(*items);
  } else {
    EXPECT_EQ(*items, std::vector<std::string>{});
  }
  // Nothing said about spelling or dictionaries, whichever there are.
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::string lower = line;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of UTF-8 text can be as plain char.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Stems in lower case, so that "dictionar" matches both dictionary and dictionaries.
    for (const char* word : {"spell", "dictionar", "enchant", "hunspell"}) {
      EXPECT_EQ(lower.find(word), std::string::npos) << line;
    }
  }
}

// Each row's name becomes the end of its test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Locales, Spelling,
    ::testing::Values(SpellingCase{"English", "en_US.UTF-8", std::nullopt, true},
                      // German first, English installed after it.
                      SpellingCase{"GermanThenEnglish", "de_DE.UTF-8", "de_DE:en_US", true},
                      // No dictionary for German here: no checking, no message.
                      SpellingCase{"GermanOnly", "de_DE.UTF-8", std::nullopt, false}),
    [](const ::testing::TestParamInfo<SpellingCase>& row) { return row.param.name; });

struct LanguagesCase {
  std::string name;
  std::string lang;
  std::string language;  // navigator.language; the engine tells pages no more
  // The whole header as sent, weights included: the language with its region first, then the bare
  // language at 0.90.
  std::string accept_language;
};
void PrintTo(const LanguagesCase& c, std::ostream* out) { *out << c.name; }

class PageLanguages : public ::testing::TestWithParam<LanguagesCase> {};

// The app as a process of its own, started in the locale as a desktop would.
TEST_P(PageLanguages, FollowTheLocaleTheAppIsStartedIn) {
  TestPortal portal;
  std::vector<std::string> accept_languages;
  std::optional<std::string> reported;
  // A handler instead of a fixed page, because the request's header has to be kept. The page it
  // answers with then posts what its script sees to /languages.
  portal.add_handler("/login", [&](SoupServerMessage* message) {
    const char* accept =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Accept-Language");
    // A missing header is kept as an empty string, so it shows up as a mismatch in the comparison
    // below.
    accept_languages.push_back(accept ? accept : "");
    const std::string body = page("<script>fetch('/languages', {method: 'POST', body: JSON.stringify("
                                  "[navigator.language, navigator.languages])})</script>");
    // Copied, because `body` ends with this handler while the response is sent later.
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, body.data(), body.size());
    soup_server_message_set_status(message, 200, nullptr);
  });
  portal.add_handler("/languages", [&](SoupServerMessage* message) {
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    // Built from the pointer and the length, without relying on a terminating null.
    reported.emplace(body->data, static_cast<std::size_t>(body->length));
    soup_server_message_set_status(message, 204, nullptr);
  });
  AppProcess app(KESTROVA_TEST_PORTAL_APP,
                 AppProcess::Options{.environment = {{"KESTROVA_TEST_PORTAL_LOGIN", portal.url("/login")},
                                                     {"KESTROVA_TEST_PORTAL_CERTIFICATE", portal.certificate_file()},
                                                     {"LANG", GetParam().lang},
                                                     {"LANGUAGE", std::nullopt},
                                                     {"LC_ALL", std::nullopt},
                                                     {"LC_MESSAGES", std::nullopt}}});
  // The post comes from the script of the login page, so once it has arrived the login request's
  // header has been recorded too.
  ASSERT_TRUE(wait_until([&] { return reported.has_value(); })) << app.standard_error();
  // The script posts a pair, language and languages; for German that is "de-DE" and a list holding
  // just "de-DE".
  EXPECT_EQ(json::parse(*reported), (json{GetParam().language, {GetParam().language}}));
  // Comparing the whole list also checks that the login page was requested exactly once.
  EXPECT_EQ(accept_languages, std::vector<std::string>{GetParam().accept_language});
  // The locale exists on the machine: the toolkit has nothing to say about it.
  EXPECT_EQ(app.standard_error().find("Locale not supported"), std::string::npos) << app.standard_error();
}

// The C locale names no language, and the engine then presents itself as en-US.
INSTANTIATE_TEST_SUITE_P(Locales, PageLanguages,
                         ::testing::Values(LanguagesCase{"German", "de_DE.UTF-8", "de-DE", "de-DE,de;q=0.90"},
                                           LanguagesCase{"C", "C.UTF-8", "en-US", "en-US,en;q=0.90"}),
                         [](const ::testing::TestParamInfo<LanguagesCase>& row) { return row.param.name; });

}  // namespace
}  // namespace kestrova::testing
