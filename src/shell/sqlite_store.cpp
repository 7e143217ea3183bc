/*
 * Finds out whether a SQLite file is damaged and, if so, renames it and its companion files so
 * that the path is free again. set_aside_if_damaged runs the whole chain: check_sqlite_store
 * classifies the file, set_aside_damaged_store moves it, and damaged_store_notice words the result
 * for report. The check goes from cheap to costly, from file status through size and leading bytes
 * to SQLite's own check. Doubtful cases count as unknown, and only a file found damaged is moved.
 */
#include "shell/sqlite_store.h"

#include <sqlite3.h>

#include <array>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include "shell/startup.h"

namespace kestrova::shell {
namespace {

namespace fs = std::filesystem;

// Every SQLite database file begins with these 16 bytes.
constexpr std::string_view Magic{"SQLite format 3\0", 16};

// Files SQLite keeps beside a database while it is written; a journal left
// beside a fresh store would be played into it.
constexpr std::array<std::string_view, 3> CompanionSuffixes = {"-journal", "-wal", "-shm"};

bool has_magic(const fs::path& file) {
  std::array<char, Magic.size()> head{};
  std::ifstream in(file, std::ios::binary);
  in.read(head.data(), head.size());
  // A file shorter than 16 bytes gives a smaller gcount and so fails, as does one that cannot be
  // opened.
  return in.gcount() == static_cast<std::streamsize>(head.size()) &&
         std::string_view(head.data(), head.size()) == Magic;
}

StoreCondition condition_of(int code) {
  // Extended result codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX, 779, masks
  // to 11, SQLITE_CORRUPT. Failures such as a lock or an I/O error say nothing about the content
  // and stay unknown.
  switch (code & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return StoreCondition::damaged;
    default: return StoreCondition::unknown;
  }
}

// Opens read-only and runs SQLite's quick check, which reads every page of
// the file's structure: what the engine would stumble on.
StoreCondition quick_check(const fs::path& file) {
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // Owned before the result is looked at, because SQLite usually hands back a handle even when
  // opening fails, and that handle must be closed too.
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
  if (opened != SQLITE_OK) return condition_of(opened);
  sqlite3_stmt* raw_statement = nullptr;
  const int prepared = sqlite3_prepare_v2(db.get(), "PRAGMA quick_check(1)", -1, &raw_statement, nullptr);
  // Declared after db so that it is finalized first; sqlite3_close refuses to close a connection
  // with a live statement.
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw_statement, &sqlite3_finalize);
  if (prepared != SQLITE_OK) return condition_of(prepared);
  const int stepped = sqlite3_step(statement.get());
  if (stepped != SQLITE_ROW) return condition_of(stepped);
  const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
  return verdict && std::strcmp(verdict, "ok") == 0 ? StoreCondition::sound : StoreCondition::damaged;
}

}  // namespace

StoreCondition check_sqlite_store(const fs::path& file) {
  std::error_code error;
  const auto status = fs::status(file, error);
  // Tested before error, which a missing file may set as well.
  if (status.type() == fs::file_type::not_found) return StoreCondition::absent;
  if (error || status.type() != fs::file_type::regular) return StoreCondition::unknown;
  const auto size = fs::file_size(file, error);
  if (error) return StoreCondition::unknown;
  // SQLite takes an empty file for an empty database.
  if (size == 0) return StoreCondition::sound;
  if (!has_magic(file)) {
    // Unreadable is not damaged; only bytes that were read can tell.
    std::ifstream in(file, std::ios::binary);
    return in ? StoreCondition::damaged : StoreCondition::unknown;
  }
  return quick_check(file);
}

std::string damaged_store_name(std::string_view name, std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  std::array<char, 32> stamp{};
  const auto length = std::strftime(stamp.data(), stamp.size(), "%Y%m%dT%H%M%SZ", &utc);
  // For example, "store" at time zero of the system clock becomes
  // "store.damaged-19700101T000000Z".
  return std::string(name) + ".damaged-" + std::string(stamp.data(), length);
}

Result<std::optional<fs::path>> set_aside_damaged_store(const fs::path& file,
                                                        std::chrono::system_clock::time_point now) {
  // An unknown condition also leaves the file where it is, so a passing read failure does not cost
  // the user the store.
  if (check_sqlite_store(file) != StoreCondition::damaged) return std::optional<fs::path>{};
  const std::string base = damaged_store_name(file.filename().string(), now);
  // Another store set aside in the same second keeps its name.
  fs::path aside = file.parent_path() / base;
  // A rename replaces an existing target on POSIX, so a free name is sought first: the base name,
  // then base.2, base.3 and so on.
  for (int n = 2; fs::exists(aside); ++n) aside = file.parent_path() / (base + "." + std::to_string(n));

  std::error_code error;
  fs::rename(file, aside, error);
  if (error) return Error{"cannot move " + file.string() + " aside: " + error.message()};
  for (const auto suffix : CompanionSuffixes) {
    // The += appends to the file name itself, where / would add a path component. The same suffix
    // goes on the new name, so SQLite still finds the journal beside the database that was set
    // aside.
    fs::path companion = file;
    companion += suffix;
    if (!fs::exists(companion, error)) continue;
    fs::path companion_aside = aside;
    companion_aside += suffix;
    fs::rename(companion, companion_aside, error);
    if (error) return Error{"cannot move " + companion.string() + " aside: " + error.message()};
  }
  return std::optional<fs::path>{aside};
}

std::optional<std::string> damaged_store_notice(const fs::path& file,
                                                const Result<std::optional<fs::path>>& outcome) {
  // Three outcomes: a failed move gives its error message, an empty optional gives no notice, and
  // a path gives the notice naming it.
  if (!outcome) return outcome.error().message;
  if (!*outcome) return std::nullopt;
  return file.string() + " was damaged; kept as " + (*outcome)->string();
}

void set_aside_if_damaged(const fs::path& file) {
  // A failed move is only reported; control returns to the caller just as after a successful one.
  if (const auto notice = damaged_store_notice(file, set_aside_damaged_store(file, std::chrono::system_clock::now()))) {
    report(*notice);
  }
}

}  // namespace kestrova::shell
