/*
 * Prepares the process, words the messages for start-up failures and runs work on a thread with a
 * fixed stack size. The *_failure functions only build text and change nothing;
 * stop_for_environment is what prints a message and ends the process.
 */
#include "shell/app/startup.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/report.h"
#include "core/thread_name.h"

namespace kestrova::shell {
namespace {

// In bytes. The fatal message in run_on_large_stack spells out the same size, so the two change
// together.
constexpr std::size_t SettingsThreadStack = 8 * 1024 * 1024;

// Thread entry: pthread_create passes a single untyped pointer, here the address of the caller's
// function object, which is borrowed and not copied.
void* run_work(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

// A variable that is set but empty counts as unset.
bool is_set(std::optional<std::string_view> value) { return value && !value->empty(); }

}  // namespace

void prepare_process() {
  // Going upwards matters: once the lower descriptors are filled, a closed `fd` is the lowest free
  // one. Left closed, number 2 could go to a file opened later, and error output would be written
  // into it.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one.
    const int opened = open("/dev/null", O_RDWR);
    // If open() returned another number, the descriptor is copied to the wanted one and the spare
    // is closed.
    if (opened != fd && opened >= 0) {
      dup2(opened, fd);
      close(opened);
    }
  }
  // Writing to a pipe or socket whose reader has gone now fails with EPIPE instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);
  core::name_this_thread("main");
}

void stop_for_environment(std::string_view message) {
  core::report(message);
  std::exit(1);
}

std::string display_failure(std::optional<std::string_view> x11_display,
                            std::optional<std::string_view> wayland_display) {
  const bool x11 = is_set(x11_display);
  const bool wayland = is_set(wayland_display);
  if (!x11 && !wayland) return "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  // With "wayland-0" and ":0" the result is "cannot open Wayland display wayland-0 nor display
  // :0".
  std::string text = "cannot open ";
  // GTK tries the Wayland display first.
  if (wayland) text += "Wayland display " + std::string(*wayland_display);
  if (wayland && x11) text += " nor ";
  if (x11) text += "display " + std::string(*x11_display);
  return text;
}

std::string data_folder_failure(std::string_view folder, int error) {
  return "cannot create the data folder " + std::string(folder) + ": " + std::system_category().message(error);
}

// The checks run from particular to general, and the first match decides the remedy, so their
// order matters. ENOSPC, for example, has to be tested before the catch-all for a failed user
// namespace.
std::optional<std::string> sandbox_failure(const SandboxTrial& trial) {
  using Step = SandboxTrial::Step;
  if (trial.failed == Step::none) return std::nullopt;
  const std::string cause = "cannot sandbox web pages (" + std::system_category().message(trial.error) + "): ";
  if (trial.failed == Step::user_namespace && trial.error == ENOSPC) {
    return cause + "no user namespace may be made, the limit user.max_user_namespaces is reached; " +
           "raise it (sysctl user.max_user_namespaces)";
  }
  if (trial.failed == Step::user_namespace) {
    return cause + "user namespaces are forbidden to this process (kernel.unprivileged_userns_clone, " +
           "a container's seccomp filter or a chroot); allow them or start the app where they are allowed";
  }
  if (trial.failed == Step::private_root && trial.error == EINVAL) {
    return cause + "the root folder is not a mount point, as in a chroot; " +
           "bind-mount the root's folder onto itself before entering it";
  }
  // The kernel mounts a fresh proc below a user namespace only where the
  // current one is wholly visible, which container runtimes prevent by
  // hiding parts of it.
  if (trial.failed == Step::fresh_proc && trial.error == EPERM) {
    return cause + "a fresh /proc cannot be mounted for them, as in a container that hides parts of /proc " +
           "(Docker, Podman, LXC); run the app outside the container, or give the container all of /proc " +
           "(podman run --security-opt unmask=ALL, docker run --security-opt systempaths=unconfined)";
  }
  // A user namespace that grants no capabilities: the kernel made it, a
  // policy keeps this program from using it.
  if (trial.with_user_namespace && (trial.error == EPERM || trial.error == EACCES)) {
    // Failures of the user namespace step itself have returned already, so a later step was denied
    // here, such as mount_namespace with EPERM. When running as root this is skipped and the plain
    // messages below apply.
    return cause + "user namespaces are restricted for this program " +
           "(kernel.apparmor_restrict_unprivileged_userns); install its AppArmor profile, " +
           "as the Debian package does in /etc/apparmor.d, or lift the restriction";
  }
  switch (trial.failed) {
    case Step::mount_namespace: return cause + "a mount namespace cannot be made";
    case Step::pid_namespace: return cause + "a PID namespace cannot be made";
    case Step::fresh_proc: return cause + "a fresh /proc cannot be mounted for them";
    // Only private_root is left for the default, with an error other than EINVAL or a denial
    // handled above.
    default: return cause + "the root folder cannot be made a slave mount";
  }
}

void run_on_large_stack(const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_t thread;
  // The attributes must be initialised before the size is set, and || stops at the first failure.
  // The const_cast only satisfies the void* parameter; run_work casts back to const.
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, SettingsThreadStack) != 0 ||
      pthread_create(&thread, &attr, run_work, const_cast<std::function<void()>*>(&work)) != 0) {
    core::fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attr);
  // The thread uses `work` through its address, so returning before it ends could leave it with a
  // dangling pointer.
  pthread_join(thread, nullptr);
}

}  // namespace kestrova::shell
