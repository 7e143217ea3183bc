// Scripts the host runs in a page to call the page bridge.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrova::shell {

// `value` as a JavaScript literal: its JSON text, with bytes that are not
// UTF-8 replaced, since page-chosen texts may hold them.
std::string js_literal(const nlohmann::json& value);

// A call of the bridge's function `name` with `arguments`, each already a
// JavaScript literal (js_literal), so no value is copied to make the call.
std::string bridge_call(std::string_view name, std::initializer_list<std::string_view> arguments);

}  // namespace kestrova::shell
