// url-parse: parses one URL per line of standard input, optionally against
// a base URL given as the only argument, and prints each result as one line
// of JSON with the URL API's components, or {"failure": true, "error": ...}.
#include <iostream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/url.h"

namespace {

constexpr std::string_view kUsage =
    "usage: url-parse [BASE-URL] < inputs\n"
    "Parses each line of standard input as a URL (against BASE-URL when given)\n"
    "and prints one JSON object per line.\n";

nlohmann::ordered_json describe(const kestrova::Result<kestrova::core::Url>& url) {
  nlohmann::ordered_json out;
  if (!url) {
    out["failure"] = true;
    out["error"] = url.error().message;
    return out;
  }
  out["href"] = url->href();
  out["protocol"] = url->protocol();
  out["username"] = url->username;
  out["password"] = url->password;
  out["host"] = url->host_text();
  out["hostname"] = url->hostname();
  out["port"] = url->port_text();
  out["pathname"] = url->pathname();
  out["search"] = url->search();
  out["hash"] = url->hash();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string_view argument = argc == 2 ? argv[1] : "";
  if (argument == "-h" || argument == "--help") {
    std::cout << kUsage;
    return 0;
  }

  kestrova::core::Url base;
  if (argc == 2) {
    auto parsed = kestrova::core::parse_url(argument);
    if (!parsed) {
      std::cerr << "url-parse: the base URL " << nlohmann::json(std::string(argument)).dump(
                       -1, ' ', false, nlohmann::json::error_handler_t::replace)
                << " does not parse: " << parsed.error().message << "\n";
      return 2;
    }
    base = std::move(*parsed);
  }

  std::string line;
  while (std::getline(std::cin, line)) {
    const auto url = kestrova::core::parse_url(line, argc == 2 ? &base : nullptr);
    // Flushed per line so that the tool can answer line by line on a pipe.
    std::cout << describe(url).dump() << std::endl;
  }
  return 0;
}
