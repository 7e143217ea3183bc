// The SQLite stores the application itself names in its data folder (the
// engine makes and looks after the others), and what becomes of one that is
// damaged: a store the engine cannot open is not used at all, so whatever it
// should keep (the portal's sign-in) would be lost at every launch.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrova::shell {

// The cookie store: the engine keeps cookies in memory unless given one.
inline constexpr std::string_view CookieStoreName = "cookies.sqlite";

enum class StoreCondition {
  absent,
  sound,    // opens, and SQLite's quick check finds nothing wrong
  damaged,  // not an SQLite database, one whose check fails, or no file at all
            // (a folder, a FIFO, a link to one, a loop of links)
  unknown,  // could not be looked at (busy, no permission, ...): left alone
};

// Looks at the store at `file` without changing it.
StoreCondition check_sqlite_store(const std::string& file);

// The name a damaged store named `name` is kept under:
// "cookies.sqlite.damaged-20261216T201500Z" (the time in UTC).
std::string damaged_store_name(std::string_view name, std::chrono::system_clock::time_point when);

// When the store at `file` is damaged, renames it, and the journal files
// that belong to it, to damaged_store_name in the same folder, so that a
// fresh store starts in its place and the old one is kept for whoever wants
// to look. Returns the new path, or nothing when the store was not damaged.
Result<std::optional<std::string>> set_aside_damaged_store(const std::string& file,
                                                           std::chrono::system_clock::time_point now);

// What the user is told of set_aside_damaged_store's `outcome` for `file`:
// where a damaged store went, or why it could not be moved; nothing when it
// was not damaged.
std::optional<std::string> damaged_store_notice(const std::string& file,
                                                const Result<std::optional<std::string>>& outcome);

// A damaged store would leave the engine without one; a fresh one in its
// place keeps the next sign-in. Sets the store at `file` aside now if it is
// damaged, with its notice as one line on standard error.
void set_aside_if_damaged(const std::string& file);

}  // namespace kestrova::shell
