#include "recording_launcher.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace kestrova::test {
namespace {

// Splits the log into its NUL-terminated fields.
std::vector<std::string> read_fields(const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  if (!in) return {};
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
    fields.push_back(text.substr(start, end - start));
  }
  if (start != text.size()) throw std::runtime_error("launch log ends inside a field");
  return fields;
}

}  // namespace

RecordingLauncher::RecordingLauncher() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-launcher-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  directory_ = pattern;
  log_ = directory_ / "launches";
  setenv(LauncherLogVariable, log_.c_str(), 1);
  set_exit("0");
}

RecordingLauncher::~RecordingLauncher() {
  unsetenv(LauncherLogVariable);
  unsetenv(LauncherStatusVariable);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string RecordingLauncher::path() { return KESTROVA_RECORDING_LAUNCHER; }

void RecordingLauncher::set_exit(std::string_view status) {
  setenv(LauncherStatusVariable, std::string(status).c_str(), 1);
}

std::vector<LaunchRecord> RecordingLauncher::records() const {
  const std::vector<std::string> fields = read_fields(log_);
  std::vector<LaunchRecord> records;
  for (std::size_t i = 0; i < fields.size();) {
    const std::size_t argc = std::stoul(fields[i++]);
    if (fields.size() - i < argc + 3) throw std::runtime_error("launch log ends inside a record");
    LaunchRecord record;
    record.argv.assign(fields.begin() + i, fields.begin() + i + argc);
    i += argc;
    record.stdio_is_null = fields[i++];
    record.other_descriptors = std::stoi(fields[i++]);
    record.default_signals = fields[i++] == "1";
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace kestrova::test
