// Property: any text posted to the message handler is either malformed,
// reported by one console.error call and nothing else, or read into a page
// request from the posting page whose answer script is one run_callback
// call. JSON nested deeper than the cap is always malformed, for its depth.
//
// Input: the first byte chooses the posting page, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "shell/bridge/page_json.h"
#include "shell/bridge/script_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrova;
  using fuzz::require;
  if (size == 0) return 0;
  static const auto local = *core::parse_url("kestrova://localhost/index.html");
  static const auto portal = *core::parse_url("https://portal.kestrova.health/home");
  const auto& page_url = data[0] % 2 ? local : portal;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  auto read = shell::read_script_message(text, page_url);
  // An unlimited reader, which neither recurses nor stops early, says how deep the text is.
  const auto unlimited = nlohmann::json::parse(text, nullptr, false);
  if (!unlimited.is_discarded() && fuzz::json_depth(unlimited) > shell::MaxPageJsonDepth) {
    const auto* bad = std::get_if<shell::MalformedMessage>(&read);
    require(bad && bad->console_script.find("nested deeper than") != std::string::npos,
            "JSON nested deeper than the cap is refused for its depth");
  }
  if (const auto* bad = std::get_if<shell::MalformedMessage>(&read)) {
    require(bad->console_script.starts_with("console.error(\"invalid page request message: ") &&
                bad->console_script.ends_with("\")") &&
                bad->console_script.find('\n') == std::string::npos,
            "a malformed message gives one console.error call");
    return 0;
  }
  const auto& request = std::get<shell::PageRequest>(read);
  require(text.size() <= shell::MaxPageRequestBytes, "no message over the limit is read");
  require(request.url == page_url, "the request is judged by the posting page");
  const auto script = shell::run_callback_script(shell::Reply::success(request.args), request.callback, request.error);
  require(script.starts_with("window[\"__KESTROVA_INTERNALS__\"].run_callback(") && script.ends_with(")"),
          "the answer is one run_callback call");
  return 0;
}
