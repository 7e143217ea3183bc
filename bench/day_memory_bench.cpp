// A working day of the portal, compressed: the real app with a real web view
// on the loopback test portal goes through top-level navigations across
// pages of realistic weight (a few hundred kB of scripts, images, a form it
// submits, a PDF, a page with IndexedDB and a service worker, a short video,
// the local page), with bridge requests on both routes, events from the
// host, the pages' own timers and idle pauses, and samples the memory of
// each process of the app's tree once a second.
//
// The app runs in this process, as in the other benches; the test portal
// and this driver are in it too, and weigh a few MiB that do not grow.
//
// Output, in --out (default ./day-memory): day.csv, one row per sample with
// the proportional set size (PSS, shared pages divided among their users)
// of each kind of process in MiB, and day.png, memory by process kind over
// the day (drawn by bench/day_memory_plot.py). The summary line gives, for
// the app's process and for the whole tree: after the first page, the
// maximum, at the end of the day and after the idle time at the end.
//
// Options:
//   --quick               200 navigations, short pauses: to try it
//   --navigations N       default 2000
//   --idle-every N        an idle pause after every N navigations (250)
//   --idle-seconds S      each pause (20: a lunch break, compressed)
//   --end-idle-seconds S  idle at the end of the day (120)
//   --dwell-ms MS         time on each page once it is ready (100)
//   --no-kill             do not kill the web process halfway (by default it
//                         is killed once, as a crash would end it, and the
//                         day goes on when the app has brought the page back)
//   --out DIR
//
// Needs a display; run it in a session of its own:
//   tests/e2e/run_in_session.sh build/bench/day_memory_bench [--quick]
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "assets/local_content.h"
#include "shell/app/app_state.h"
#include "shell/bridge/bridge_names.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/pdf.h"
#include "support/portal_app.h"
#include "support/process_memory.h"

namespace {

using namespace kestrova::testing;
using Clock = std::chrono::steady_clock;

const std::string Bridge = "window." + std::string(kestrova::shell::PageBridgeName);

struct Options {
  int navigations = 2000;
  int idle_every = 250;
  int idle_seconds = 20;
  int end_idle_seconds = 120;
  int dwell_ms = 100;
  bool kill_web_process = true;
  std::string out = "day-memory";
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto number = [&](int& into) {
      if (i + 1 >= argc) return false;
      into = std::atoi(argv[++i]);
      return into >= 0;
    };
    if (arg == "--quick") {
      options.navigations = 200;
      options.idle_every = 100;
      options.idle_seconds = 5;
      options.end_idle_seconds = 30;
    } else if (arg == "--no-kill") {
      options.kill_web_process = false;
    } else if (arg == "--out" && i + 1 < argc) {
      options.out = argv[++i];
    } else if (!((arg == "--navigations" && number(options.navigations)) ||
                 (arg == "--idle-every" && number(options.idle_every)) ||
                 (arg == "--idle-seconds" && number(options.idle_seconds)) ||
                 (arg == "--end-idle-seconds" && number(options.end_idle_seconds)) ||
                 (arg == "--dwell-ms" && number(options.dwell_ms)))) {
      return std::nullopt;
    }
  }
  if (options.navigations < 1) return std::nullopt;
  return options;
}

// The portal's content ---------------------------------------------------

// The portal's bundle: widgets and their wiring, about 250 kB.
std::string app_script() {
  std::string text = "'use strict';\nwindow.portal = {widgets: []};\n";
  for (int i = 0; i < 1500; ++i) {
    const auto n = std::to_string(i);
    text += "portal.widgets.push(function widget_" + n +
            "(record) { const el = document.createElement('div'); el.className = 'widget w" + std::to_string(i % 7) +
            "'; el.textContent = record.name + ': ' + (record.value * " + n +
            ").toFixed(2); return el; });\n";
  }
  // The pages' timers: a clock, and a poll of the portal, as dashboards have.
  text += R"(
portal.render = (kind) => {
  const main = document.querySelector('main');
  const records = portal_data.slice(0, kind === 'list' ? 400 : 60);
  records.forEach((record, i) => main.appendChild(portal.widgets[(i * 7) % portal.widgets.length](record)));
};
portal.clock = setInterval(() => { document.getElementById('clock').textContent = new Date().toISOString(); }, 250);
portal.poll = setInterval(() => fetch('/day/poll').then(r => r.json()).then(j => { portal.last_poll = j; }), 1000);
)";
  return text;
}

// The portal's data of the day: patients' records, about 200 kB.
std::string data_script() {
  std::string text = "window.portal_data = [\n";
  for (int i = 0; i < 1800; ++i) {
    text += "{\"id\":" + std::to_string(i) + ",\"name\":\"Patient " + std::to_string(i) +
            "\",\"value\":" + std::to_string(i % 97) + ".5,\"notes\":\"Follow-up in " + std::to_string(i % 12 + 1) +
            " weeks; blood pressure and medication reviewed.\"},\n";
  }
  return text + "];\n";
}

const char* const Style = R"(
body { margin: 0; font: 15px/1.4 sans-serif; background: #f3f5f8; color: #1b2430; }
header { background: #1f6feb; color: #fff; padding: 8px 16px; display: flex; justify-content: space-between; }
main { display: grid; grid-template-columns: repeat(auto-fill, minmax(220px, 1fr)); gap: 8px; padding: 16px; }
.widget { background: #fff; border-radius: 6px; padding: 8px; box-shadow: 0 1px 4px rgba(0, 0, 0, .1); }
.w1 { color: #7a2; } .w2 { color: #a27; } .w3 { color: #27a; }
img { width: 100%; border-radius: 6px; }
label { display: block; margin-top: 6px; } input, select, textarea { width: 100%; }
)";

// A photograph-like picture (smooth gradients and detail) as JPEG.
std::string jpeg_image(int seed) {
  constexpr int Width = 800, Height = 500;
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, Width, Height);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) {
      guchar* p = pixels + y * stride + x * 3;
      p[0] = static_cast<guchar>((x * (seed + 1) + y) % 256);
      p[1] = static_cast<guchar>((y * 3 + seed * 40 + (x ^ y) % 17) % 256);
      p[2] = static_cast<guchar>(((x * y) / (seed + 5)) % 256);
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "85", nullptr);
  g_object_unref(pixbuf);
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

// A letter of two pages as PDF.
std::string pdf_letter() {
  std::string content = "BT /F1 12 Tf 72 770 Td 16 TL";
  for (int line = 0; line < 40; ++line) {
    content += " (Line " + std::to_string(line + 1) + " of the discharge letter: medication, follow-up, contacts.) '";
  }
  content += " ET";
  return pdf_file({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R /Resources << /Font << /F1 6 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 5 0 R /Resources << /Font << /F1 6 0 R >> >> >>",
      pdf_stream(content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
}

// Three seconds of VP8 video in WebM, made with GStreamer's tools.
std::optional<std::string> webm_clip(const std::string& dir) {
  const std::string file = dir + "/clip.webm";
  const std::string location = "location=" + file;
  const gchar* argv[] = {"gst-launch-1.0", "-q", "videotestsrc", "num-buffers=75", "!",
                         "video/x-raw,width=480,height=270,framerate=25/1", "!", "vp8enc", "!", "webmmux", "!",
                         "filesink", location.c_str(), nullptr};
  gint status = 1;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    nullptr, &status, nullptr) ||
      status != 0) {
    return std::nullopt;
  }
  gchar* bytes = nullptr;
  gsize size = 0;
  if (!g_file_get_contents(file.c_str(), &bytes, &size, nullptr)) return std::nullopt;
  std::string clip(bytes, size);
  g_free(bytes);
  return clip;
}

// A portal page of kind `kind`: the bundle, its own content, and
// `window.page_ready` once its work is done.
std::string portal_page(const std::string& kind, const std::string& body, const std::string& script) {
  return "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Kestrova - " + kind +
         "</title><link rel=\"stylesheet\" href=\"/day/app.css\"><script src=\"/day/data.js\"></script>"
         "<script src=\"/day/app.js\"></script></head><body data-page=\"" +
         kind + "\"><header><b>Kestrova</b><span id=\"clock\"></span></header>" + body + "<script>" + script +
         "</script></body></html>";
}

const std::string RenderAndReady = "portal.render(document.body.dataset.page); window.page_ready = true;";

// Requests a portal page makes of the bridge: each is refused, as every
// portal request is, after the host has checked it.
const std::string RefusedRequests = "Promise.allSettled([1, 2, 3].map(() => " + Bridge +
                                    ".request('plugin:app|version'))).then(() => { " + RenderAndReady + " });";

void add_portal(TestPortal& portal, const std::string& session_dir) {
  portal.add_page("/day/app.js", app_script(), "text/javascript");
  portal.add_page("/day/data.js", data_script(), "text/javascript");
  portal.add_page("/day/app.css", Style, "text/css");
  portal.add_page("/day/poll", "{\"messages\": 0, \"appointments\": 3}", "application/json");
  for (int i = 0; i < 8; ++i) portal.add_page("/day/img/" + std::to_string(i) + ".jpg", jpeg_image(i), "image/jpeg");
  portal.add_page("/day/letter.pdf", pdf_letter(), "application/pdf");
  const auto clip = webm_clip(session_dir);
  if (!clip) {
    std::fprintf(stderr, "day_memory_bench: gst-launch-1.0 could not make the video (scripts/setup.sh installs it)\n");
    std::exit(1);
  }
  portal.add_page("/day/clip.webm", *clip, "video/webm");

  std::string images;
  for (int i = 0; i < 8; ++i) images += "<img alt=\"\" src=\"/day/img/" + std::to_string(i) + ".jpg\">";
  portal.add_page("/login", portal_page("home", "<main>" + images + "</main>", RenderAndReady));
  portal.add_page("/day/home", portal_page("home", "<main>" + images.substr(0, images.size() / 2) + "</main>",
                                           RefusedRequests));
  portal.add_page("/day/list", portal_page("list", "<main></main>", RenderAndReady));
  portal.add_page("/day/detail", portal_page("detail", "<main>" + images.substr(images.size() / 2) + "</main>",
                                             RenderAndReady));
  std::string fields;
  for (int i = 0; i < 24; ++i) {
    fields += "<label>Field " + std::to_string(i) + "<input name=\"f" + std::to_string(i) + "\"></label>";
  }
  fields += "<label>Reason<select name=\"reason\"><option>Check-up</option><option>Results</option></select></label>"
            "<label>Notes<textarea name=\"notes\"></textarea></label>";
  portal.add_page("/day/form", portal_page("form", "<form method=\"post\" action=\"/day/saved\">" + fields +
                                                       "<button>Save</button></form><main></main>",
                                           RenderAndReady));
  portal.add_handler("/day/saved", [](SoupServerMessage* message) {
    const std::string page =
        portal_page("saved", "<main><p>Saved.</p></main>", RenderAndReady);
    soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, page.data(), page.size());
    soup_server_message_set_status(message, 200, nullptr);
  });
  // Records kept offline: a bounded set rewritten on each visit, and a
  // service worker that serves one answer itself.
  portal.add_page("/day/sw.js",
                  "self.addEventListener('install', () => self.skipWaiting());"
                  "self.addEventListener('activate', e => e.waitUntil(clients.claim()));"
                  "self.addEventListener('fetch', e => { if (e.request.url.endsWith('/day/offline'))"
                  " e.respondWith(new Response('offline copy')); });",
                  "text/javascript");
  portal.add_page("/day/records", portal_page("records", "<main></main>", R"(
(async () => {
  await navigator.serviceWorker.register('/day/sw.js', {scope: '/day/'});
  await navigator.serviceWorker.ready;
  const db = await new Promise((resolve, reject) => {
    const open = indexedDB.open('portal', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('records', {keyPath: 'id'});
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  const visit = Number(sessionStorage.visit || 0);
  sessionStorage.visit = visit + 1;
  await new Promise((resolve, reject) => {
    const write = db.transaction('records', 'readwrite');
    const store = write.objectStore('records');
    for (let i = 0; i < 40; ++i) store.put(Object.assign({}, portal_data[(visit * 40 + i) % 400], {id: (visit * 40 + i) % 400}));
    write.oncomplete = resolve;
    write.onerror = () => reject(write.error);
  });
  window.record_count = await new Promise(resolve => {
    const count = db.transaction('records').objectStore('records').count();
    count.onsuccess = () => resolve(count.result);
  });
  db.close();
  portal.render('records');
})().finally(() => { window.page_ready = true; });
)"));
  portal.add_page("/day/video",
                  portal_page("video", "<video src=\"/day/clip.webm\" autoplay muted loop playsinline width=\"480\">"
                                       "</video><main></main>",
                              "portal.render('video'); const video = document.querySelector('video');"
                              " video.addEventListener('playing', () => { window.page_ready = true; }, {once: true});"
                              " video.addEventListener('error', () => { window.video_failed = true;"
                              " window.page_ready = true; }, {once: true});"));
}

// The local page's work: a listener for the host's events, events the page
// emits that the host delivers back, then path requests over the request
// scheme and, after the transport gives it up, over the message handler.
const std::string LocalWork = R"((async () => {
  const B = )" + Bridge + R"(;
  window.heard = 0;
  const handler = B.register_callback(() => { ++heard; });
  await B.request('plugin:event|listen', {event: 'day:tick', handler});
  for (let i = 0; i < 5; ++i) await B.request('plugin:event|emit', {event: 'day:tick', payload: {from: 'page', i}});
  const path = '/home/portal/letters/' + Date.now();
  for (let i = 0; i < 10; ++i) {
    if (await B.request('plugin:path|normalize', {path}) !== path) throw new Error('wrong answer');
  }
  const json = Response.prototype.json;
  Response.prototype.json = () => Promise.reject(new SyntaxError('unreadable'));
  try { await B.request('plugin:app|version'); } finally { Response.prototype.json = json; }
  for (let i = 0; i < 10; ++i) {
    if (await B.request('plugin:path|normalize', {path}) !== path) throw new Error('wrong answer');
  }
  return true;
})())";

// The day ----------------------------------------------------------------

enum Kind { app_kind, web_kind, network_kind, helpers_kind, other_kind, kind_count };
const char* const KindNames[kind_count] = {"app", "web", "network", "helpers", "other"};

Kind kind_of(const ProcessMemory& process, pid_t app) {
  if (process.pid == app) return app_kind;
  // The kernel keeps 15 characters of a name.
  if (process.name.starts_with("WebKitWebProces")) return web_kind;
  if (process.name.starts_with("WebKitNetworkPr")) return network_kind;
  if (process.name == "bwrap" || process.name == "xdg-dbus-proxy") return helpers_kind;
  return other_kind;
}

// One sample of the tree. The day keeps only the few the summary names, so
// that this process, the app's, does not grow with the day's length.
struct Sample {
  using ByKind = std::array<double, kind_count>;
  ByKind pss_mib{};
  ByKind anonymous_mib{};
  static double app(const ByKind& mib) { return mib[app_kind]; }
  static double tree(const ByKind& mib) { return std::accumulate(mib.begin(), mib.end(), 0.0); }
};

// The greatest app and tree figures seen, each on its own.
struct Maxima {
  double app_pss = 0, tree_pss = 0, app_anonymous = 0, tree_anonymous = 0;
  void note(const Sample& s) {
    app_pss = std::max(app_pss, Sample::app(s.pss_mib));
    tree_pss = std::max(tree_pss, Sample::tree(s.pss_mib));
    app_anonymous = std::max(app_anonymous, Sample::app(s.anonymous_mib));
    tree_anonymous = std::max(tree_anonymous, Sample::tree(s.anonymous_mib));
  }
};

class Day {
 public:
  Day(const Options& options, PortalApp& app, TestPortal& portal)
      : options_(options), app_(app), portal_(portal), view_(app.web_view()), start_(Clock::now()) {
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                       if (event == WEBKIT_LOAD_FINISHED) ++static_cast<Day*>(self)->loads_finished_;
                     }),
                     this);
    csv_.open(options.out + "/day.csv");
    csv_ << "seconds,navigations,phase";
    for (const char* kind : KindNames) csv_ << "," << kind << "_pss_mib";
    for (const char* kind : KindNames) csv_ << "," << kind << "_anonymous_mib";
    csv_ << ",tree_pss_mib,app_rss_mib,web_processes\n";
    sampler_ = g_timeout_add(
        1000,
        [](gpointer self) -> gboolean {
          static_cast<Day*>(self)->sample();
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  ~Day() { g_source_remove(sampler_); }

  bool run() {
    if (!wait_for_load(view_, portal_.url("/login")) || !wait_for_condition(view_, "window.page_ready === true")) {
      return fail("the first page did not load");
    }
    first_ = sample();
    const std::vector<std::function<bool()>> steps = {
        [&] { return visit("/day/home"); },    [&] { return visit("/day/list"); },
        [&] { return visit("/day/detail"); },  [&] { return visit("/day/form"); },
        [&] { return submit_form(); },         [&] { return visit("/day/records"); },
        [&] { return open_letter(); },         [&] { return visit("/day/video"); },
        [&] { return visit_local_page(); },    [&] { return visit("/day/list"); },
    };
    for (navigations_ = 0; navigations_ < options_.navigations;) {
      if (!steps[static_cast<std::size_t>(navigations_) % steps.size()]()) return false;
      ++navigations_;
      portal_.forget_requests();
      if (options_.kill_web_process && navigations_ == options_.navigations / 2 && !kill_web_process()) return false;
      if (options_.idle_every && navigations_ % options_.idle_every == 0 && navigations_ < options_.navigations) {
        idle("idle", options_.idle_seconds);
        phase_ = "day";
      }
      if (navigations_ % 100 == 0) {
        std::printf("%5d navigations, %4.0f s, tree PSS %.1f MiB\n", navigations_, seconds(), Sample::tree(sample().pss_mib));
        std::fflush(stdout);
      }
    }
    end_ = sample();
    idle("end-idle", options_.end_idle_seconds);
    idle_ = sample();
    return true;
  }

  // PSS is the size asked for; on a machine where other programs map the
  // same libraries it moves with them, so the anonymous memory, which does
  // not, is given too.
  void summarise() const {
    std::printf("summary: %d navigations in %.0f s, %d video failures, %d PDF shown as page\n", navigations_,
                seconds(), video_failures_, pdf_pages_);
    const auto line = [&](const char* what, const auto& of, double max) {
      std::printf("%-9s MiB: first page %.1f, max %.1f, end of day %.1f, after %d s idle %.1f (%.2fx first)\n", what,
                  of(first_), max, of(end_), options_.end_idle_seconds, of(idle_), of(idle_) / of(first_));
    };
    line("app PSS", [](const Sample& s) { return Sample::app(s.pss_mib); }, max_.app_pss);
    line("tree PSS", [](const Sample& s) { return Sample::tree(s.pss_mib); }, max_.tree_pss);
    line("app anon", [](const Sample& s) { return Sample::app(s.anonymous_mib); }, max_.app_anonymous);
    line("tree anon", [](const Sample& s) { return Sample::tree(s.anonymous_mib); }, max_.tree_anonymous);
    std::fflush(stdout);
  }

 private:
  double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  Sample sample() {
    Sample s;
    double app_rss_mib = 0;
    int web_processes = 0;
    for (const auto& process : process_tree_memory(getpid())) {
      const Kind kind = kind_of(process, getpid());
      s.pss_mib[kind] += process.pss_kib / 1024.0;
      s.anonymous_mib[kind] += process.anonymous_kib / 1024.0;
      if (kind == app_kind) app_rss_mib = process.rss_kib / 1024.0;
      if (kind == web_kind) ++web_processes;
    }
    max_.note(s);
    csv_ << seconds() << "," << navigations_ << "," << phase_;
    for (const double mib : s.pss_mib) csv_ << "," << mib;
    for (const double mib : s.anonymous_mib) csv_ << "," << mib;
    csv_ << "," << Sample::tree(s.pss_mib) << "," << app_rss_mib << "," << web_processes << "\n";
    csv_.flush();
    return s;
  }

  bool fail(const std::string& what) {
    std::fprintf(stderr, "day_memory_bench: %s (after %d navigations)\n", what.c_str(), navigations_);
    return false;
  }

  // Starts a navigation with `script` in the page and waits until a load
  // has finished (or failed, which finishes it too), with a bound for a
  // machine busy with other work.
  bool navigate(const std::string& script) {
    const int before = loads_finished_;
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return wait_until([&] { return loads_finished_ > before; }, std::chrono::minutes(2));
  }

  void dwell() {
    wait_until([] { return false; }, std::chrono::milliseconds(options_.dwell_ms));
  }

  bool visit(const std::string& path) {
    if (!navigate("location.assign(" + js_string(portal_.url(path)) + ")")) return fail("no load of " + path);
    if (!wait_for_condition(view_, "window.page_ready === true")) return fail(path + " did not get ready");
    if (path == "/day/video" && page_value(view_, "window.video_failed === true") == true) ++video_failures_;
    dwell();
    return true;
  }

  bool submit_form() {
    const std::string fill =
        "document.querySelectorAll('input').forEach((input, i) => { input.value = 'value ' + i; });"
        "document.querySelector('textarea').value = 'Seen today. '.repeat(40);"
        "document.forms[0].requestSubmit();";
    if (!navigate(fill)) return fail("the form was not sent");
    if (!wait_for_condition(view_, "window.page_ready === true")) return fail("the saved page did not get ready");
    dwell();
    return true;
  }

  // The engine shows a PDF as a page where it can; otherwise the response is
  // a download, which the app cancels, and the page stays.
  bool open_letter() {
    if (!navigate("location.assign(" + js_string(portal_.url("/day/letter.pdf")) + ")")) {
      return fail("no load of the letter");
    }
    const gchar* uri = webkit_web_view_get_uri(view_);
    if (uri && std::string(uri).ends_with("/letter.pdf")) ++pdf_pages_;
    dwell();
    return true;
  }

  bool visit_local_page() {
    const std::string local = std::string(kestrova::assets::LocalContentScheme) + "://localhost/";
    if (!navigate("location.assign(" + js_string(local) + ")")) return fail("no load of the local page");
    const auto done = evaluate_json(view_, LocalWork);
    if (done != "true") return fail("the local page's requests failed");
    // Events from the host, to the page's listener.
    for (int i = 0; i < 5; ++i) {
      app_.handle().internals().emit_to_pages("main", "day:tick", {{"from", "host"}, {"i", i}});
    }
    if (!wait_for_condition(view_, "heard === 10")) return fail("the page did not hear the events");
    dwell();
    return true;
  }

  // Kills the web process, as a crash would, and waits for the app to show
  // the page again.
  bool kill_web_process() {
    int killed = 0;
    for (const auto& process : process_tree_memory(getpid())) {
      if (kind_of(process, getpid()) == web_kind) killed += kill(process.pid, SIGKILL) == 0;
    }
    std::printf("killed %d web process(es) after %d navigations\n", killed, navigations_);
    std::fflush(stdout);
    const int before = loads_finished_;
    if (!wait_until([&] { return loads_finished_ > before; }, std::chrono::seconds(30)) ||
        !wait_for_condition(view_, "true")) {
      return fail("the page did not come back after its web process was killed");
    }
    return true;
  }

  void idle(const char* phase, int seconds) {
    phase_ = phase;
    wait_until([] { return false; }, std::chrono::seconds(seconds));
  }

  const Options& options_;
  PortalApp& app_;
  TestPortal& portal_;
  WebKitWebView* view_;
  Clock::time_point start_;
  std::ofstream csv_;
  guint sampler_ = 0;
  int loads_finished_ = 0;
  int navigations_ = 0;
  int video_failures_ = 0;
  int pdf_pages_ = 0;
  std::string phase_ = "day";
  Sample first_, end_, idle_;
  Maxima max_;
};

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: day_memory_bench [--quick] [--navigations N] [--idle-every N] [--idle-seconds S]"
                 " [--end-idle-seconds S] [--dwell-ms MS] [--no-kill] [--out DIR]\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "day_memory_bench needs a display\n");
    return 1;
  }
  g_mkdir_with_parents(options->out.c_str(), 0755);
  TestPortal portal;
  const char* session = std::getenv("KESTROVA_TEST_SESSION");
  add_portal(portal, session ? session : g_get_tmp_dir());
  PortalApp app(portal);
  if (!app.web_view()) return 1;
  {
    Day day(*options, app, portal);
    if (!day.run()) return 1;
    day.summarise();
  }
  // The plot, for a reader to look at instead of the numbers.
  const std::string csv = options->out + "/day.csv";
  const std::string png = options->out + "/day.png";
  const gchar* plot[] = {"/usr/bin/python3", KESTROVA_DAY_PLOT, csv.c_str(), png.c_str(), nullptr};
  gint status = 1;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(plot), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, nullptr,
                    &status, nullptr) ||
      status != 0) {
    std::fprintf(stderr, "day_memory_bench: the plot failed (python3-matplotlib: scripts/setup.sh installs it)\n");
    return 1;
  }
  std::printf("samples: %s\nplot: %s\n", csv.c_str(), png.c_str());
  return 0;
}
