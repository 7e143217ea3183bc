#include "opener/external_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace kestrova::opener {
namespace {

std::string os_error_text(int error) { return std::system_category().message(error); }

// Owners of the posix_spawn attribute objects, so every exit path frees them.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&attributes_); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  posix_spawnattr_t* get() { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// The program's stdio go to /dev/null so it can neither read the app's input
// nor write into its output; descriptors from 3 up are closed so the program
// (and the browser it may start) inherits none of the app's files or sockets:
// by a file action with glibc, by POSIX_SPAWN_CLOEXEC_DEFAULT on macOS (see
// prepare_attributes), which closes every descriptor the actions do not open.
int prepare_file_actions(SpawnActions& actions) {
  const struct {
    int fd;
    int flags;
  } stdio[] = {{STDIN_FILENO, O_RDONLY}, {STDOUT_FILENO, O_WRONLY}, {STDERR_FILENO, O_WRONLY}};
  for (const auto& [fd, flags] : stdio) {
    if (const int error = posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", flags, 0)) {
      return error;
    }
  }
#ifdef __APPLE__
  return 0;
#else
  return posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
#endif
}

// The program starts with no blocked signals and default signal handling,
// whatever the toolkit did to this process's mask and dispositions.
int prepare_attributes(SpawnAttributes& attributes) {
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  if (const int error = posix_spawnattr_setsigmask(attributes.get(), &none)) return error;
  if (const int error = posix_spawnattr_setsigdefault(attributes.get(), &all)) return error;
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef __APPLE__
  flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
#endif
  return posix_spawnattr_setflags(attributes.get(), flags);
}

std::string describe_wait_status(int status) {
  if (WIFEXITED(status)) return std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

// Starts `program` with `argument` as its one argument.
Result<pid_t> start(const std::string& program, const std::string& argument) {
  SpawnActions actions;
  SpawnAttributes attributes;
  if (const int error = prepare_file_actions(actions)) {
    return Error{"could not prepare to start " + program + ": " + os_error_text(error)};
  }
  if (const int error = prepare_attributes(attributes)) {
    return Error{"could not prepare to start " + program + ": " + os_error_text(error)};
  }

  // posix_spawn takes non-const strings but does not change them.
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()),
                        nullptr};
  pid_t pid = 0;
  if (const int error = posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv, environ)) {
    return Error{"could not start " + program + ": " + os_error_text(error)};
  }
  return pid;
}

// Waits for the program `start` ran and reaps it.
Status wait_for(pid_t pid, const std::string& program, const std::string& argument) {
  int status = 0;
  while (waitpid(pid, &status, 0) == -1) {
    if (errno != EINTR) {
      return Error{"could not wait for " + program + ": " + os_error_text(errno)};
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Ok{};
  return Error{"Launcher " + program + " " + argument + " failed with " + describe_wait_status(status)};
}

}  // namespace

ExternalOpener::ExternalOpener(std::string launcher) : launcher_(std::move(launcher)) {}

void ExternalOpener::open_url(std::string_view target, std::optional<std::string_view> application,
                              OpenDone done) const {
  // xdg-open takes no "--", so a leading "-" would be read as an option.
  if (target.starts_with('-')) {
    return done(Error{"refusing to open a target that begins with \"-\""});
  }
  // An argument ends at its first NUL; the program would get a shorter target.
  if (target.find('\0') != std::string_view::npos) {
    return done(Error{"refusing to open a target that contains a NUL byte"});
  }
  const std::string_view program = application.value_or(launcher_);
  // Only absolute paths: no PATH search, no lookup relative to the working
  // directory, so the program run is the one named.
  if (!program.starts_with('/') || program.find('\0') != std::string_view::npos) {
    return done(Error{"refusing to run \"" + std::string(program) + "\": not an absolute path"});
  }
  auto pid = start(std::string(program), std::string(target));
  if (!pid) return done(pid.error());
  // A launcher may run the browser in the foreground until the user closes
  // it, so the wait has a thread of its own.
  auto wait = [pid = *pid, program = std::string(program), argument = std::string(target), done] {
    done(wait_for(pid, program, argument));
  };
  try {
    std::thread(wait).detach();
  } catch (const std::system_error&) {
    // No thread to spare: waiting here is better than leaving a zombie.
    wait();
  }
}

}  // namespace kestrova::opener
