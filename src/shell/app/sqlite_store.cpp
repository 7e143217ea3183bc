#include "shell/app/sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "core/report.h"

namespace kestrova::shell {
namespace {

// Every SQLite database file begins with these 16 bytes.
constexpr std::string_view Magic{"SQLite format 3\0", 16};

// Files SQLite keeps beside a database while it is written; a journal left
// beside a fresh store would be played into it.
constexpr std::array<std::string_view, 3> CompanionSuffixes = {"-journal", "-wal", "-shm"};

// POSIX calls rather than std::filesystem, which macOS offers only from
// 10.15 on.
bool exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

std::string folder_of(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string name_of(const std::string& file) {
  const auto slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// The store's first bytes begin with the magic; nothing when the file could
// not be read at all.
std::optional<bool> has_magic(const std::string& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::array<char, Magic.size()> head{};
  std::size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  return got == head.size() && std::string_view(head.data(), head.size()) == Magic;
}

StoreCondition condition_of(int code) {
  switch (code & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return StoreCondition::damaged;
    default: return StoreCondition::unknown;
  }
}

// Opens read-only and runs SQLite's quick check, which reads every page of
// the file's structure: what the engine would stumble on.
StoreCondition quick_check(const std::string& file) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  if (opened != SQLITE_OK) return condition_of(opened);
  sqlite3_stmt* raw_statement = nullptr;
  const int prepared = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check(1)", -1, &raw_statement, nullptr);
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw_statement, &sqlite3_finalize);
  if (prepared != SQLITE_OK) return condition_of(prepared);
  const int stepped = sqlite3_step(statement.get());
  if (stepped != SQLITE_ROW) return condition_of(stepped);
  const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
  return verdict && std::strcmp(verdict, "ok") == 0 ? StoreCondition::sound : StoreCondition::damaged;
}

Status move(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return Ok{};
  return Error{"cannot move " + from + " aside: " + std::strerror(errno)};
}

}  // namespace

StoreCondition check_sqlite_store(const std::string& file) {
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) {
    // A link that leads round in a loop never reaches a store; a dangling
    // one is where the engine makes a fresh store.
    if (errno == ELOOP) return StoreCondition::damaged;
    return errno == ENOENT ? StoreCondition::absent : StoreCondition::unknown;
  }
  // A folder, a FIFO or a device in the store's place (or a link to one)
  // can never be opened as a store: the engine would keep cookies in
  // memory only, launch after launch.
  if (!S_ISREG(info.st_mode)) return StoreCondition::damaged;
  // SQLite takes an empty file for an empty database.
  if (info.st_size == 0) return StoreCondition::sound;
  const auto magic = has_magic(file);
  // Unreadable is not damaged; only bytes that were read can tell.
  if (!magic) return StoreCondition::unknown;
  if (!*magic) return StoreCondition::damaged;
  return quick_check(file);
}

std::string damaged_store_name(std::string_view name, std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::array<char, 32> stamp{};
  const auto length = std::strftime(stamp.data(), stamp.size(), "%Y%m%dT%H%M%SZ", &utc);
  return std::string(name) + ".damaged-" + std::string(stamp.data(), length);
}

Result<std::optional<std::string>> set_aside_damaged_store(const std::string& file,
                                                           std::chrono::system_clock::time_point now) {
  if (check_sqlite_store(file) != StoreCondition::damaged) return std::optional<std::string>{};
  const std::string base = folder_of(file) + damaged_store_name(name_of(file), now);
  // Another store set aside in the same second keeps its name.
  std::string aside = base;
  for (int n = 2; exists(aside); ++n) aside = base + "." + std::to_string(n);

  if (auto moved = move(file, aside); !moved) return moved.error();
  for (const auto suffix : CompanionSuffixes) {
    const std::string companion = file + std::string(suffix);
    if (!exists(companion)) continue;
    if (auto moved = move(companion, aside + std::string(suffix)); !moved) return moved.error();
  }
  return std::optional<std::string>{aside};
}

std::optional<std::string> damaged_store_notice(const std::string& file,
                                                const Result<std::optional<std::string>>& outcome) {
  if (!outcome) return outcome.error().message;
  if (!*outcome) return std::nullopt;
  return file + " was damaged; kept as " + **outcome;
}

void set_aside_if_damaged(const std::string& file) {
  if (const auto notice = damaged_store_notice(file, set_aside_damaged_store(file, std::chrono::system_clock::now()))) {
    core::report(*notice);
  }
}

}  // namespace kestrova::shell
