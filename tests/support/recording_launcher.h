// A stand-in for the desktop launcher that records how it was started, for
// tests of code that runs external programs.
//
// The program (recording_launcher_main.cpp) appends one record per run to
// the file named by LauncherLogVariable, then exits with the status named by
// LauncherStatusVariable: a number, or "signal N" to die of signal N. When
// LauncherGateVariable names a FIFO, it waits there after recording until
// the test lets it go. A record is a run of NUL-terminated fields: argc, each
// argument, then the observations of LaunchRecord below in its order.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::test {

inline constexpr const char* LauncherLogVariable = "KESTROVA_TEST_LAUNCHER_LOG";
inline constexpr const char* LauncherStatusVariable = "KESTROVA_TEST_LAUNCHER_STATUS";
inline constexpr const char* LauncherGateVariable = "KESTROVA_TEST_LAUNCHER_GATE";

struct LaunchRecord {
  std::vector<std::string> argv;
  std::string stdio_is_null;  // '1' or '0' for descriptors 0, 1 and 2
  int other_descriptors = 0;  // open descriptors from 3 up
  bool default_signals = false;  // nothing blocked, every handler SIG_DFL
  pid_t pid = 0;                 // the run's process

};

// One test's use of the stand-in: a private directory holding its log, and
// the environment set so launches from this process write there. Not for
// concurrent use; the environment is the process's.
class RecordingLauncher {
 public:
  RecordingLauncher();
  ~RecordingLauncher();
  RecordingLauncher(const RecordingLauncher&) = delete;
  RecordingLauncher& operator=(const RecordingLauncher&) = delete;

  // Absolute path of the stand-in program.
  static std::string path();

  // A directory private to this instance, removed with it.
  const std::filesystem::path& directory() const { return directory_; }

  // How later runs exit: "0", "3", "signal 9".
  void set_exit(std::string_view status);

  // Later runs record their start, then wait at a gate until release(), so
  // a test can act while a launcher runs.
  void hold();
  // Lets every run waiting at the gate go on, and later runs pass.
  void release();

  // Every run so far, oldest first.
  std::vector<LaunchRecord> records() const;
  // Waits until at least `count` runs have recorded their start, for at
  // most `limit`, and returns every run so far.
  std::vector<LaunchRecord> wait_for_records(std::size_t count,
                                             std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

 private:
  std::filesystem::path directory_;
  std::filesystem::path log_;
  std::filesystem::path gate_;
};

// Waits until process `pid` has ended and been reaped by its parent, for at
// most `limit`; a zombie has not been reaped.
bool wait_until_reaped(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(20));
// Waits until process `pid`, a child or not, has ended, for at most
// `limit`; a zombie has ended.
bool wait_until_ended(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(20));
// Whether process `pid` has not ended yet.
bool still_running(pid_t pid);

}  // namespace kestrova::test
