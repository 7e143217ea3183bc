// The "path" command family: lexical operations on POSIX paths.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/command.h"

namespace kestrova::shell {

inline constexpr std::string_view PathSeparator = "/";
inline constexpr std::string_view PathDelimiter = ":";

// Without "." components, repeated or trailing separators, and with ".."
// applied to the component before it; "." for an empty relative result.
std::string normalize_path(std::string_view path);
// The paths joined by separators, normalised.
std::string join_paths(const std::vector<std::string>& paths);
// An absolute path: each path in turn from `cwd`, an absolute one restarting.
std::string resolve_paths(std::string_view cwd, const std::vector<std::string>& paths);
// The path without its last component; "." when it has one component only.
std::string path_dirname(std::string_view path);
// The last component, without `ext` when it ends with it and is more than it.
std::string path_basename(std::string_view path, std::string_view ext = {});
// The last component's extension without its dot; empty when it has none.
std::string path_extname(std::string_view path);
bool path_is_absolute(std::string_view path);

// basename, dirname, extname, is_absolute, join, normalize, resolve.
CommandTable path_commands();

}  // namespace kestrova::shell
