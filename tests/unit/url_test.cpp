// The URL parser against the web-platform-tests URL data, plus the cases
// that data leaves out (error descriptions, input clean-up, the API shape).
#include "core/url.h"

#include "core/percent.h"
#include "core/url_rfc2396.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace kestrova::core {
namespace {

using nlohmann::json;

// A few WPT inputs hold lone UTF-16 surrogates, which nlohmann rejects. The
// JavaScript harness hands them to the URL parser as U+FFFD (the USVString
// conversion), so they are read as that.
std::string replace_lone_surrogate_escapes(const std::string& text) {
  const auto escape_at = [&](std::size_t i) -> int {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
    try {
      return std::stoi(text.substr(i + 2, 4), nullptr, 16);
    } catch (const std::exception&) {
      return -1;
    }
  };
  const auto is_high = [](int u) { return u >= 0xD800 && u <= 0xDBFF; };
  const auto is_low = [](int u) { return u >= 0xDC00 && u <= 0xDFFF; };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const int unit = escape_at(i);
    if (unit < 0) {  // another escape such as \\ or \": keep both characters
      out.append(text, i, 2);
      ++i;
      continue;
    }
    if (is_high(unit) && is_low(escape_at(i + 6))) {
      out.append(text, i, 12);
      i += 11;
    } else if (is_high(unit) || is_low(unit)) {
      out += "\\uFFFD";
      i += 5;
    } else {
      out.append(text, i, 6);
      i += 5;
    }
  }
  return out;
}

json read_wpt_json(std::string_view name) {
  const std::string path = std::string(KESTROVA_TESTDATA_DIR) + "/wpt-url/" + std::string(name);
  std::ifstream file(path, std::ios::binary);
  if (!file) return json::array();  // the *DataIsPresent tests report it
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(replace_lone_surrogate_escapes(text.str()));
}

// A readable, unique GoogleTest name: the case's index and its input's
// letters and digits.
std::string case_name(std::size_t index, std::string_view input) {
  std::string name = "n" + std::to_string(index);
  bool gap = true;
  for (char c : input) {
    if (name.size() > 40) break;
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (word) {
      if (gap) name += '_';
      name += c;
    }
    gap = !word;
  }
  return name;
}

// A string as a JSON literal, so that control characters show.
std::string as_json(std::string_view s) {
  return json(std::string(s)).dump(-1, ' ', true, json::error_handler_t::replace);
}

// ------------------------------------------------------------ urltestdata.json

struct UrlCase {
  std::size_t index = 0;
  std::string input;
  std::optional<std::string> base;
  json expected;
};

void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << "input " << as_json(c.input) << " base " << (c.base ? as_json(*c.base) : "null");
}

const std::vector<UrlCase>& url_cases() {
  static const std::vector<UrlCase> cases = [] {
    std::vector<UrlCase> out;
    for (const json& entry : read_wpt_json("urltestdata.json")) {
      if (!entry.is_object()) continue;  // comments
      UrlCase c;
      c.index = out.size();
      c.input = entry.at("input").get<std::string>();
      if (!entry.at("base").is_null()) c.base = entry.at("base").get<std::string>();
      c.expected = entry;
      out.push_back(std::move(c));
    }
    return out;
  }();
  return cases;
}

class UrlTestData : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlTestData, MatchesExpectedComponents) {
  const UrlCase& c = GetParam();
  const bool expect_failure = c.expected.value("failure", false);

  Url base;
  if (c.base) {
    auto parsed_base = parse_url(*c.base);
    if (!parsed_base) {
      // The URL constructor throws when the base fails to parse.
      EXPECT_TRUE(expect_failure) << "base failed: " << parsed_base.error().message;
      return;
    }
    base = std::move(*parsed_base);
  }
  const auto url = parse_url(c.input, c.base ? &base : nullptr);
  if (expect_failure) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url.has_value()) << url.error().message;

  const auto& e = c.expected;
  EXPECT_EQ(url->href(), e.at("href").get<std::string>());
  EXPECT_EQ(url->protocol(), e.at("protocol").get<std::string>());
  EXPECT_EQ(url->username, e.at("username").get<std::string>());
  EXPECT_EQ(url->password, e.at("password").get<std::string>());
  EXPECT_EQ(url->host_text(), e.at("host").get<std::string>());
  EXPECT_EQ(url->hostname(), e.at("hostname").get<std::string>());
  EXPECT_EQ(url->port_text(), e.at("port").get<std::string>());
  EXPECT_EQ(url->pathname(), e.at("pathname").get<std::string>());
  EXPECT_EQ(url->search(), e.at("search").get<std::string>());
  EXPECT_EQ(url->hash(), e.at("hash").get<std::string>());
  if (e.contains("origin")) {
    EXPECT_EQ(url->origin(), e.at("origin").get<std::string>());
  }

  // The serialisation parses back to the same URL.
  const auto reparsed = parse_url(url->href());
  ASSERT_TRUE(reparsed.has_value()) << reparsed.error().message;
  EXPECT_EQ(*reparsed, *url) << "reparsed as " << reparsed->href();
}

std::string url_case_name(const testing::TestParamInfo<UrlCase>& param) {
  return case_name(param.param.index, param.param.input);
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, testing::ValuesIn(url_cases()), url_case_name);

TEST(UrlTestDataFile, DataIsPresent) { EXPECT_GT(url_cases().size(), 800u); }

// ------------------------------------------------ toascii.json, IdnaTestV2.json

struct HostCase {
  std::size_t index = 0;
  std::string input;
  std::optional<std::string> output;  // absent: must fail
  std::string comment;
};

void PrintTo(const HostCase& c, std::ostream* os) {
  *os << "input " << as_json(c.input) << " output "
      << (c.output ? as_json(*c.output) : "null (failure)");
  if (!c.comment.empty()) *os << " (" << c.comment << ")";
}

std::vector<HostCase> load_host_cases(std::string_view file) {
  std::vector<HostCase> out;
  for (const json& entry : read_wpt_json(file)) {
    if (!entry.is_object()) continue;
    HostCase c;
    c.index = out.size();
    c.input = entry.at("input").get<std::string>();
    if (!entry.at("output").is_null()) c.output = entry.at("output").get<std::string>();
    c.comment = entry.value("comment", "");
    out.push_back(std::move(c));
  }
  return out;
}

const std::vector<HostCase>& toascii_cases() {
  static const std::vector<HostCase> cases = load_host_cases("toascii.json");
  return cases;
}

const std::vector<HostCase>& idna_v2_cases() {
  static const std::vector<HostCase> cases = load_host_cases("IdnaTestV2.json");
  return cases;
}

// ICU 72 (Debian 12) implements UTS #46 for Unicode 15.0, the data a later
// Unicode. These code points changed status since; with them the older data
// fails where the newer maps or ignores.
struct ChangedCodePoints {
  char32_t first;
  char32_t last;
  std::string_view change;
};
constexpr ChangedCodePoints kChangedAfterUnicode15[] = {
    {0x04C0, 0x04C0, "was disallowed, now maps to U+04CF"},
    {0x10A0, 0x10C5, "Georgian capital: was disallowed, now maps to lower case"},
    {0x10C7, 0x10C7, "Georgian capital: was disallowed, now maps to lower case"},
    {0x10CD, 0x10CD, "Georgian capital: was disallowed, now maps to lower case"},
    {0x115F, 0x1160, "Hangul filler: was disallowed, now ignored"},
    {0x17B4, 0x17B5, "Khmer inherent vowel: was disallowed, now ignored"},
    {0x180E, 0x180E, "Mongolian vowel separator: was disallowed, now ignored"},
    {0x1E9E, 0x1E9E, "capital sharp s: mapped to \"ss\", now maps to U+00DF"},
    {0x206A, 0x206F, "deprecated format character: was disallowed, now ignored"},
    {0x2132, 0x2132, "was disallowed, now maps to U+214E"},
    {0x2183, 0x2183, "was disallowed, now maps to U+2184"},
    {0x3164, 0x3164, "Hangul filler: was disallowed, now ignored"},
    {0xFFA0, 0xFFA0, "Hangul filler: was disallowed, now ignored"},
    {0x1D173, 0x1D17A, "musical format character: was disallowed, now ignored"},
    {0x2F868, 0x2F868, "CJK compatibility ideograph: was disallowed, now mapped"},
    {0x2F874, 0x2F874, "CJK compatibility ideograph: was disallowed, now mapped"},
    {0x2F91F, 0x2F91F, "CJK compatibility ideograph: was disallowed, now mapped"},
    {0x2F95F, 0x2F95F, "CJK compatibility ideograph: was disallowed, now mapped"},
    {0x2F9BF, 0x2F9BF, "CJK compatibility ideograph: was disallowed, now mapped"},
};

// Why this ICU cannot give the expected output, if it cannot: only cases
// that expect success are affected.
std::optional<std::string> needs_newer_unicode(const HostCase& c) {
  if (!c.output) return std::nullopt;
  UVersionInfo unicode;
  u_getUnicodeVersion(unicode);
  char version[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(unicode, version);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.input.data());
  const auto length = static_cast<std::int32_t>(c.input.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 cp;
    U8_NEXT(bytes, i, length, cp);
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
    if (cp >= 0 && u_charType(cp) == U_UNASSIGNED) {
      return std::string(name) + " is not assigned in ICU's Unicode " + version;
    }
    if (unicode[0] >= 16) continue;
    for (const auto& range : kChangedAfterUnicode15) {
      if (static_cast<char32_t>(cp) >= range.first && static_cast<char32_t>(cp) <= range.last) {
        return std::string(name) + " " + std::string(range.change) +
               " in UTS #46 after Unicode 15.0; ICU has Unicode " + version;
      }
    }
  }
  return std::nullopt;
}

std::string host_case_name(const testing::TestParamInfo<HostCase>& param) {
  return case_name(param.param.index, param.param.input);
}

// What the WPT harness checks: the input as the host of an https URL.
void expect_host_of_url(const HostCase& c) {
  const auto url = parse_url("https://" + c.input + "/x");
  if (!c.output) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->host_text(), *c.output);
  EXPECT_EQ(url->hostname(), *c.output);
  EXPECT_EQ(url->pathname(), "/x");
  EXPECT_EQ(url->href(), "https://" + *c.output + "/x");
}

class UrlToAscii : public testing::TestWithParam<HostCase> {};

TEST_P(UrlToAscii, DomainToAscii) {
  const HostCase& c = GetParam();
  if (const auto reason = needs_newer_unicode(c)) GTEST_SKIP() << *reason;
  const auto ascii = domain_to_ascii(c.input);
  if (!c.output) {
    EXPECT_FALSE(ascii.has_value()) << "converted to " << as_json(*ascii);
    return;
  }
  ASSERT_TRUE(ascii.has_value()) << ascii.error().message;
  EXPECT_EQ(*ascii, *c.output);
}

TEST_P(UrlToAscii, HostOfUrl) {
  const HostCase& c = GetParam();
  if (const auto reason = needs_newer_unicode(c)) GTEST_SKIP() << *reason;
  expect_host_of_url(c);
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlToAscii, testing::ValuesIn(toascii_cases()), host_case_name);

TEST(UrlToAsciiFile, DataIsPresent) { EXPECT_GT(toascii_cases().size(), 80u); }

class UrlIdnaTestV2 : public testing::TestWithParam<HostCase> {};

TEST_P(UrlIdnaTestV2, HostOfUrl) {
  const HostCase& c = GetParam();
  // "https:///x" has no host to test (the harness skips it as well).
  if (c.input.empty()) GTEST_SKIP() << "empty input cannot be a host";
  if (const auto reason = needs_newer_unicode(c)) GTEST_SKIP() << *reason;
  expect_host_of_url(c);
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlIdnaTestV2, testing::ValuesIn(idna_v2_cases()), host_case_name);

TEST(UrlIdnaTestV2File, DataIsPresent) { EXPECT_GT(idna_v2_cases().size(), 2000u); }

// ------------------------------------------------------------ named cases

TEST(UrlErrors, DescribeTheFailure) {
  struct Case {
    std::string_view input;
    std::string_view description;
  };
  const Case cases[] = {
      {"portal/page", "relative URL without a base"},
      {"", "relative URL without a base"},
      {"https://portal.kestrova.health:99999/", "invalid port number"},
      {"https://portal.kestrova.health:44x/", "invalid port number"},
      {"https://portal.kestrova.health:65536/", "invalid port number"},
      {"https://user@/page", "empty host"},
      {"https://:443/page", "empty host"},
      {"https:///", "empty host"},
      {"https://exa mple.org/", "invalid domain character"},
      {"https://exa%25mple.org/", "invalid domain character"},
      {"https://1.2.3.256/", "invalid IPv4 address"},
      {"https://0x100000000/", "invalid IPv4 address"},
      {"https://[::1/", "unclosed IPv6 address"},
      {"https://[::1::2]/", "invalid IPv6 address"},
      {"https://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
      {"sc://a b/", "invalid host character"},
      {"https://\xE2\x80\x8D.example/", "invalid internationalized domain name"},
  };
  for (const Case& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_FALSE(url.has_value()) << as_json(c.input) << " parsed as " << url->href();
    EXPECT_EQ(url.error().message, c.description) << as_json(c.input);
  }
}

TEST(UrlErrors, OpaquePathBaseNeedsAScheme) {
  const auto base = parse_url("mailto:care@kestrova.health");
  ASSERT_TRUE(base.has_value());
  const auto relative = parse_url("other", &*base);
  ASSERT_FALSE(relative.has_value());
  EXPECT_EQ(relative.error().message, "missing scheme");
  // A fragment alone is fine against an opaque path.
  const auto fragment = parse_url("#top", &*base);
  ASSERT_TRUE(fragment.has_value());
  EXPECT_EQ(fragment->href(), "mailto:care@kestrova.health#top");
}

TEST(UrlInput, IllFormedUtf8BecomesReplacementCharacter) {
  struct Case {
    std::string_view input;
    std::string_view href;
  };
  const Case cases[] = {
      {"https://x/\xFF", "https://x/%EF%BF%BD"},
      // A truncated sequence is one replacement, the stray byte after it another.
      {"https://x/\xE2\x82?\x80#\xC3", "https://x/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD"},
      // Decoding happens before tabs are removed: these stay three bytes apart.
      {"https://x/\xE2\t\x82\xAC", "https://x/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"https://x/\xED\xA0\x80", "https://x/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
      {"sc:\xF0\x9F", "sc:%EF%BF%BD"},
      {"https://us\xFFr@x/", "https://us%EF%BF%BDr@x/"},
      {"https://x/\xE2\x82\xAC", "https://x/%E2%82%AC"},
  };
  for (const Case& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url.has_value()) << as_json(c.input) << ": " << url.error().message;
    EXPECT_EQ(url->href(), c.href) << as_json(c.input);
  }
  // In a host the replacement character is not allowed.
  EXPECT_FALSE(parse_url("https://ex\xFFmple/").has_value());
  EXPECT_FALSE(parse_url("https://ex%FFmple/").has_value());
}

TEST(UrlInput, ControlAndSpaceTrimmedTabsAndNewlinesRemoved) {
  const auto url = parse_url(" \x01\thttps://por\ntal.kestrova.health/a\rb?c\td#e\n \x1F");
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->href(), "https://portal.kestrova.health/ab?cd#e");
}

TEST(UrlApi, RecordFieldsAndGetters) {
  const auto url = parse_url("HTTPS://Us%65r:p@ss@Portal.Kestrova.Health:8443/a/./b/../c?q=1#frag");
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "Us%65r");
  EXPECT_EQ(url->password, "p%40ss");
  EXPECT_EQ(url->host, "portal.kestrova.health");
  EXPECT_EQ(url->port, 8443);
  EXPECT_FALSE(url->has_opaque_path);
  EXPECT_EQ(url->path, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(url->query, "q=1");
  EXPECT_EQ(url->fragment, "frag");
  EXPECT_TRUE(url->is_special());
  EXPECT_TRUE(url->includes_credentials());
  EXPECT_EQ(url->href(), "https://Us%65r:p%40ss@portal.kestrova.health:8443/a/c?q=1#frag");
  EXPECT_EQ(url->href_without_fragment(),
            "https://Us%65r:p%40ss@portal.kestrova.health:8443/a/c?q=1");
  EXPECT_EQ(url->origin(), "https://portal.kestrova.health:8443");
  EXPECT_EQ(url->host_text(), "portal.kestrova.health:8443");
  EXPECT_EQ(url->port_text(), "8443");
}

TEST(UrlApi, EmptyQueryAndFragmentAreKeptButHiddenByGetters) {
  const auto url = parse_url("https://portal.kestrova.health/?#");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->query, "");
  EXPECT_EQ(url->fragment, "");
  EXPECT_EQ(url->search(), "");
  EXPECT_EQ(url->hash(), "");
  EXPECT_EQ(url->href(), "https://portal.kestrova.health/?#");
  EXPECT_EQ(url->href_without_fragment(), "https://portal.kestrova.health/?");
}

TEST(UrlApi, OpaquePath) {
  const auto url = parse_url("tel:+44 20 7946 0000");
  ASSERT_TRUE(url.has_value());
  EXPECT_TRUE(url->has_opaque_path);
  EXPECT_FALSE(url->host.has_value());
  EXPECT_EQ(url->path, (std::vector<std::string>{"+44 20 7946 0000"}));
  EXPECT_EQ(url->pathname(), "+44 20 7946 0000");
  EXPECT_EQ(url->origin(), "null");
}

TEST(UrlApi, DefaultPorts) {
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_EQ(default_port("https"), 443);
  EXPECT_EQ(default_port("ws"), 80);
  EXPECT_EQ(default_port("wss"), 443);
  EXPECT_EQ(default_port("ftp"), 21);
  EXPECT_EQ(default_port("file"), std::nullopt);
  EXPECT_EQ(default_port("gopher"), std::nullopt);
  EXPECT_EQ(default_port("HTTP"), std::nullopt);  // schemes are lower case by then
  const auto url = parse_url("https://portal.kestrova.health:443/");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->port, std::nullopt);
}

TEST(UrlApi, RelativeReferencesAgainstAPortalPage) {
  const auto base = parse_url("https://portal.kestrova.health/patients/42/notes?tab=all#top");
  ASSERT_TRUE(base.has_value());
  struct Case {
    std::string_view input;
    std::string_view href;
  };
  const Case cases[] = {
      {"", "https://portal.kestrova.health/patients/42/notes?tab=all"},
      {"#x", "https://portal.kestrova.health/patients/42/notes?tab=all#x"},
      {"?tab=new", "https://portal.kestrova.health/patients/42/notes?tab=new"},
      {"edit", "https://portal.kestrova.health/patients/42/edit"},
      {"../17", "https://portal.kestrova.health/patients/17"},
      {"../../../../x", "https://portal.kestrova.health/x"},
      {"/help", "https://portal.kestrova.health/help"},
      {"\\help", "https://portal.kestrova.health/help"},
      {"//cdn.kestrova.health/a.js", "https://cdn.kestrova.health/a.js"},
      {"https:other", "https://portal.kestrova.health/patients/42/other"},
      {"http:other", "http://other/"},
      {"mailto:care@kestrova.health", "mailto:care@kestrova.health"},
  };
  for (const Case& c : cases) {
    const auto url = parse_url(c.input, &*base);
    ASSERT_TRUE(url.has_value()) << as_json(c.input) << ": " << url.error().message;
    EXPECT_EQ(url->href(), c.href) << as_json(c.input);
  }
}

TEST(UrlHost, DomainToAsciiStrictAppliesStd3AndLengthRules) {
  EXPECT_EQ(domain_to_ascii("B\xC3\xBC" "cher.Example").value(), "xn--bcher-kva.example");
  EXPECT_EQ(domain_to_ascii("B\xC3\xBC" "cher.Example", true).value(), "xn--bcher-kva.example");
  EXPECT_EQ(domain_to_ascii("a_b.example").value(), "a_b.example");
  EXPECT_FALSE(domain_to_ascii("a_b.example", true).has_value());
  EXPECT_FALSE(domain_to_ascii("a..b", true).has_value());
  EXPECT_TRUE(domain_to_ascii("a..b").has_value());
  EXPECT_FALSE(domain_to_ascii(std::string(64, 'a'), true).has_value());
  EXPECT_FALSE(domain_to_ascii("").has_value());
}

TEST(UrlHost, AddressForms) {
  struct Case {
    std::string_view input;
    std::string_view host;
  };
  const Case cases[] = {
      {"https://0x7f.1/", "127.0.0.1"},
      {"https://0177.0.0.1/", "127.0.0.1"},
      {"https://2130706433/", "127.0.0.1"},
      {"https://127.1./", "127.0.0.1"},
      {"https://[0:0:0:0:0:ffff:7f00:1]/", "[::ffff:7f00:1]"},
      {"https://[::ffff:127.0.0.1]/", "[::ffff:7f00:1]"},
      {"https://[2001:DB8:0:0:1:0:0:1]/", "[2001:db8::1:0:0:1]"},
      {"https://[1:0:0:2:0:0:0:3]/", "[1:0:0:2::3]"},
      {"https://[1:2:3:4:5:6:7::]/", "[1:2:3:4:5:6:7:0]"},
      {"sc://Opaque.Host/", "Opaque.Host"},
      {"sc://h%C3%A9\xC3\xA9/", "h%C3%A9%C3%A9"},
      {"file://LOCALHOST/x", ""},
  };
  for (const Case& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url.has_value()) << as_json(c.input) << ": " << url.error().message;
    EXPECT_EQ(url->host, c.host) << as_json(c.input);
  }
}

TEST(UrlApi, BlobOrigin) {
  EXPECT_EQ(parse_url("blob:https://portal.kestrova.health/1234")->origin(),
            "https://portal.kestrova.health");
  EXPECT_EQ(parse_url("blob:ftp://host/1234")->origin(), "null");
  EXPECT_EQ(parse_url("blob:1234")->origin(), "null");
}

// ------------------------------------------------------------ rfc2396_href

// The oracle, from RFC 2396's grammar: unreserved and reserved characters
// and escapes, one "#" before the fragment, and brackets only around an
// IPv6 host (RFC 2732).
bool is_rfc2396_uri(std::string text) {
  static const std::regex ipv6_host(R"(^([a-z][a-z0-9+.-]*://([^/?#@]*@)?)\[[0-9a-f:.]+\])");
  text = std::regex_replace(text, ipv6_host, "$1ipv6", std::regex_constants::format_first_only);
  constexpr std::string_view Allowed = "-_.!~*'();/?:@&=+$,";
  int hashes = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alphanumeric || Allowed.find(c) != std::string_view::npos) continue;
    if (c == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 && hex_digit_value(text[i + 2]) >= 0) {
      i += 2;
      continue;
    }
    if (c == '#' && ++hashes == 1) continue;
    return false;
  }
  return true;
}

// A URL's components with their percent-encoding undone: what it names.
std::vector<std::string> named(const Url& url) {
  std::vector<std::string> parts = {url.scheme,
                                    percent_decode(url.username),
                                    percent_decode(url.password),
                                    url.host ? "host " + percent_decode(*url.host) : "no host",
                                    url.port ? std::to_string(*url.port) : "",
                                    url.has_opaque_path ? "opaque" : "segments",
                                    url.query ? "?" + percent_decode(*url.query) : "no query",
                                    url.fragment ? "#" + percent_decode(*url.fragment) : "no fragment"};
  for (const auto& segment : url.path) parts.push_back(percent_decode(segment));
  return parts;
}

// What every conversion must give: an RFC 2396 URI that the URL parser
// reads back as the same URL, its encoding aside.
void expect_same_url_in_rfc2396(const Url& url, const std::string& what) {
  const std::string converted = rfc2396_href(url);
  EXPECT_TRUE(is_rfc2396_uri(converted)) << what << " gives " << as_json(converted);
  const auto again = parse_url(converted);
  ASSERT_TRUE(again.has_value()) << what << " gives " << as_json(converted) << ": " << again.error().message;
  EXPECT_EQ(named(*again), named(url)) << what << " gives " << as_json(converted);
}

TEST(UrlRfc2396, EncodesWhatEachComponentLeavesUnencoded) {
  const struct {
    const char* what;
    const char* input;
    const char* rfc2396;
  } cases[] = {
      {"a URL that needs nothing", "https://portal.kestrova.health/login?next=/a&b=c#top",
       "https://portal.kestrova.health/login?next=/a&b=c#top"},
      {"marks and reserved characters stay", "https://h.example/!$&'()*+,;=:@~_.-?!$&()*+,;=:@/~#!$&'()*+,;=?/",
       "https://h.example/!$&'()*+,;=:@~_.-?!$&()*+,;=:@/~#!$&'()*+,;=?/"},
      {"path: | [ ] and a bare %", "https://h.example/a|b[c]d%e%41", "https://h.example/a%7Cb%5Bc%5Dd%25e%41"},
      {"path of a non-special URL: \\", "foo://h/a\\b", "foo://h/a%5Cb"},
      {"query: ` { } | ^ [ ] \\ and a bare %", "https://h.example/?q=`{}|^[]\\%",
       "https://h.example/?q=%60%7B%7D%7C%5E%5B%5D%5C%25"},
      {"query of a non-special URL: '", "foo://h/?a'b", "foo://h/?a'b"},
      {"fragment: a second # and { } | ^ [ ] \\ %", "https://h.example/#a#b{}|^[]\\%",
       "https://h.example/#a%23b%7B%7D%7C%5E%5B%5D%5C%25"},
      {"opaque host: \" { } ` and a bare %", "foo://a\"b{c}d`e%/", "foo://a%22b%7Bc%7Dd%60e%25/"},
      {"domain: { } `", "https://a{b}c`d.example/", "https://a%7Bb%7Dc%60d.example/"},
      {"IPv6 host: the brackets stay", "http://[::1]:8080/[x]", "http://[::1]:8080/%5Bx%5D"},
      {"user information: a bare %", "https://us%er:pa%7Cs@h.example/", "https://us%25er:pa%7Cs@h.example/"},
      {"opaque path: space \" < > { } | \\ ^ ` [ ]", "mailto:a b\"c<d>e{f}g|h\\i^j`k[l]m",
       "mailto:a%20b%22c%3Cd%3Ee%7Bf%7Dg%7Ch%5Ci%5Ej%60k%5Bl%5Dm"},
      {"a path that begins with //, without a host", "sc:/.//x", "sc:/.//x"},
  };
  for (const auto& c : cases) {
    const auto url = parse_url(c.input);
    ASSERT_TRUE(url.has_value()) << c.what << ": " << url.error().message;
    EXPECT_EQ(rfc2396_href(*url), c.rfc2396) << c.what;
    expect_same_url_in_rfc2396(*url, c.what);
  }
}

TEST(UrlRfc2396, EveryPrintableCharacterInEveryComponent) {
  constexpr const char* Templates[] = {
      "https://uX:pX@h.example/X?X#X", "foo://uX:pX@oXh/X?X#X", "https://dXd.example/",
      "foo:/X?X#X", "mailto:aXb", "file:///X",
  };
  int converted = 0;
  for (const std::string_view pattern : Templates) {
    for (char c = 0x20; c < 0x7F; ++c) {
      std::string input(pattern);
      for (auto at = input.find('X'); at != std::string::npos; at = input.find('X', at + 1)) input[at] = c;
      const auto url = parse_url(input);
      if (!url) continue;
      expect_same_url_in_rfc2396(*url, as_json(input));
      ++converted;
    }
  }
  EXPECT_GT(converted, 450);
}

TEST(UrlRfc2396, EveryUrlOfTheConformanceData) {
  int converted = 0;
  for (const UrlCase& c : url_cases()) {
    if (c.expected.value("failure", false)) continue;
    Url base;
    if (c.base) {
      auto parsed_base = parse_url(*c.base);
      if (!parsed_base) continue;
      base = std::move(*parsed_base);
    }
    const auto url = parse_url(c.input, c.base ? &base : nullptr);
    if (!url) continue;
    expect_same_url_in_rfc2396(*url, "input " + as_json(c.input));
    ++converted;
  }
  EXPECT_GT(converted, 500);
}

}  // namespace
}  // namespace kestrova::core
