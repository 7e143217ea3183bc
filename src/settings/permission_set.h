// The table that decides which page commands a page may ask the host for.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrova::settings {

// Whether a request comes from the application's own local content or from
// any other page.
enum class OriginKind { local, remote };

// The origin of one request: local, or remote with the page's URL.
struct RequestOrigin {
  OriginKind kind = OriginKind::remote;
  std::string url;  // the page URL when remote
};

// The pages a grant covers: local content, or remote pages whose URL matches
// `url_pattern` (shell-style wildcards over the whole URL text).
struct OriginGrant {
  OriginKind kind = OriginKind::local;
  std::string url_pattern;

  friend bool operator==(const OriginGrant&, const OriginGrant&) = default;
};

struct PermissionEntry {
  OriginGrant origin;
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  std::optional<std::uint64_t> scope;

  friend bool operator==(const PermissionEntry&, const PermissionEntry&) = default;
};

// Allowed and denied values of a scope.
struct ScopeValues {
  std::vector<nlohmann::json> allowed;
  std::vector<nlohmann::json> denied;
};

struct PagePermissionSet {
  std::map<std::string, std::vector<PermissionEntry>, std::less<>> allowed;
  std::map<std::string, std::vector<PermissionEntry>, std::less<>> denied;
  std::map<std::uint64_t, ScopeValues> command_scopes;
  std::map<std::string, ScopeValues, std::less<>> global_scopes;
};

// The entries that allow `key` for a page in the given window and web view
// with the given origin, or nothing when the request is not allowed. Keys are
// case-sensitive; a denial for the key and origin wins over any grant.
std::optional<std::vector<PermissionEntry>> resolve_access(const PagePermissionSet& set,
                                                           std::string_view key,
                                                           std::string_view window_label,
                                                           std::string_view webview_label,
                                                           const RequestOrigin& origin);

// This application's set: the shell's default commands, granted to local
// content in the window labelled "main"; nothing for remote pages.
PagePermissionSet default_permission_set();

}  // namespace kestrova::settings
