// A page request as the host sees it, and the checks and dispatch every
// request passes, whichever way it came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/http.h"
#include "core/url.h"
#include "settings/permission_set.h"
#include "shell/bridge/command.h"
#include "shell/bridge/invoke_key.h"

namespace kestrova::shell {

// The most the host reads of one request: a request scheme body, or the
// text of a script message. Page requests carry command arguments of a few
// kilobytes (the bench's largest is 100 kB); far above that, the limit still
// bounds what one request can make the host hold and parse.
inline constexpr std::size_t MaxPageRequestBytes = 4 * 1024 * 1024;

// Why a request over MaxPageRequestBytes is refused.
std::string too_large_text(std::string_view what);

struct PageRequest {
  std::string command;  // the command key
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  PageBody args;
  core::HttpHeaders headers;
  std::string key;
  // The page's origin (request scheme) or page URL (message handler).
  core::Url url;
};

// Local for URLs of the local content scheme at localhost; remote, with the
// URL, for everything else.
settings::RequestOrigin classify_origin(const core::Url& url);

// "plugin:<family>|<command>[|...]" split into family and command name.
struct PluginCommand {
  std::string_view family;
  std::string_view name;
  friend bool operator==(const PluginCommand&, const PluginCommand&) = default;
};
std::optional<PluginCommand> split_command_key(std::string_view key);

// Where a request came from: the web view that received it, in its window.
struct RequestSource {
  const AppHandle& app;
  PageHost& host;
  std::string_view window_label;
  std::string_view webview_label;
};

class PageRequestHandler {
 public:
  // `families` holds the commands behind "plugin:<family>|..." keys;
  // `app_commands` those behind keys without the prefix.
  PageRequestHandler(InvokeKey key, const settings::PagePermissionSet& permissions, CommandFamilies families,
                     CommandTable app_commands);

  // Checks the key, judges the request by the permission set and runs its
  // command, which answers through `respond`. A request with a wrong key is
  // dropped with a line on standard error and never answered. The request
  // is moved in: its arguments may be large, and go to the command as they are.
  void handle(PageRequest request, const RequestSource& source, Respond respond) const;

  const InvokeKey& key() const { return key_; }

 private:
  InvokeKey key_;
  const settings::PagePermissionSet& permissions_;
  CommandFamilies families_;
  CommandTable app_commands_;
};

}  // namespace kestrova::shell
