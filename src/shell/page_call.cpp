/*
 * Builds the JavaScript text that calls one method of the page's bridge object, writing each
 * argument as a JSON literal.
 */
#include "shell/page_call.h"

#include "shell/bridge_names.h"

namespace kestrova::shell {

std::string js_literal(const nlohmann::json& value) {
  // Invalid UTF-8 becomes U+FFFD here; the default handler would throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string bridge_call(std::string_view name, const nlohmann::json& arguments) {
  std::string script = "window[" + js_literal(PageBridgeName) + "]." + std::string(name) + "(";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) script += ", ";
    script += js_literal(arguments[i]);
  }
  return script + ")";
}

}  // namespace kestrova::shell
