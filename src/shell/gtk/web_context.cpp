#include "shell/gtk/web_context.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "shell/gtk/web_view.h"
#include "shell/sqlite_store.h"
#include "shell/startup.h"

namespace kestrova::shell {
namespace {

using OwnedText = std::unique_ptr<gchar, decltype(&g_free)>;

OwnedText user_folder(const gchar* base, const std::string& name) {
  return OwnedText(g_build_filename(base, name.c_str(), nullptr), &g_free);
}

// Nothing is ever saved: a download that starts anyway (a link with a
// download attribute) is cancelled before it is given a file.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

// Takes bubblewrap's first steps in a child process, which ends right after,
// and says how far they got. The child makes system calls only, as a child
// forked from a threaded process must.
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
    if (trial.with_user_namespace && unshare(CLONE_NEWUSER) != 0) {
      fail(SandboxTrial::Step::user_namespace);
    } else if (unshare(CLONE_NEWNS) != 0) {
      fail(SandboxTrial::Step::mount_namespace);
    } else if (mount(nullptr, "/", nullptr, MS_SLAVE | MS_REC, nullptr) != 0) {
      fail(SandboxTrial::Step::private_root);
    }
    [[maybe_unused]] const auto written = write(report[1], &reached, sizeof reached);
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
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // WebKitGTK keeps cookies in memory unless given a store.
  const auto cookies = user_folder(data_dir.get(), std::string(CookieStoreName));
  set_aside_if_damaged(cookies.get());
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_object_unref(manager);
  // Must precede the first web process.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  register_schemes(context);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
  return context;
}

}  // namespace kestrova::shell
