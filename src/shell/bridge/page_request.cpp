/*
 * Decides what becomes of a page request and runs the admitted ones. judge() checks the invoke
 * key, then the permissions, then looks the command up, and handle() acts on the verdict: it runs
 * the command, passes a failure to the respond callback, or ends without calling it. The form of
 * the command key selects the application's own table or that of a plugin family.
 */
#include "shell/bridge/page_request.h"

#include "assets/local_content.h"
#include "core/notice_limiter.h"
#include "core/report.h"

namespace kestrova::shell {
namespace {

constexpr std::string_view PluginPrefix = "plugin:";

// It names neither key, and nothing of the request, which the page chose.
void report_wrong_key(core::NoticeLimiter& limiter) {
  const auto line = limiter.admit("dropped a page request with a wrong invoke key", core::NoticeLimiter::Clock::now());
  if (line) core::report(*line);
}

std::string not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

}  // namespace

std::string too_large_text(std::string_view what) {
  return std::string(what) + " is larger than " + std::to_string(MaxPageRequestBytes) + " bytes";
}

settings::RequestOrigin classify_origin(const core::Url& url) {
  if (url.scheme == assets::LocalContentScheme && url.host == "localhost") {
    return {settings::OriginKind::local, {}};
  }
  return {settings::OriginKind::remote, url.href()};
}

// "plugin:window|title|x" gives the family "window" and the name "title"; "plugin:window" gives
// the same family and an empty name. Both parts are views into `key`, whose text must outlive
// them.
std::optional<PluginCommand> split_command_key(std::string_view key) {
  if (!key.starts_with(PluginPrefix)) return std::nullopt;
  key.remove_prefix(PluginPrefix.size());
  const auto bar = key.find('|');
  if (bar == std::string_view::npos) return PluginCommand{key, {}};
  const auto rest = key.substr(bar + 1);
  return PluginCommand{key.substr(0, bar), rest.substr(0, rest.find('|'))};
}

PageRequestHandler::PageRequestHandler(InvokeKey key, const settings::PagePermissionSet& permissions,
                                       CommandFamilies families, CommandTable app_commands)
    : key_(std::move(key)),
      permissions_(permissions),
      families_(std::move(families)),
      app_commands_(std::move(app_commands)) {}

bool PageRequestHandler::admits_key(std::string_view key) const {
  if (key_.matches(key)) return true;
  report_wrong_key(wrong_key_notices_);
  return false;
}

Verdict PageRequestHandler::judge(const PageRequest& request, const RequestSource& source) const {
  const auto origin = classify_origin(request.url);
  // This comes before anything that can produce a Reply, so a request with a wrong key gets no
  // answer even when its command is unknown or not allowed.
  if (!admits_key(request.key)) return Dropped{};

  const auto plugin = split_command_key(request.command);
  std::vector<settings::PermissionEntry> grants;
  // The application has no permission definitions of its own, so a local
  // page's keys without the prefix are not judged by the set.
  if (plugin || origin.kind != settings::OriginKind::local) {
    // The set is asked about the command key as a whole, prefix included, whereas the lookup below
    // uses only the split name.
    auto allowed = settings::resolve_access(permissions_, request.command, source.window_label,
                                            source.webview_label, origin);
    if (!allowed) return Reply::failure("Command " + request.command + " not allowed by ACL");
    grants = std::move(*allowed);
  }

  // Without the prefix the whole key is looked up among the application's commands. With it,
  // "plugin:window|title" looks up "title" in the table of the family "window".
  const CommandTable* table = &app_commands_;
  std::string_view name = request.command;
  if (plugin) {
    const auto family = families_.find(plugin->family);
    if (family == families_.end()) return Reply::failure("plugin " + std::string(plugin->family) + " not found");
    table = &family->second;
    name = plugin->name;
  }
  const auto command = table->find(name);
  if (command == table->end()) return Reply::failure(not_found(name));
  // The pointer leads into this handler's tables, so an admission must not outlive the handler.
  return Admission{&command->second, std::move(grants)};
}

void PageRequestHandler::handle(PageRequest request, const RequestSource& source, Respond respond) const {
  auto verdict = judge(request, source);
  if (auto* refusal = std::get_if<Reply>(&verdict)) return respond(std::move(*refusal));
  const auto* admission = std::get_if<Admission>(&verdict);
  // Only Dropped is left here, so `respond` is let go without a call.
  if (!admission) return;
  (*admission->command)(CommandCall{source.host, source.window_label, source.webview_label, request.args,
                                    admission->grants},
                        std::move(respond));
}

}  // namespace kestrova::shell
