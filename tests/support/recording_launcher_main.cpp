// The stand-in launcher program; see recording_launcher.h.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "recording_launcher.h"

namespace {

bool is_dev_null(int fd, const struct stat& dev_null) {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_dev == dev_null.st_dev && st.st_ino == dev_null.st_ino;
}

int count_other_descriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (fd > STDERR_FILENO && fd != dirfd(dir)) ++count;
  }
  closedir(dir);
  return count;
}

bool has_default_signals() {
  sigset_t blocked;
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  for (int sig = 1; sig < SIGRTMIN; ++sig) {
    struct sigaction action;
    if (sigismember(&blocked, sig) == 1) return false;
    if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler != SIG_DFL) return false;
  }
  return true;
}

void append_field(std::string& record, std::string_view field) {
  record += field;
  record += '\0';
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrova::test;
  // Look before opening anything, so the log's own descriptor is not counted.
  struct stat dev_null;
  if (stat("/dev/null", &dev_null) != 0) return 120;
  std::string stdio;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) stdio += is_dev_null(fd, dev_null) ? '1' : '0';
  const int others = count_other_descriptors();
  const bool default_signals = has_default_signals();

  std::string record;
  append_field(record, std::to_string(argc));
  for (int i = 0; i < argc; ++i) append_field(record, argv[i]);
  append_field(record, stdio);
  append_field(record, std::to_string(others));
  append_field(record, default_signals ? "1" : "0");
  append_field(record, std::to_string(getpid()));

  // A gate that is gone has been released.
  int gate = -1;
  if (const char* gate_path = std::getenv(LauncherGateVariable)) {
    gate = open(gate_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (gate < 0 && errno != ENOENT) return 123;
  }

  const char* log = std::getenv(LauncherLogVariable);
  if (log == nullptr) return 121;
  // One write to an O_APPEND file keeps each record whole.
  const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) return 122;
  close(fd);

  // Released when the test's byte is there (it is left for the other runs),
  // or when a writer has come and gone.
  if (gate >= 0) {
    pollfd waiting{.fd = gate, .events = POLLIN, .revents = 0};
    while (!(waiting.revents & (POLLIN | POLLHUP))) {
      if (poll(&waiting, 1, -1) < 0 && errno != EINTR) return 124;
    }
    close(gate);
  }

  const char* status = std::getenv(LauncherStatusVariable);
  if (status == nullptr) return 0;
  if (std::string_view(status).starts_with("signal ")) raise(std::atoi(status + 7));
  return std::atoi(status);
}
