// Process preparation and the fatal start-up path.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::shell {

// Reopens each closed standard descriptor on /dev/null, ignores SIGPIPE and
// names the calling thread "main".
void prepare_process();

// Start-up cannot go on in the user's environment (no display, a data folder
// that cannot be made): writes one line holding `message` to standard error
// and exits with status 1, as other desktop programs do, leaving no core
// file and no crash report.
[[noreturn]] void stop_for_environment(std::string_view message);

// Why no display could be opened, from the values of DISPLAY and
// WAYLAND_DISPLAY (unset or empty: nothing).
std::string display_failure(std::optional<std::string_view> x11_display,
                            std::optional<std::string_view> wayland_display);

// Why the data folder `folder` could not be made, from the system's error.
std::string data_folder_failure(std::string_view folder, int error);

// How far a trial of the web process sandbox's first steps got, taken as
// bubblewrap takes them: a user namespace (unless running as root), a mount
// namespace, the root folder made a slave mount, then a PID namespace with a
// fresh /proc of its own.
struct SandboxTrial {
  enum class Step { none, user_namespace, mount_namespace, private_root, pid_namespace, fresh_proc };
  Step failed = Step::none;           // none: every step worked
  int error = 0;                      // the system's error of the failed step
  bool with_user_namespace = true;    // false when running as root
};

// Why no web process sandbox can be made, with the remedy; nothing when the
// trial says one can.
std::optional<std::string> sandbox_failure(const SandboxTrial& trial);

// Runs `work` on a short-lived thread with an 8 MiB stack while the caller
// waits; stops start-up if the thread cannot be made.
void run_on_large_stack(const std::function<void()>& work);

}  // namespace kestrova::shell
