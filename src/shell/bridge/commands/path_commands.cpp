/*
 * Implements the path operations as string work: they do not look at the file system, so symbolic
 * links are not followed and a path need not exist. "resolve" alone asks the process for
 * something, its current directory. join_paths and resolve_paths build one raw string and leave
 * the clean-up to normalize_path, while dirname, basename and extname take the path as given,
 * apart from trailing separators.
 */
#include "shell/bridge/commands/path_commands.h"

#include <unistd.h>

#include <memory>

namespace kestrova::shell {
namespace {

// Keeps at least one character, so "//" ends as "/" and not as an empty path. The result is a view
// into the caller's text.
std::string_view without_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  return path;
}

Result<std::vector<std::string>> paths_arg(const PageBody& args) {
  auto object = object_args(args);
  if (!object) return object.error();
  const auto paths = object->find("paths");
  if (paths == object->end() || !paths->is_array()) return Error{"invalid args: paths must be a list of strings"};
  std::vector<std::string> out;
  for (const auto& path : *paths) {
    if (!path.is_string()) return Error{"invalid args: paths must be a list of strings"};
    out.push_back(path.get<std::string>());
  }
  return out;
}

Result<std::string> current_directory() {
  // With a null buffer and size 0, glibc's getcwd allocates a string of the needed length, which
  // the caller must release with free.
  std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
  if (!cwd) return Error{"the current directory is unknown"};
  return std::string(cwd.get());
}

// A command of one "path" argument.
Command on_path(std::function<nlohmann::json(std::string_view)> run) {
  return immediate([run = std::move(run)](const CommandCall& call) -> Result<nlohmann::json> {
    const auto path = text_arg(call.args, "path");
    if (!path) return path.error();
    return run(*path);
  });
}

}  // namespace

std::string normalize_path(std::string_view path) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> parts;
  // Takes one component per turn. "/a/./b//../c" pushes a and b, skips "." and the empty part,
  // pops b at "..", then pushes c, giving "/a/c".
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    // ".." cancels a named component but not an earlier "..", so "../../a" stays whole. With
    // nothing to cancel it is kept in a relative path and dropped in an absolute one: "/../a"
    // becomes "/a", as the root has no parent.
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (part != ".." || !absolute) {
      parts.push_back(part);
    }
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

std::string join_paths(const std::vector<std::string>& paths) {
  std::string joined;
  for (const auto& path : paths) {
    // Skipping empty paths keeps {"", "a"} relative. An absolute path does not restart the join:
    // {"a", "/b"} gives "a/b".
    if (path.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += path;
  }
  return normalize_path(joined);
}

std::string resolve_paths(std::string_view cwd, const std::vector<std::string>& paths) {
  std::string resolved(cwd);
  for (const auto& path : paths) {
    if (path.empty()) continue;
    // From "/home", the paths {"a", "/b", "c"} lead to "/home/a", then "/b", then "/b/c".
    resolved = path_is_absolute(path) ? path : resolved + "/" + path;
  }
  return normalize_path(resolved);
}

std::string path_dirname(std::string_view path) {
  path = without_trailing_separators(path);
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // In "/a" the slash is at 0, where the prefix would be empty, so the root is put in its place.
  // The second trim serves paths such as "a//b", whose prefix is "a/".
  return std::string(without_trailing_separators(slash == 0 ? "/" : path.substr(0, slash)));
}

std::string path_basename(std::string_view path, std::string_view ext) {
  path = without_trailing_separators(path);
  if (path == "/") return {};
  // Without a separator rfind gives npos, and npos + 1 wraps to 0, so the whole path is the base.
  auto base = path.substr(path.rfind('/') + 1);
  if (!ext.empty() && base.size() > ext.size() && base.ends_with(ext)) base.remove_suffix(ext.size());
  return std::string(base);
}

std::string path_extname(std::string_view path) {
  const auto base = path_basename(path);
  const auto dot = base.rfind('.');
  // A leading dot marks a hidden file, not an extension: ".bashrc" has none, while "a.tar.gz" has
  // "gz".
  return dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot + 1);
}

bool path_is_absolute(std::string_view path) { return path.starts_with('/'); }

CommandTable path_commands() {
  return {
      {"basename", immediate([](const CommandCall& call) -> Result<nlohmann::json> {
         const auto path = text_arg(call.args, "path");
         if (!path) return path.error();
         // text_arg has already accepted these arguments as an object, so this result needs no
         // check.
         const auto object = object_args(call.args);
         const auto ext = object->find("ext");
         if (ext != object->end() && !ext->is_null() && !ext->is_string()) {
           return Error{"invalid args: ext must be a string"};
         }
         // An absent or null ext strips nothing. The temporary string lives to the end of the full
         // expression, long enough for the view that path_basename takes.
         return nlohmann::json(path_basename(*path, ext != object->end() && ext->is_string() ? ext->get<std::string>() : ""));
       })},
      {"dirname", on_path([](std::string_view path) { return path_dirname(path); })},
      {"extname", on_path([](std::string_view path) { return path_extname(path); })},
      {"is_absolute", on_path([](std::string_view path) { return path_is_absolute(path); })},
      {"normalize", on_path([](std::string_view path) { return normalize_path(path); })},
      {"join", immediate([](const CommandCall& call) -> Result<nlohmann::json> {
         const auto paths = paths_arg(call.args);
         if (!paths) return paths.error();
         return nlohmann::json(join_paths(*paths));
       })},
      {"resolve", immediate([](const CommandCall& call) -> Result<nlohmann::json> {
         const auto paths = paths_arg(call.args);
         if (!paths) return paths.error();
         const auto cwd = current_directory();
         if (!cwd) return cwd.error();
         return nlohmann::json(resolve_paths(*cwd, *paths));
       })},
  };
}

}  // namespace kestrova::shell
