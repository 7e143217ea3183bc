/*
 * Decides whether a page request may go ahead by looking its key up in two tables. resolve_access
 * tries denials first, then gathers the grants that fit the request's origin and its window or web
 * view; without a fitting grant the answer is no. default_permission_set fills the allowed table
 * from a static list and leaves the denied one empty.
 */
#include "settings/permission_set.h"

#include <fnmatch.h>

#include <algorithm>

namespace kestrova::settings {
namespace {

// The names are views into string literals, which live as long as the program.
struct FamilyGrant {
  std::string_view family;
  std::vector<std::string_view> commands;
};

// The shell's default commands that local content in window "main" may use,
// by family. The opener family is deliberately absent: no page opens URLs.
const FamilyGrant DefaultGrants[] = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version", "shell_version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name", "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
      "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
      "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
      "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
      "primary_monitor", "scale_factor", "scene_identifier", "theme", "title"}},
};

bool wildcard_match(const std::string& pattern, std::string_view text) {
  return fnmatch(pattern.c_str(), std::string(text).c_str(), 0) == 0;
}

bool origin_matches(const OriginGrant& grant, const RequestOrigin& origin) {
  if (grant.kind != origin.kind) return false;
  // A local grant ignores url_pattern; a remote one must match the page's URL.
  return grant.kind == OriginKind::local || wildcard_match(grant.url_pattern, origin.url);
}

bool labels_match(const PermissionEntry& entry, std::string_view window, std::string_view webview) {
  auto any = [](const std::vector<std::string>& patterns, std::string_view label) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return wildcard_match(p, label); });
  };
  // One fitting list is enough, and an empty list fits nothing. With window_patterns {"main"} and
  // no web view patterns, any web view in window "main" passes.
  return any(entry.webview_patterns, webview) || any(entry.window_patterns, window);
}

}  // namespace

std::optional<std::vector<PermissionEntry>> resolve_access(const PagePermissionSet& set,
                                                           std::string_view key,
                                                           std::string_view window_label,
                                                           std::string_view webview_label,
                                                           const RequestOrigin& origin) {
  if (const auto denied = set.denied.find(key); denied != set.denied.end()) {
    for (const auto& entry : denied->second) {
      // Labels play no part in a denial: it holds for that origin in every window and web view.
      if (origin_matches(entry.origin, origin)) return std::nullopt;
    }
  }
  const auto allowed = set.allowed.find(key);
  if (allowed == set.allowed.end()) return std::nullopt;
  std::vector<PermissionEntry> kept;
  for (const auto& entry : allowed->second) {
    if (origin_matches(entry.origin, origin) && labels_match(entry, window_label, webview_label)) {
      // Entries are copied, so the result stays valid if the set later changes or goes away.
      kept.push_back(entry);
    }
  }
  // An empty list becomes nullopt, so a returned list holds at least one entry.
  if (kept.empty()) return std::nullopt;
  return kept;
}

PagePermissionSet default_permission_set() {
  const PermissionEntry local_main{
      .origin = {.kind = OriginKind::local}, .window_patterns = {"main"}, .webview_patterns = {}};
  PagePermissionSet set;
  for (const auto& grant : DefaultGrants) {
    for (const auto command : grant.commands) {
      // Family "menu" and command "popup" give the key "plugin:menu|popup". emplace leaves an
      // existing key alone, so a command listed twice still has one entry.
      set.allowed.emplace("plugin:" + std::string(grant.family) + "|" + std::string(command),
                          std::vector{local_main});
    }
  }
  return set;
}

}  // namespace kestrova::settings
