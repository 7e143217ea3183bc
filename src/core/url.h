// A URL as the WHATWG URL Standard parses and serialises it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace kestrova::core {

// A parsed URL record. Fields hold the standard's record components; the
// getters return what the URL API of browsers returns for the same URL.
struct Url {
  std::string scheme;    // lower case, without ":"
  std::string username;  // percent-encoded
  std::string password;  // percent-encoded
  // Serialised host: domain (ASCII, lower case), dotted IPv4, "[...]" IPv6,
  // opaque host, or "" (empty host). Absent when the URL has no host.
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;  // absent when default or not given
  bool has_opaque_path = false;
  std::vector<std::string> path;  // one segment when has_opaque_path
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
  bool includes_credentials() const;

  // The complete serialisation ("href").
  std::string href() const;
  // Serialisation without the fragment.
  std::string href_without_fragment() const;
  // The serialised origin ("null" for opaque origins).
  std::string origin() const;

  // URL API getters.
  std::string protocol() const;  // scheme + ":"
  std::string host_text() const;  // "host" getter: host and ":port"
  std::string hostname() const;
  std::string port_text() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;

  friend bool operator==(const Url&, const Url&) = default;
};

// Parses `input`, resolving it against `base` when given. On failure the
// error holds a short description, e.g. "relative URL without a base".
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// The domain-to-ASCII step of the host parser (UTS #46 through ICU, then the
// URL Standard's forbidden-code-point checks). Fails with a description.
Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

// The default port of a special scheme, if it has one.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace kestrova::core
