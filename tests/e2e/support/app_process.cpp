#include "support/app_process.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "support/main_loop.h"

extern char** environ;

namespace kestrova::testing {

AppProcess::AppProcess(const std::string& program, Options options) {
  const char* session = std::getenv("KESTROVA_TEST_SESSION");
  stderr_path_ = std::string(session ? session : g_get_tmp_dir()) + "/app-stderr-" +
                 std::to_string(g_get_monotonic_time());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (options.close_stdout) posix_spawn_file_actions_addclose(&actions, 1);
  if (options.close_stderr) {
    posix_spawn_file_actions_addclose(&actions, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** var = environ; *var; ++var) {
    const std::string_view entry(*var);
    // Drops every inherited variable named in the changes, including those to unset; the next loop
    // adds back only those with a value, so no name appears twice.
    if (!options.environment.contains(std::string(entry.substr(0, entry.find('='))))) variables.emplace_back(entry);
  }
  for (const auto& [name, value] : options.environment) {
    if (value) variables.push_back(name + "=" + *value);
  }
  // The pointers are taken once the list is complete, since a growing vector moves its strings.
  std::vector<char*> env;
  for (auto& variable : variables) env.push_back(variable.data());
  env.push_back(nullptr);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), env.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

AppProcess::~AppProcess() {
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    // Reaps the killed child, so that no zombie stays behind.
    waitpid(pid_, nullptr, 0);
  }
  if (!stderr_path_.empty()) unlink(stderr_path_.c_str());
}

std::optional<ExitStatus> AppProcess::wait_for_exit() {
  if (status_ || pid_ <= 0) return status_;
  struct Ended {
    bool ended = false;
    int raw = 0;
  } ended;
  // The watch reaps the child and goes away by itself once it has fired.
  const guint watch = g_child_watch_add(
      pid_,
      [](GPid, gint wait_status, gpointer data) {
        *static_cast<Ended*>(data) = {true, wait_status};
      },
      &ended);
  if (!wait_until([&] { return ended.ended; })) {
    // The watch points at a local variable, so it must go before this returns; a later call can
    // wait again.
    g_source_remove(watch);
    return std::nullopt;
  }
  ExitStatus status;
  if (WIFEXITED(ended.raw)) status.code = WEXITSTATUS(ended.raw);
  if (WIFSIGNALED(ended.raw)) status.signal = WTERMSIG(ended.raw);
  status_ = status;
  return status_;
}

bool AppProcess::running() {
  if (status_ || pid_ <= 0) return false;
  // Look without reaping, so wait_for_exit still sees the end.
  siginfo_t info{};
  // With WNOHANG, success and a process id still zero mean the child has not ended.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::string AppProcess::standard_error() const {
  // A file that was never made reads as an empty string.
  std::ifstream in(stderr_path_);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> lines_starting_with(const std::string& text, std::string_view prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

}  // namespace kestrova::testing
