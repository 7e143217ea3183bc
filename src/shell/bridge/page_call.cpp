/*
 * Builds script text for a page: values become JSON literals, and a call joins them with commas.
 */
#include "shell/bridge/page_call.h"

#include "shell/bridge/bridge_names.h"

namespace kestrova::shell {

std::string js_literal(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// With the name "f" and the arguments "1" and "2", the text ends in ].f(1, 2).
std::string bridge_call(std::string_view name, std::initializer_list<std::string_view> arguments) {
  std::string script = "window[" + js_literal(PageBridgeName) + "]." + std::string(name) + "(";
  const char* separator = "";
  for (const auto argument : arguments) {
    script.append(separator).append(argument);
    separator = ", ";
  }
  return script + ")";
}

}  // namespace kestrova::shell
