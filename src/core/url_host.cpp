// The URL Standard's host parser: domains (through UTS #46 in ICU), IPv4 and
// IPv6 addresses, and opaque hosts.
#include <unicode/uidna.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/percent.h"
#include "core/url.h"
#include "core/url_internal.h"

namespace kestrova::core {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii(std::string_view s) {
  for (char c : s) {
    // The cast matters because plain char may be signed; without it, bytes from 0x80 up would be
    // negative and pass as ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Applied directly to opaque hosts and, through the stricter domain check below, to domains. '%'
// is left out here, so an opaque host may carry percent escapes.
bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char c) {
  const auto b = static_cast<unsigned char>(c);
  // '%' is refused because parse_domain has already decoded the host once: "%2541" becomes "%41",
  // and the leftover sign fails here.
  return is_forbidden_host_code_point(c) || b <= 0x1F || c == '%' || b == 0x7F;
}

// ---------------------------------------------------------------- IPv4

// Any value above this fails every later range check, so parsing stops
// growing numbers here instead of overflowing.
constexpr std::uint64_t kIpv4Saturated = std::uint64_t{1} << 33;

// The IPv4 number parser: "0x" prefix for hex, a leading "0" for octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view s) {
  // An empty part is no number, so "1..2" fails in parse_ipv4.
  if (s.empty()) return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // Nothing may be left after the prefix; the loop then does not run and "0x" yields 0.
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    // A lone "0" is too short for this branch and stays decimal. "010" gives 8, while "08" fails
    // because the digit 8 is outside the radix.
    s.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : s) {
    const int digit = hex_digit_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
    // The clamp stays above 2^32, the largest limit parse_ipv4 tests against, and 2^33 * 16 + 15
    // still fits in 64 bits, so input of any length cannot wrap round to a small value.
    if (value > kIpv4Saturated) value = kIpv4Saturated;
  }
  return value;
}

// "If the last part is all digits or parses as an IPv4 number", after
// dropping one trailing dot; such hosts must be IPv4 addresses.
bool ends_in_a_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  // Without a dot, rfind gives npos and adding 1 wraps to 0, so the whole domain is the last part.
  const std::string_view last = domain.substr(domain.rfind('.') + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  return all_digits || parse_ipv4_number(last).has_value();
}

std::optional<std::uint32_t> parse_ipv4(std::string_view input) {
  // A single trailing dot is allowed ("1.2.3.4.").
  if (!input.empty() && input.back() == '.') input.remove_suffix(1);
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  for (;;) {
    const std::size_t dot = input.find('.');
    // Tested before the store, so a fifth part cannot write past the array.
    if (count == numbers.size()) return std::nullopt;  // more than four parts
    const auto number = parse_ipv4_number(input.substr(0, dot));
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    input.remove_prefix(dot + 1);
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last number fills all the bytes the earlier parts did not give.
  const std::uint64_t last_limit = std::uint64_t{1} << (8 * (5 - count));
  // The limit is 2^32 for one part, 2^24 for two, 2^16 for three and 2^8 for four.
  if (numbers[count - 1] >= last_limit) return std::nullopt;
  std::uint64_t ipv4 = numbers[count - 1];
  // Earlier parts fill bytes from the top. "1.2.3" gives 3 + (1 << 24) + (2 << 16), which is
  // 1.2.0.3. The range checks above keep the parts from overlapping and the sum within 32 bits.
  for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

// ---------------------------------------------------------------- IPv6

using Ipv6Address = std::array<std::uint16_t, 8>;

// Fills pieces from the left and notes in `compress` the index just after the "::" slot; the
// pieces behind it are moved to the end once their number is known. Takes the text without
// brackets.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const auto c = [&]() -> int {
    // The unsigned cast keeps a 0xFF byte from being mistaken for the -1 that marks the end.
    return p < input.size() ? static_cast<unsigned char>(input[p]) : -1;
  };

  if (c() == ':') {
    if (p + 1 >= input.size() || input[p + 1] != ':') return std::nullopt;
    p += 2;
    // The "::" uses up one piece, which stays zero, so it stands for at least one zero piece.
    compress = ++piece_index;
  }
  while (c() != -1) {
    if (piece_index == 8) return std::nullopt;
    if (c() == ':') {
      // A colon at the start of a round is the second of a pair, since the first was consumed
      // after the previous piece. Only one "::" is allowed, as two would make the gap lengths
      // ambiguous.
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four digits are taken; a fifth is neither '.' nor ':' and fails further down.
    while (length < 4 && c() != -1 && hex_digit_value(static_cast<char>(c())) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit_value(static_cast<char>(c())));
      ++p;
      ++length;
    }
    if (c() == '.') {
      // An IPv4 address in the last two pieces ("::ffff:1.2.3.4").
      if (length == 0) return std::nullopt;
      // The digits just read as hex belong to a decimal number, so step back and read them again.
      p -= length;
      // The embedded address needs two free pieces, so it can start at index 6 at the latest.
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (c() != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (c() == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (c() == -1 || !is_ascii_digit(static_cast<char>(c()))) return std::nullopt;
        while (c() != -1 && is_ascii_digit(static_cast<char>(c()))) {
          const int number = c() - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return std::nullopt;  // no leading zeros
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        // Two decimal numbers share a piece: "1.2" gives 1, then 1 * 0x100 + 2 = 0x0102. The index
        // moves on after the second and fourth number.
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      // Leaves the outer loop before `value` is stored, as the pieces are already written.
      break;
    }
    if (c() == ':') {
      ++p;
      // A single colon at the end is an error; "1::" gets past because another colon follows.
      if (c() == -1) return std::nullopt;
    } else if (c() != -1) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Move the pieces after "::" to the end.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      // For "1::2" the pieces are 1, 0, 2 with compress 2 and one swap: address[2] trades with
      // address[7], leaving zeros between. Working from the back keeps pieces from being
      // overwritten when the ranges overlap.
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

// The first longest run of two or more zero pieces, which is written "::".
std::optional<std::size_t> ipv6_compressed_piece(const Ipv6Address& address) {
  std::optional<std::size_t> longest_index;
  // Starting at 1 leaves a lone zero piece uncompressed, and the strict comparisons keep the first
  // of equally long runs.
  std::size_t longest_size = 1;
  std::optional<std::size_t> found_index;
  std::size_t found_size = 0;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (address[i] != 0) {
      if (found_size > longest_size) {
        longest_index = found_index;
        longest_size = found_size;
      }
      found_index.reset();
      found_size = 0;
    } else {
      if (!found_index) found_index = i;
      ++found_size;
    }
  }
  // A run that reaches the last piece is never closed inside the loop, so it is compared here.
  if (found_size > longest_size) return found_index;
  return longest_index;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  const auto compress = ipv6_compressed_piece(address);
  bool ignore0 = false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // Past index 0 the previous piece has already written one colon, so one more completes "::".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 0xF;
      // Leading zeros are dropped, but the last digit is always written, so a zero piece prints as
      // "0".
      if (leading && digit == 0 && shift != 0) continue;
      leading = false;
      out += kHex[digit];
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// ---------------------------------------------------------------- Domains

struct UidnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using UidnaPtr = std::unique_ptr<UIDNA, UidnaCloser>;

UidnaPtr open_uts46(bool be_strict) {
  // CheckBidi, CheckJoiners and nontransitional processing always;
  // UseSTD3ASCIIRules only when strict. ICU has no switch for CheckHyphens
  // or VerifyDnsLength: their errors are masked out after the call instead.
  std::uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                          UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
  if (be_strict) options |= UIDNA_USE_STD3_RULES;
  UErrorCode status = U_ZERO_ERROR;
  UidnaPtr idna(uidna_openUTS46(options, &status));
  if (U_FAILURE(status)) return nullptr;
  return idna;
}

// Unicode ToASCII with the URL Standard's options. The UIDNA objects are
// immutable once opened, so one of each serves all threads.
Result<std::string> uts46_to_ascii(std::string_view domain, bool be_strict) {
  // Both objects are opened on the first call, whichever is wanted. A failed open is kept as null
  // and not retried, so later calls for that mode report the error below.
  static const UidnaPtr lenient = open_uts46(false);
  static const UidnaPtr strict = open_uts46(true);
  const UIDNA* idna = be_strict ? strict.get() : lenient.get();
  if (idna == nullptr) return Error{"IDNA processing is unavailable"};
  if (domain.size() > static_cast<std::size_t>(INT32_MAX)) return Error{"host too long"};

  constexpr std::uint32_t kHyphenErrors =
      UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  constexpr std::uint32_t kDnsLengthErrors =
      UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
  // Strict mode still reports empty or overlong labels and names; lenient mode lets them through.
  const std::uint32_t ignored = kHyphenErrors | (be_strict ? 0 : kDnsLengthErrors);

  const auto length = static_cast<std::int32_t>(domain.size());
  std::string out(domain.size() + 16, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t written = uidna_nameToASCII_UTF8(idna, domain.data(), length, out.data(),
                                                static_cast<std::int32_t>(out.size()), &info,
                                                &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // On overflow ICU returns the full length needed, so one retry with exactly that size is
    // enough. The missing room for a terminator is only a warning to ICU, not a failure.
    out.resize(static_cast<std::size_t>(written));
    UIDNAInfo retry_info = UIDNA_INFO_INITIALIZER;
    // ICU functions do nothing when handed a failing status, so it must be cleared before the
    // retry.
    status = U_ZERO_ERROR;
    written = uidna_nameToASCII_UTF8(idna, domain.data(), length, out.data(), written,
                                     &retry_info, &status);
    info = retry_info;
  }
  // ICU reports faults in the name itself through info.errors, with a successful status, so both
  // must be checked.
  if (U_FAILURE(status) || (info.errors & ~ignored) != 0) {
    return Error{"invalid internationalized domain name"};
  }
  out.resize(static_cast<std::size_t>(written));
  return out;
}

Result<std::string> parse_domain(std::string_view input) {
  // Most hosts hold no percent sign: skip the decoding copy for them.
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    // `domain` will view this string, which is why it is declared outside the branch.
    decoded = percent_decode_lossy(input);
    domain = decoded;
  }
  auto ascii = domain_to_ascii(domain, false);
  if (!ascii) return ascii;
  if (ends_in_a_number(*ascii)) {
    const auto ipv4 = parse_ipv4(*ascii);
    if (!ipv4) return Error{"invalid IPv4 address"};
    return serialize_ipv4(*ipv4);
  }
  return ascii;
}

// Opaque hosts get no lower-casing, decoding or IPv4 reading, so "1.2" stays as written.
Result<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_code_point(c)) return Error{"invalid host character"};
  }
  std::string out;
  url_internal::percent_encode(input, url_internal::EncodeSet::kC0Control, out);
  return out;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  // Strict callers get ICU's verdict directly, without the ASCII shortcut or the checks below.
  if (be_strict) return uts46_to_ascii(domain, true);
  std::string result;
  if (is_ascii(domain)) {
    // ASCII input is only lower-cased, whatever ToASCII would say about it
    // (e.g. "xn--a" stays), as browsers do.
    result.assign(domain);
    for (char& c : result) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    auto converted = uts46_to_ascii(domain, false);
    if (!converted) return converted;
    result = std::move(*converted);
  }
  // Non-empty input can still end up empty, for example a lone soft hyphen, which the mapping
  // removes while lenient mode ignores the empty-label error.
  if (result.empty()) return Error{"empty host"};
  for (char c : result) {
    // ASCII input has skipped ICU, so this loop is what rejects a host such as "a b".
    if (is_forbidden_domain_code_point(c)) return Error{"invalid domain character"};
  }
  return result;
}

namespace url_internal {

// Brackets are tested before `is_opaque`, so IPv6 addresses are accepted for either kind of URL.
Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // This also catches a lone "[", so the input has at least two characters when the brackets are
    // cut off below.
    if (input.back() != ']') return Error{"unclosed IPv6 address"};
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return Error{"invalid IPv6 address"};
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);
  return parse_domain(input);
}

}  // namespace url_internal
}  // namespace kestrova::core
