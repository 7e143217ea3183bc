// A page request as the host sees it, and the checks and dispatch every
// request passes, whichever way it came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/http.h"
#include "core/notice_limiter.h"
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
  PageHost& host;
  std::string_view window_label;
  std::string_view webview_label;
};

// A request that may run: its command, and the grants that allow it (none
// for the application's own commands).
struct Admission {
  const Command* command;
  std::vector<settings::PermissionEntry> grants;
};
// A request with a wrong key: dropped, never answered.
struct Dropped {};
// What a request's key, origin and command settle: it runs, it is refused
// with a failure, or it is dropped.
using Verdict = std::variant<Admission, Reply, Dropped>;

class PageRequestHandler {
 public:
  // `families` holds the commands behind "plugin:<family>|..." keys;
  // `app_commands` those behind keys without the prefix.
  PageRequestHandler(InvokeKey key, const settings::PagePermissionSet& permissions, CommandFamilies families,
                     CommandTable app_commands);

  // Whether `key` is the invoke key. When it is not, the request is to be
  // dropped, and a line on standard error says so, at most one a second.
  // Main thread only, like everything that judges requests.
  bool admits_key(std::string_view key) const;

  // Checks the key, judges the request by the permission set and finds its
  // command. Reads neither the arguments nor the headers, so a request can
  // be judged before its body is read.
  Verdict judge(const PageRequest& request, const RequestSource& source) const;

  // Judges the request and runs its command, which answers through
  // `respond`. A request with a wrong key is never answered. The request is
  // moved in: its arguments may be large, and go to the command as they are.
  void handle(PageRequest request, const RequestSource& source, Respond respond) const;

  const InvokeKey& key() const { return key_; }

 private:
  InvokeKey key_;
  const settings::PagePermissionSet& permissions_;
  CommandFamilies families_;
  CommandTable app_commands_;
  // Any page can send requests with a wrong key at any rate.
  mutable core::NoticeLimiter wrong_key_notices_{std::chrono::seconds(1)};
};

}  // namespace kestrova::shell
