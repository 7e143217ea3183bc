/*
 * Builds the list of scripts that set up the page bridge in a web view. page_script_set gathers
 * one table of values, then renders each source through render_script, which replaces placeholders
 * with JavaScript literals. The bridge's scripts come first, then the extensions', then the shell
 * families'. One failed placeholder fails the whole set, so a caller never gets part of it.
 */
#include "shell/bridge/page_scripts.h"

#include <span>

#include "core/embedded_file.h"
#include "shell/bridge/bridge_names.h"
#include "shell/bridge/commands/path_commands.h"
#include "shell/bridge/page_call.h"

namespace kestrova::shell {

// Declared outside the unnamed namespace on purpose: inside it, this would name a different
// variable, local to this source file.
extern const std::span<const core::EmbeddedFile> PageScriptSources;

namespace {

constexpr std::string_view Placeholder = "__TEMPLATE_";

// The bridge's own scripts, and the scripts of the shell's command families
// (path, event, window, web view) that follow the application's extensions.
constexpr std::string_view BridgeScripts[] = {"message_bridge", "bridge", "transport", "labels", "core"};
constexpr std::string_view ShellFamilyScripts[] = {"path", "event", "drag_region", "print"};

std::string_view source_of(std::string_view name) { return core::embedded_text(PageScriptSources, name); }

// Underscore is included, so a scan over these characters also takes in the closing "__" of a
// placeholder. Capitals are not, and end the scan.
bool is_name_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

Result<std::string> render_script(std::string_view source, const ScriptValues& values) {
  std::string out;
  std::size_t at = 0;
  for (auto found = source.find(Placeholder); found != std::string_view::npos;
       found = source.find(Placeholder, at)) {
    out.append(source.substr(at, found - at));
    std::size_t end = found + Placeholder.size();
    while (end < source.size() && is_name_char(source[end])) ++end;
    const auto token = source.substr(found + Placeholder.size(), end - found - Placeholder.size());
    // The token still has its closing underscores: "__TEMPLATE_key_field__" leaves "key_field__",
    // looked up as "key_field". An unclosed token is treated like an unknown name.
    const auto value = token.ends_with("__") ? values.find(token.substr(0, token.size() - 2)) : values.end();
    if (value == values.end()) return Error{"no value for the page script placeholder " + std::string(token)};
    // A text value brings its own quotes and escapes, so a script writes the placeholder bare, not
    // inside quotes.
    out += js_literal(value->second);
    // The search resumes in the source after the placeholder, so inserted values are not scanned:
    // a window label that looks like a placeholder stays as it is.
    at = end;
  }
  out.append(source.substr(at));
  return out;
}

ScriptValues page_script_values(const PageScriptInputs& inputs) {
  return {
      {"request_scheme", RequestScheme},
      {"message_handler", MessageHandlerName},
      {"presence_flag", PresenceFlagName},
      {"page_bridge", PageBridgeName},
      {"event_listeners", EventListenersName},
      {"drag_region_attribute", DragRegionAttribute},
      {"serialization_hook", SerializationHookName},
      {"callback_header", CallbackHeader},
      {"error_header", ErrorHeader},
      {"key_header", KeyHeader},
      {"result_header", ResultHeader},
      {"body_length_header", BodyLengthHeader},
      {"key_field", KeyField},
      {"invoke_key", inputs.key.text()},
      {"window_label", inputs.window_label},
      {"webview_label", inputs.webview_label},
      {"freeze_object_prototype", inputs.freeze_object_prototype},
      {"path_separator", PathSeparator},
      {"path_delimiter", PathDelimiter},
  };
}

Result<std::vector<std::string>> page_script_set(const PageScriptInputs& inputs) {
  const auto values = page_script_values(inputs);
  std::vector<std::string> scripts;
  auto add = [&](std::string_view source, bool wrap) -> Status {
    auto rendered = render_script(source, values);
    if (!rendered) return rendered.error();
    // The function wrapper keeps a script's top-level declarations out of the page's global scope
    // and away from the other scripts.
    scripts.push_back(wrap ? "(function () { " + *rendered + " })();" : std::move(*rendered));
    return Ok{};
  };
  for (const auto name : BridgeScripts) {
    if (auto added = add(source_of(name), false); !added) return added.error();
  }
  // A copy, since the inputs are const and the family sources are appended to it.
  std::vector<std::string_view> extension_scripts = inputs.extension_scripts;
  for (const auto name : ShellFamilyScripts) extension_scripts.push_back(source_of(name));
  for (const auto script : extension_scripts) {
    if (script.empty()) continue;
    if (auto added = add(script, true); !added) return added.error();
  }
  return scripts;
}

}  // namespace kestrova::shell
