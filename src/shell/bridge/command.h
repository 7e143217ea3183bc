// Commands that pages ask the host to run through the page bridge.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "settings/permission_set.h"

namespace kestrova::shell {

class PageHost;

// Raw bytes in a request or an answer, as opposed to JSON.
struct Bytes {
  std::string data;
  friend bool operator==(const Bytes&, const Bytes&) = default;
};

// A request's arguments or a success's value.
using PageBody = std::variant<nlohmann::json, Bytes>;

// The one answer to a page request.
struct Reply {
  bool ok = true;
  PageBody value;

  static Reply success(PageBody value) { return {true, std::move(value)}; }
  static Reply failure(nlohmann::json value) { return {false, std::move(value)}; }
  friend bool operator==(const Reply&, const Reply&) = default;
};

// Takes the answer to a request, exactly once, from any thread: the backend
// hands it to the page on the main thread, or drops it when the page is gone.
using Respond = std::function<void(Reply)>;

// One run of a command, on the main thread. The references live only for
// the call: a command that answers later copies what it needs.
struct CommandCall {
  PageHost& host;
  std::string_view window_label;
  std::string_view webview_label;
  const PageBody& args;
  // The grants that allowed the request; empty for the application's own
  // commands, which the permission set does not judge.
  const std::vector<settings::PermissionEntry>& grants;
};

using Command = std::function<void(const CommandCall&, Respond)>;
// Commands by name.
using CommandTable = std::map<std::string, Command, std::less<>>;
// Command tables by family name, for "plugin:<family>|<command>" keys.
using CommandFamilies = std::map<std::string, CommandTable, std::less<>>;

// A command that answers at once: its value, or a failure with the error's text.
Command immediate(std::function<Result<nlohmann::json>(const CommandCall&)> run);

// The arguments as a JSON object, or a failure for raw bytes or any other value.
Result<nlohmann::json> object_args(const PageBody& args);
// `value` when it is an integer that fits in 32 unsigned bits.
std::optional<std::uint32_t> u32_of(const nlohmann::json& value);
// The text field `name` of the arguments.
Result<std::string> text_arg(const PageBody& args, std::string_view name);

}  // namespace kestrova::shell
