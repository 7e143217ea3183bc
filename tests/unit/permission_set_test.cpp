/*
 * Checks which commands a page may run, given the command key, the window and web view labels and
 * the origin of the request. The first test pins down the contents of the default permission set,
 * the second asks resolve_access about that set, and the third builds a small set by hand to try
 * wildcards, remote origins, scopes and denials. A grant comes back as the list of entries that
 * matched, a refusal as an empty result. Changing the default grants means updating the total, the
 * family counts and possibly the sampled keys.
 */
#include "settings/permission_set.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrova::settings {
namespace {

const RequestOrigin Local{OriginKind::local, ""};
const RequestOrigin Portal{OriginKind::remote, "https://portal.kestrova.health/login"};

TEST(DefaultPermissionSet, HoldsTheShellCommandsForLocalContentInWindowMain) {
  const auto set = default_permission_set();
  // The total is the sum of the family counts below: 8 + 4 + 5 + 22 + 8 + 1 + 12 + 4 + 28 = 92.
  EXPECT_EQ(set.allowed.size(), 92u);
  EXPECT_TRUE(set.denied.empty());
  EXPECT_TRUE(set.command_scopes.empty());
  EXPECT_TRUE(set.global_scopes.empty());

  std::map<std::string, int> per_family;
  const PermissionEntry expected{.origin = {OriginKind::local, ""}, .window_patterns = {"main"}};
  for (const auto& [key, entries] : set.allowed) {
    ASSERT_TRUE(key.starts_with("plugin:")) << key;
    const auto bar = key.find('|');
    ASSERT_NE(bar, std::string::npos) << key;
    // Cuts the family out from between the seven characters of "plugin:" and the bar: in
    // "plugin:app|version" the bar is at 10, so substr(7, 3) gives "app". The two assertions above
    // make this arithmetic valid.
    ++per_family[key.substr(7, bar - 7)];
    ASSERT_EQ(entries.size(), 1u) << key;
    EXPECT_EQ(entries[0], expected) << key;
  }
  const std::map<std::string, int> expected_families = {
      {"app", 8},   {"event", 4},     {"image", 5},    {"menu", 22},    {"path", 8},
      {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 28}};
  EXPECT_EQ(per_family, expected_families);

  // The counts alone would not notice one command being swapped for another in the same family, so
  // some names are checked as well.
  for (const auto* key :
       {"plugin:app|version", "plugin:app|identifier", "plugin:event|emit_to",
        "plugin:image|from_bytes", "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:path|resolve_directory",
        "plugin:resources|close", "plugin:tray|set_show_menu_on_left_click",
        "plugin:webview|internal_toggle_devtools", "plugin:window|scene_identifier",
        "plugin:window|title"}) {
    EXPECT_TRUE(set.allowed.contains(key)) << key;
  }
}

TEST(ResolveAccess, JudgesByKeyLabelsAndOrigin) {
  const auto set = default_permission_set();
  // The row with web view "other" is allowed because the entry matches on the window label; the
  // web view need not be called "main" too.
  const struct {
    std::string_view key;
    std::string_view window;
    std::string_view webview;
    RequestOrigin origin;
    bool allowed;
  } cases[] = {
      {"plugin:window|title", "main", "main", Local, true},
      {"plugin:app|version", "main", "other", Local, true},
      // "main" is matched as a whole label.
      {"plugin:window|title", "main2", "main", Local, false},
      {"plugin:window|title", "mai", "main", Local, false},
      {"plugin:window|title", "", "main", Local, false},
      // Remote pages, the portal's included, get nothing.
      {"plugin:window|title", "main", "main", Portal, false},
      {"plugin:app|version", "main", "main", Portal, false},
      // The opener is granted to no page.
      {"plugin:opener|open_url", "main", "main", Local, false},
      {"plugin:opener|open_url", "main", "main", Portal, false},
      // Keys are case-sensitive and need their prefix.
      {"plugin:Window|title", "main", "main", Local, false},
      {"plugin:window|Title", "main", "main", Local, false},
      {"window|title", "main", "main", Local, false},
      {"", "main", "main", Local, false},
      {"plugin:window|title ", "main", "main", Local, false},
      {"plugin:window|start_dragging", "main", "main", Local, false},
      {"plugin:webview|print", "main", "main", Local, false},
  };
  for (const auto& c : cases) {
    const auto entries = resolve_access(set, c.key, c.window, c.webview, c.origin);
    EXPECT_EQ(entries.has_value(), c.allowed)
        << c.key << " window=" << c.window << " remote=" << (c.origin.kind == OriginKind::remote);
    if (entries) {
      ASSERT_EQ(entries->size(), 1u);
      EXPECT_FALSE((*entries)[0].scope.has_value());
    }
  }
}

TEST(ResolveAccess, DenialWinsAndPatternsAreShellWildcards) {
  PagePermissionSet set;
  // In "ma?n*" the question mark stands for exactly one character and the star for any run, even
  // an empty one. "main2" fits, with i for the question mark and 2 for the star; "mian" fails at
  // its second letter.
  const PermissionEntry any_window{.origin = {OriginKind::local, ""}, .window_patterns = {"ma?n*"}};
  // With no window patterns, the web view label alone decides: "wain" gets in from window "x",
  // while "lain" is refused even in window "main".
  const PermissionEntry webview_only{
      .origin = {OriginKind::local, ""}, .window_patterns = {}, .webview_patterns = {"[mw]ain"}};
  const PermissionEntry portal{.origin = {OriginKind::remote, "https://portal.example/*"},
                               .window_patterns = {"*"},
                               .scope = 7};
  set.allowed["k"] = {any_window};
  set.allowed["w"] = {webview_only};
  set.allowed["r"] = {portal};
  set.allowed["d"] = {any_window, portal};
  // The window pattern "nothing" matches none of the labels used below, which shows that a denial
  // takes effect by its origin without its labels having to match.
  set.denied["d"] = {{.origin = {OriginKind::local, ""}, .window_patterns = {"nothing"}}};

  EXPECT_TRUE(resolve_access(set, "k", "main2", "x", Local));
  EXPECT_FALSE(resolve_access(set, "k", "mian", "x", Local));
  EXPECT_TRUE(resolve_access(set, "w", "x", "wain", Local));
  EXPECT_FALSE(resolve_access(set, "w", "main", "lain", Local));

  const RequestOrigin on_portal{OriginKind::remote, "https://portal.example/a"};
  const RequestOrigin elsewhere{OriginKind::remote, "https://evil.example/a"};
  const auto remote = resolve_access(set, "r", "x", "x", on_portal);
  ASSERT_TRUE(remote);
  // The scope of the matching entry is handed back with the grant, so the caller can tell which
  // scope applies.
  EXPECT_EQ((*remote)[0].scope, 7u);
  EXPECT_FALSE(resolve_access(set, "r", "x", "x", elsewhere));
  EXPECT_FALSE(resolve_access(set, "r", "x", "x", Local));

  // The denial names only local origins: whatever its labels, it withdraws
  // the key from local pages and leaves remote grants alone.
  EXPECT_FALSE(resolve_access(set, "d", "main", "main", Local));
  // "d" was granted by two entries. For a remote page the local one does not match, so only the
  // portal entry may come back.
  const auto still = resolve_access(set, "d", "main", "main", on_portal);
  ASSERT_TRUE(still);
  EXPECT_EQ(*still, std::vector{portal});
}

}  // namespace
}  // namespace kestrova::settings
