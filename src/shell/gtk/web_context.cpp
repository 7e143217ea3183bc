#include "shell/gtk/web_context.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "shell/app/sqlite_store.h"
#include "shell/app/startup.h"
#include "shell/gtk/backend.h"
#include "shell/gtk/web_view.h"
#include "shell/web_view/user_languages.h"

namespace kestrova::shell {
namespace {

using OwnedText = std::unique_ptr<gchar, decltype(&g_free)>;

OwnedText user_folder(const gchar* base, const std::string& name) {
  return OwnedText(g_build_filename(base, name.c_str(), nullptr), &g_free);
}

// Nothing is ever saved: a download that starts anyway (a link with a
// download attribute) is cancelled when it asks for a file, and never given
// one. Cancelled any sooner, while the engine still turns the load into a
// download, its network process now and then corrupted its own memory and
// ended (WebKitGTK 2.52), taking every load of the window with it.
gboolean on_download_destination(WebKitDownload* download, gchar*, gpointer) {
  webkit_download_cancel(download);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_download_destination), nullptr);
}

// Pages are told the languages of the user's locale, and spelling is
// checked in those of them that have a dictionary installed; with none,
// not at all (the engine would otherwise pick any dictionary it finds).
void follow_user_languages(WebKitWebContext* context) {
  const auto variables = locale_variables();
  const auto languages = page_languages(variables);
  webkit_web_context_set_preferred_languages(context, text_array(languages).data());
  const auto dictionaries = spelling_dictionaries(variables);
  webkit_web_context_set_spell_checking_languages(context, text_array(dictionaries).data());
  // The engine keeps those it found a dictionary for.
  const gchar* const* found = webkit_web_context_get_spell_checking_languages(context);
  webkit_web_context_set_spell_checking_enabled(context, found && found[0]);
}

// When the engine's processes let go of memory they can do without, for an
// app that shows one site all day. By default the engine acts only past a
// third of the machine's memory (up to 3 GiB), so its caches of the day's
// pages grow until then (the portal's web process: from 120 MiB after its
// first page to 400-600 over a day). Past `conservative` of `limit_mib` a
// process drops what costs nothing to rebuild; past `strict` also its
// caches of recent pages and resources, which brings a web process back to
// under 200 MiB. No threshold kills a process: that would lose the page the
// user is on.
struct MemoryPressure {
  guint limit_mib;
  double conservative;
  double strict;
};
constexpr MemoryPressure WebProcessPressure{.limit_mib = 320, .conservative = 0.45, .strict = 0.6};
constexpr MemoryPressure NetworkProcessPressure{.limit_mib = 96, .conservative = 0.45, .strict = 0.6};
// Seconds between looks at a process's footprint: one read of /proc.
constexpr double PressurePollSeconds = 30;

WebKitMemoryPressureSettings* pressure_settings(const MemoryPressure& pressure) {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, pressure.limit_mib);
  // Strict first: the engine refuses a conservative threshold that is not
  // below the strict one it has at the time.
  webkit_memory_pressure_settings_set_strict_threshold(settings, pressure.strict);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, pressure.conservative);
  webkit_memory_pressure_settings_set_poll_interval(settings, PressurePollSeconds);
  return settings;
}

// Takes bubblewrap's first steps in a child process, which ends right after,
// and says how far they got. The child makes system calls only, as a child
// forked from a threaded process must. Its own child, the first process of
// the new PID namespace, mounts that namespace's proc with bubblewrap's
// flags (over /proc, in the trial's mount namespace only).
SandboxTrial try_sandbox() {
  SandboxTrial trial;
  trial.with_user_namespace = geteuid() != 0;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return trial;
  const pid_t child = fork();
  if (child == 0) {
    SandboxTrial reached = trial;
    const auto fail = [&](SandboxTrial::Step step) {
      reached.failed = step;
      reached.error = errno;
    };
    pid_t first = -1;
    if (trial.with_user_namespace && unshare(CLONE_NEWUSER) != 0) {
      fail(SandboxTrial::Step::user_namespace);
    } else if (unshare(CLONE_NEWNS) != 0) {
      fail(SandboxTrial::Step::mount_namespace);
    } else if (mount(nullptr, "/", nullptr, MS_SLAVE | MS_REC, nullptr) != 0) {
      fail(SandboxTrial::Step::private_root);
    } else if (unshare(CLONE_NEWPID) != 0) {
      fail(SandboxTrial::Step::pid_namespace);
    } else if ((first = _Fork()) == 0) {
      if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        fail(SandboxTrial::Step::fresh_proc);
      }
    }
    if (first > 0) {
      waitpid(first, nullptr, 0);
    } else {
      // One report: the first process of the PID namespace gives it once
      // there is one.
      [[maybe_unused]] const auto written = write(report[1], &reached, sizeof reached);
    }
    _exit(0);
  }
  close(report[1]);
  SandboxTrial reached = trial;
  // A trial that could not run says nothing: the engine then reports for itself.
  if (child > 0 && read(report[0], &reached, sizeof reached) == sizeof reached) trial = reached;
  close(report[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return trial;
}

}  // namespace

WebKitWebContext* create_web_context(const settings::AppSettings& settings) {
  // bubblewrap that cannot make its sandbox ends the web process's launch,
  // and the engine then stops the app with a trap and a core: find out first.
  if (const auto failure = sandbox_failure(try_sandbox())) stop_for_environment(*failure);
  const auto data_dir = user_folder(g_get_user_data_dir(), settings.identifier);
  const auto cache_dir = user_folder(g_get_user_cache_dir(), settings.identifier);
  if (g_mkdir_with_parents(data_dir.get(), 0700) != 0) stop_for_environment(data_folder_failure(data_dir.get(), errno));
  // For every network process started from now on.
  WebKitMemoryPressureSettings* network_pressure = pressure_settings(NetworkProcessPressure);
  webkit_website_data_manager_set_memory_pressure_settings(network_pressure);
  webkit_memory_pressure_settings_free(network_pressure);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr);
  WebKitMemoryPressureSettings* web_pressure = pressure_settings(WebProcessPressure);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                  "memory-pressure-settings", web_pressure, nullptr));
  webkit_memory_pressure_settings_free(web_pressure);
  // WebKitGTK keeps cookies in memory unless given a store.
  const auto cookies = user_folder(data_dir.get(), std::string(CookieStoreName));
  set_aside_if_damaged(cookies.get());
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_object_unref(manager);
  // Must precede the first web process.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  register_schemes(context);
  follow_user_languages(context);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
  return context;
}

}  // namespace kestrova::shell
