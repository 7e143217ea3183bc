// Property: every URL the parser accepts, on its own or against a base,
// serialises; the serialisation parses back to the same record and the
// same text; the getters and the origin never fail on it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/url.h"
#include "fuzz_check.h"

namespace {

using kestrova::core::parse_url;
using kestrova::core::Url;

void check(const Url& url) {
  const std::string href = url.href();
  const auto again = parse_url(href);
  kestrova::fuzz::require(again.has_value(), "the serialisation of a parsed URL parses");
  kestrova::fuzz::require(*again == url, "the serialisation parses back to the same record");
  kestrova::fuzz::require(again->href() == href, "serialising twice gives the same text");
  const std::string parts = url.protocol() + url.host_text() + url.hostname() + url.port_text() + url.pathname() +
                            url.search() + url.hash() + url.origin() + url.href_without_fragment();
  kestrova::fuzz::require(href.starts_with(url.protocol()), "the serialisation begins with the protocol");
  kestrova::fuzz::require(!parts.empty(), "the getters answer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto url = parse_url(input)) check(*url);
  static const Url base = *parse_url("https://portal.kestrova.health/a/b?c#d");
  if (const auto url = parse_url(input, &base)) check(*url);
  return 0;
}
