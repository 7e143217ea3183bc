#include "opener/external_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/notice_limiter.h"
#include "core/report.h"
#include "core/thread_name.h"

extern char** environ;

namespace kestrova::opener {
namespace {

std::string os_error_text(int error) { return std::system_category().message(error); }

// How the failures begin where the launcher did not run or failed: one home
// for the words, which launcher_failed tells apart.
constexpr std::string_view NotPrepared = "could not prepare to start ";
constexpr std::string_view NotStarted = "could not start ";
constexpr std::string_view NoWaitingThread = "no thread to wait for ";
constexpr std::string_view LauncherFailure = "Launcher ";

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

// The command as one line, for messages.
std::string command_line(const std::vector<std::string>& command) {
  std::string line;
  for (const auto& part : command) {
    if (!line.empty()) line += ' ';
    line += part;
  }
  return line;
}

// Starts the program of `command` (launch_command's) with its arguments.
Result<pid_t> start(const std::vector<std::string>& command) {
  const std::string& program = command.front();
  SpawnActions actions;
  SpawnAttributes attributes;
  if (const int error = prepare_file_actions(actions)) {
    return Error{std::string(NotPrepared) + program + ": " + os_error_text(error)};
  }
  if (const int error = prepare_attributes(attributes)) {
    return Error{std::string(NotPrepared) + program + ": " + os_error_text(error)};
  }

  // posix_spawn takes non-const strings but does not change them.
  std::vector<char*> argv;
  for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (const int error = posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), environ)) {
    return Error{std::string(NotStarted) + program + ": " + os_error_text(error)};
  }
  return pid;
}

// Waits for the program `start` ran and reaps it.
Status wait_for(pid_t pid, const std::vector<std::string>& command) {
  int status = 0;
  while (waitpid(pid, &status, 0) == -1) {
    if (errno != EINTR) {
      return Error{"could not wait for " + command.front() + ": " + os_error_text(errno)};
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Ok{};
  return Error{std::string(LauncherFailure) + command_line(command) + " failed with " + describe_wait_status(status)};
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::string budget_notice(const HandOffGate::Limits& limits) {
  const auto refill = std::chrono::duration_cast<std::chrono::seconds>(limits.page_refill).count();
  return "a page asked for hand-offs by itself beyond " + std::to_string(limits.page_burst) +
         " at once and one every " + std::to_string(refill) + " s; letting them go until it stops";
}

}  // namespace

Result<std::vector<std::string>> launch_command(LauncherStyle style, std::string_view launcher,
                                                std::string_view target,
                                                std::optional<std::string_view> application) {
  // xdg-open takes no "--", so a leading "-" would be read as an option.
  if (style == LauncherStyle::xdg_open && target.starts_with('-')) {
    return Error{"refusing to open a target that begins with \"-\""};
  }
  // An argument ends at its first NUL; the program would get a shorter one.
  if (has_nul(target)) return Error{"refusing to open a target that contains a NUL byte"};
  const std::string_view program = style == LauncherStyle::xdg_open ? application.value_or(launcher) : launcher;
  // Only absolute paths: no PATH search, no lookup relative to the working
  // directory, so the program run is the one named.
  if (!program.starts_with('/') || has_nul(program)) {
    return Error{"refusing to run \"" + std::string(program) + "\": not an absolute path"};
  }
  if (style == LauncherStyle::open && application && has_nul(*application)) {
    return Error{"refusing to open with an application name that contains a NUL byte"};
  }
  std::vector<std::string> command{std::string(program)};
  if (style == LauncherStyle::open) {
    if (application) command.insert(command.end(), {"-a", std::string(*application)});
    command.emplace_back("--");
  }
  command.emplace_back(target);
  return command;
}

bool launcher_failed(const Error& error) {
  const std::string_view message = error.message;
  for (const std::string_view start : {NotPrepared, NotStarted, NoWaitingThread, LauncherFailure}) {
    if (message.starts_with(start)) return true;
  }
  return false;
}

struct ExternalOpener::State {
  explicit State(HandOffGate::Limits limits) : gate(limits) {}

  using Waiting = std::deque<std::pair<std::vector<std::string>, OpenDone>>;

  Waiting& waiting(HandOffGate::Asker asker) { return asker == HandOffGate::Asker::user ? waiting_user : waiting_page; }

  std::mutex mutex;
  HandOffGate gate;
  // Hand-offs admitted to wait, in order, by asker: their command and whom to tell.
  Waiting waiting_user;
  Waiting waiting_page;
  core::NoticeLimiter drops{std::chrono::seconds(1)};
};

ExternalOpener::ExternalOpener(std::string launcher, LauncherStyle style, HandOffGate::Limits limits)
    : launcher_(std::move(launcher)), style_(style), state_(std::make_shared<State>(limits)) {}

void ExternalOpener::launch(const std::shared_ptr<State>& state, std::vector<std::string> command, OpenDone done) {
  // The waiting thread comes first: without one nothing starts, as nothing
  // else may wait for the launcher. A launcher may run the browser in the
  // foreground until the user closes it.
  std::promise<pid_t> started;
  auto wait = [state, started_pid = started.get_future(), command, done]() mutable {
    core::name_this_thread(LauncherWaitThread);
    const pid_t pid = started_pid.get();
    if (pid > 0) done(wait_for(pid, command));
    ended(state);
  };
  try {
    std::thread(std::move(wait)).detach();
  } catch (const std::system_error& error) {
    done(Error{std::string(NoWaitingThread) + command.front() + ": " + error.what()});
    return ended(state);
  }
  auto pid = start(command);
  started.set_value(pid ? *pid : -1);
  if (!pid) done(pid.error());
}

void ExternalOpener::ended(const std::shared_ptr<State>& state) {
  std::optional<std::pair<std::vector<std::string>, OpenDone>> next;
  {
    const std::lock_guard lock(state->mutex);
    if (const auto asker = state->gate.finished()) {
      auto& waiting = state->waiting(*asker);
      next = std::move(waiting.front());
      waiting.pop_front();
    }
  }
  if (next) launch(state, std::move(next->first), std::move(next->second));
}

void ExternalOpener::open_url(std::string_view target, std::optional<std::string_view> application, OpenDone done,
                              HandOffGate::Asker asker) const {
  auto command = launch_command(style_, launcher_, target, application);
  if (!command) return done(command.error());
  const auto now = HandOffGate::Clock::now();
  HandOffGate::Admission admission;
  std::optional<std::string> notice;
  {
    const std::lock_guard lock(state_->mutex);
    admission = state_->gate.admit(target, asker, now);
    if (admission == HandOffGate::Admission::wait) state_->waiting(asker).emplace_back(std::move(*command), done);
    if (admission == HandOffGate::Admission::drop) {
      notice = state_->drops.admit("too many hand-offs at once; let one go", now);
    }
  }
  switch (admission) {
    case HandOffGate::Admission::start: return launch(state_, std::move(*command), std::move(done));
    case HandOffGate::Admission::wait: return;
    case HandOffGate::Admission::repeat: return done(Ok{});
    case HandOffGate::Admission::drop: break;
    case HandOffGate::Admission::budget_spent:
      core::report(budget_notice(state_->gate.limits()));
      [[fallthrough]];
    case HandOffGate::Admission::over_budget: return done(Error{std::string(PageHandOffsSpent)});
  }
  if (notice) core::report(*notice);
  done(Error{std::string(TooManyHandOffs)});
}

}  // namespace kestrova::opener
