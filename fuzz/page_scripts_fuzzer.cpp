// Property: the page scripts render for any window and web view label, and
// a label reaches a script as a literal that reads back as the label
// (invalid UTF-8 replaced), never as script text; a script without
// placeholders renders unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "shell/bridge/page_scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrova::shell;
  using nlohmann::json;
  static const auto key = InvokeKey::from_bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  FuzzedDataProvider provider(data, size);
  const std::string label = provider.ConsumeRandomLengthString(512);
  const std::string source = provider.ConsumeRemainingBytesAsString();
  const PageScriptInputs inputs{.key = key, .window_label = label, .webview_label = label};

  const auto scripts = page_script_set(inputs);
  kestrova::fuzz::require(scripts.has_value(), "the page scripts render for any label");

  const auto values = page_script_values(inputs);
  const auto literal = render_script("__TEMPLATE_window_label__", values);
  kestrova::fuzz::require(literal.has_value(), "the label placeholder renders");
  const json read_back = json::parse(*literal, nullptr, false);
  kestrova::fuzz::require(read_back.is_string(), "the label is one string literal");
  const json expected = json::parse(json(label).dump(-1, ' ', false, json::error_handler_t::replace));
  kestrova::fuzz::require(read_back == expected, "the literal reads back as the label");

  const auto rendered = render_script(source, values);
  if (source.find("__TEMPLATE_") == std::string::npos) {
    kestrova::fuzz::require(rendered && *rendered == source, "a script without placeholders is unchanged");
  }
  return 0;
}
