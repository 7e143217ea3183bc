// Property: any request on the request scheme is either answered at once
// (OPTIONS 200, another method 405, a malformed POST 500 with a plain-text
// reason) or read into a page request whose ids are its headers' numbers,
// whose body is at most the limit, and whose JSON arguments nest no deeper
// than the cap: a JSON body nested deeper is refused for its depth.
//
// Input: "METHOD URL" on the first line, then "Name: value" header lines,
// an empty line, and the body.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "shell/bridge/bridge_names.h"
#include "shell/bridge/page_json.h"
#include "shell/bridge/request_scheme.h"

namespace {

using namespace kestrova;
using fuzz::require;

std::string_view next_line(std::string_view& text) {
  const auto end = text.find('\n');
  const auto line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

core::HttpRequest request_of(std::string_view text) {
  core::HttpRequest request;
  const auto first = next_line(text);
  const auto space = first.find(' ');
  request.method = std::string(first.substr(0, space));
  if (space != std::string_view::npos) request.url = std::string(first.substr(space + 1));
  while (!text.empty()) {
    const auto line = next_line(text);
    if (line.empty()) break;
    const auto colon = line.find(": ");
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
  }
  request.body = std::string(text);
  return request;
}

std::optional<std::uint32_t> header_id(const core::HttpHeaders& headers, std::string_view name) {
  auto text = core::find_header(headers, name).value_or("");
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto request = request_of({reinterpret_cast<const char*>(data), size});
  auto read = shell::read_scheme_request(request);
  // An unlimited reader, which neither recurses nor stops early, says how deep the body is.
  const auto unlimited = nlohmann::json::parse(request.body, nullptr, false);
  const bool too_deep = !unlimited.is_discarded() && fuzz::json_depth(unlimited) > shell::MaxPageJsonDepth;
  if (const auto* response = std::get_if<core::HttpResponse>(&read)) {
    if (too_deep && response->status == 500 && response->body.starts_with("[json.exception")) {
      require(response->body.find("nested deeper than") != std::string::npos,
              "a JSON body nested deeper than the cap is refused for its depth");
    }
    if (request.method == "OPTIONS") {
      require(response->status == 200 && response->body.empty(), "OPTIONS is answered 200 with no body");
      return 0;
    }
    require(response->status == (request.method == "POST" ? 500 : 405), "others are 405, malformed POSTs 500");
    require(core::find_header(response->headers, "Content-Type") == "text/plain", "refusals are plain text");
    require(!response->body.empty(), "refusals give a reason");
    return 0;
  }
  const auto& page = std::get<shell::PageRequest>(read);
  require(request.method == "POST", "only a POST becomes a page request");
  require(header_id(request.headers, shell::CallbackHeader) == page.callback, "the callback id is its header's");
  require(header_id(request.headers, shell::ErrorHeader) == page.error, "the error id is its header's");
  require(request.body.size() <= shell::MaxPageRequestBytes, "no body over the limit is read");
  if (const auto* args = std::get_if<nlohmann::json>(&page.args)) {
    require(!too_deep && fuzz::json_depth(*args) <= shell::MaxPageJsonDepth,
            "JSON arguments nest no deeper than the cap");
  } else {
    require(std::get<shell::Bytes>(page.args).data == request.body, "raw bytes arrive unchanged");
  }
  return 0;
}
