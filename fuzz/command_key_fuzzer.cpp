// Property: a command key splits exactly when it begins with "plugin:";
// the family and the command name are the key's own text, hold no "|", and
// put back together they begin the key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "shell/bridge/page_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string key(reinterpret_cast<const char*>(data), size);
  const auto split = kestrova::shell::split_command_key(key);
  kestrova::fuzz::require(split.has_value() == key.starts_with("plugin:"), "only plugin: keys split");
  if (!split) return 0;
  const auto inside = [&](std::string_view part) {
    return part.empty() || (part.data() >= key.data() && part.data() + part.size() <= key.data() + key.size());
  };
  kestrova::fuzz::require(inside(split->family) && inside(split->name), "the parts are views of the key");
  kestrova::fuzz::require(split->family.find('|') == std::string_view::npos, "the family holds no |");
  kestrova::fuzz::require(split->name.find('|') == std::string_view::npos, "the name holds no |");
  const bool has_bar = key.find('|') != std::string::npos;
  const std::string joined =
      "plugin:" + std::string(split->family) + (has_bar ? "|" + std::string(split->name) : std::string());
  kestrova::fuzz::require(key.starts_with(joined), "family and name put together begin the key");
  kestrova::fuzz::require(has_bar || split->name.empty(), "a key without | has no command name");
  return 0;
}
