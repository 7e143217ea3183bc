// The scripts placed at document start in every main-frame page of a web
// view: the page bridge, then the extensions' scripts.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"
#include "shell/bridge/invoke_key.h"

namespace kestrova::shell {

// Values that scripts name by placeholder: "__TEMPLATE_<name>__" in a script
// stands for the JSON form of the value named <name>.
using ScriptValues = std::map<std::string, nlohmann::json, std::less<>>;

// `source` with each placeholder replaced; fails on a name without a value.
Result<std::string> render_script(std::string_view source, const ScriptValues& values);

struct PageScriptInputs {
  const InvokeKey& key;
  std::string_view window_label;
  std::string_view webview_label;
  bool freeze_object_prototype = false;
  // The page scripts of the application's extensions, in registration order.
  std::vector<std::string_view> extension_scripts;
};

// The values every page script of a web view may name: the shared names,
// the key, the labels and the settings.
ScriptValues page_script_values(const PageScriptInputs& inputs);

// The scripts in their order: message bridge, presence flag and bridge,
// transport, labels, bridge core; then each extension's script, the
// application's first and the shell's own after, each wrapped in a function.
Result<std::vector<std::string>> page_script_set(const PageScriptInputs& inputs);

}  // namespace kestrova::shell
