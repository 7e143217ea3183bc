#include "recording_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kestrova::test {
namespace {

// Splits the log into its NUL-terminated fields.
std::vector<std::string> read_fields(const std::filesystem::path& log) {
  // A log that cannot be opened reads as empty, which covers the time before the first run creates
  // it.
  std::ifstream in(log, std::ios::binary);
  if (!in) return {};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> fields;
  std::size_t start = 0;
  // Restarting at end + 1 keeps empty fields: "2", "a" and an empty argument come back as three
  // fields, so the count in front still matches.
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    fields.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) throw std::runtime_error("launch log ends inside a field");
  return fields;
}

// Polls `fd` for `events` until `deadline`; the events seen, or 0.
short poll_until(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  using namespace std::chrono;
  pollfd watched{.fd = fd, .events = events, .revents = 0};
  for (;;) {
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    // A negative timeout would make poll wait without end, so a deadline already past becomes 0
    // and still gets one look.
    const int ready = poll(&watched, 1, static_cast<int>(std::max<long long>(left, 0)));
    if (ready > 0) return watched.revents;
    if (ready == 0 || errno != EINTR) return 0;
  }
}

// glibc 2.36 declares pidfd_open without C linkage, so C++ cannot call it.
int pidfd_open(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// A descriptor closed on every path.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

RecordingLauncher::RecordingLauncher() {
  // mkdtemp overwrites the six X characters in place, so this has to be a writable string and
  // names the directory only after the call.
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-launcher-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  directory_ = pattern;
  log_ = directory_ / "launches";
  gate_ = directory_ / "gate";
  setenv(LauncherLogVariable, log_.c_str(), 1);
  set_exit("0");
}

RecordingLauncher::~RecordingLauncher() {
  unsetenv(LauncherLogVariable);
  unsetenv(LauncherStatusVariable);
  unsetenv(LauncherGateVariable);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string RecordingLauncher::path() { return KESTROVA_RECORDING_LAUNCHER; }

void RecordingLauncher::set_exit(std::string_view status) {
  setenv(LauncherStatusVariable, std::string(status).c_str(), 1);
}

void RecordingLauncher::hold() {
  // An existing gate is kept, so hold may be called twice before release.
  if (mkfifo(gate_.c_str(), 0600) != 0 && errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(), "mkfifo");
  }
  setenv(LauncherGateVariable, gate_.c_str(), 1);
}

void RecordingLauncher::release() {
  // A byte nobody reads keeps the gate readable for every run that has it
  // open; a run that comes after the unlink finds no gate.
  const int fd = open(gate_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open gate");
  const bool written = write(fd, "x", 1) == 1;
  // Saved at once, because unlink and close may overwrite errno before the throw.
  const int error = errno;
  // The name goes while the descriptor is still open. Closing first could discard the byte and let
  // a new run open an empty gate.
  unlink(gate_.c_str());
  close(fd);
  if (!written) throw std::system_error(error, std::generic_category(), "write gate");
}

std::vector<LaunchRecord> RecordingLauncher::records() const {
  const std::vector<std::string> fields = read_fields(log_);
  std::vector<LaunchRecord> records;
  for (std::size_t i = 0; i < fields.size();) {
    const std::size_t argc = std::stoul(fields[i++]);
    // Four observations follow the arguments. With argc 2 a record has 7 fields; after the count
    // is taken, 2 + 4 = 6 must remain.
    if (fields.size() - i < argc + 4) throw std::runtime_error("launch log ends inside a record");
    LaunchRecord record;
    record.argv.assign(fields.begin() + i, fields.begin() + i + argc);
    i += argc;
    record.stdio_is_null = fields[i++];
    record.other_descriptors = std::stoi(fields[i++]);
    record.default_signals = fields[i++] == "1";
    record.pid = static_cast<pid_t>(std::stol(fields[i++]));
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<LaunchRecord> RecordingLauncher::wait_for_records(std::size_t count,
                                                              std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Each run appends its record with one write, which the watch reports.
  const Descriptor watch(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (watch.get() < 0) throw std::system_error(errno, std::generic_category(), "inotify_init1");
  // Added before the first read of the log, so a record written between that read and the poll
  // still leaves an event. The directory is watched because the log may not exist yet.
  if (inotify_add_watch(watch.get(), directory_.c_str(), IN_CREATE | IN_MODIFY) < 0) {
    throw std::system_error(errno, std::generic_category(), "inotify_add_watch");
  }
  for (;;) {
    auto so_far = records();
    // A timeout returns the records found so far, so callers must check the size.
    if (so_far.size() >= count || !poll_until(watch.get(), POLLIN, deadline)) return so_far;
    char events[4096];
    // Drains the queue, or the next poll would return at once for old events; the nonblocking
    // descriptor ends the loop.
    while (read(watch.get(), events, sizeof events) > 0) {
    }
  }
}

bool wait_until_reaped(pid_t pid, std::chrono::milliseconds limit) {
  const Descriptor process(pidfd_open(pid));
  // ESRCH means there is no such process left to wait for; other failures report false.
  if (process.get() < 0) return errno == ESRCH;
  // A process descriptor hangs up once the process has been reaped.
  return poll_until(process.get(), POLLHUP, std::chrono::steady_clock::now() + limit) & POLLHUP;
}

bool wait_until_ended(pid_t pid, std::chrono::milliseconds limit) {
  const Descriptor process(pidfd_open(pid));
  if (process.get() < 0) return errno == ESRCH;
  // Readable once the process has ended.
  return poll_until(process.get(), POLLIN, std::chrono::steady_clock::now() + limit) & POLLIN;
}

// A zero limit makes this a single poll that does not wait.
bool still_running(pid_t pid) { return !wait_until_ended(pid, std::chrono::milliseconds(0)); }

}  // namespace kestrova::test
