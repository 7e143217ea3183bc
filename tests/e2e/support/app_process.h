// The real application binary as a child process.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::testing {

struct ExitStatus {
  std::optional<int> code;    // set when it exited
  std::optional<int> signal;  // set when a signal ended it
};

class AppProcess {
 public:
  struct Options {
    bool close_stdout = false;
    bool close_stderr = false;
    // Changes to this process's environment: a value, or nothing to unset.
    std::map<std::string, std::optional<std::string>> environment;
    // Command-line arguments after the program's name.
    std::vector<std::string> arguments;
  };
  // Starts `program`; standard error goes to a file unless closed.
  explicit AppProcess(const std::string& program, Options options);
  explicit AppProcess(const std::string& program) : AppProcess(program, Options{}) {}
  // A process that became this one's child when its parent ended, as a
  // program started by a launcher does in a child subreaper.
  static AppProcess adopt(pid_t pid) { return AppProcess(pid); }
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  pid_t pid() const { return pid_; }
  // Waits for the process to end; nothing when it is still running.
  std::optional<ExitStatus> wait_for_exit();
  bool running();
  std::string standard_error() const;

 private:
  explicit AppProcess(pid_t adopted) : pid_(adopted) {}

  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  std::string stderr_path_;
};

// The lines of `text` that start with `prefix`, such as the app's own in
// what it wrote to standard error.
std::vector<std::string> lines_starting_with(const std::string& text, std::string_view prefix);

}  // namespace kestrova::testing
