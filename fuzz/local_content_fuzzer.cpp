// Property: every request on the local content scheme, whatever its URL
// text, is answered with the placeholder page, status 200, the bound
// origin in Access-Control-Allow-Origin and an HTML or SVG type: the table
// holds one page and every name falls back to it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/local_content.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrova;
  static const auto table = assets::compiled_asset_table();
  static const auto placeholder = *table.get("/index.html");
  constexpr std::string_view Origin = "https://portal.kestrova.health";
  const std::string_view url(reinterpret_cast<const char*>(data), size);
  const auto response = assets::serve_local_request(table, url, Origin);
  kestrova::fuzz::require(response.status == 200, "every request is answered with 200");
  kestrova::fuzz::require(response.body == placeholder, "every request gets the placeholder");
  kestrova::fuzz::require(core::find_header(response.headers, "Access-Control-Allow-Origin") == Origin,
                      "every answer carries the bound origin");
  const auto type = core::find_header(response.headers, "Content-Type");
  kestrova::fuzz::require(type == "text/html" || type == "image/svg+xml", "the type is HTML or SVG");
  return 0;
}
