// The URL Standard's basic URL parser (without state override), the URL
// serialiser and the URL API getters.
#include "core/url.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "core/percent.h"
#include "core/url_internal.h"

namespace kestrova::core {

using url_internal::EncodeSet;

namespace url_internal {
namespace {

using ByteSet = std::array<bool, 256>;

// A true entry means the byte gets escaped. Bytes above 0x7E are all in the set, so a multi-byte
// UTF-8 character is escaped byte by byte: U+00E9 becomes "%C3%A9".
constexpr ByteSet c0_control_set() {
  ByteSet set{};
  for (std::size_t b = 0; b < set.size(); ++b) set[b] = b < 0x20 || b > 0x7E;
  return set;
}

constexpr ByteSet extend(ByteSet set, std::string_view extra) {
  for (char c : extra) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// The sets build on one another, so a character added to kQuerySet also reaches the special-query,
// path and userinfo sets. None of them holds "%", which keeps escapes already in the input from
// being encoded twice.
constexpr ByteSet kC0ControlSet = c0_control_set();
constexpr ByteSet kFragmentSet = extend(kC0ControlSet, " \"<>`");
constexpr ByteSet kQuerySet = extend(kC0ControlSet, " \"#<>");
constexpr ByteSet kSpecialQuerySet = extend(kQuerySet, "'");
constexpr ByteSet kPathSet = extend(kQuerySet, "?^`{}");
constexpr ByteSet kUserinfoSet = extend(kPathSet, "/:;=@[\\]|");

constexpr const ByteSet& byte_set(EncodeSet set) {
  switch (set) {
    case EncodeSet::kC0Control: return kC0ControlSet;
    case EncodeSet::kFragment: return kFragmentSet;
    case EncodeSet::kQuery: return kQuerySet;
    case EncodeSet::kSpecialQuery: return kSpecialQuerySet;
    case EncodeSet::kPath: return kPathSet;
    case EncodeSet::kUserinfo: return kUserinfoSet;
  }
  return kC0ControlSet;  // not reached: the switch covers every set
}

void append_escape(unsigned char c, std::string& out) {
  static constexpr char kUpperHex[] = "0123456789ABCDEF";
  const char escape[3] = {'%', kUpperHex[c >> 4], kUpperHex[c & 0xF]};
  out.append(escape, 3);
}

void append_encoded(unsigned char c, const ByteSet& set, std::string& out) {
  if (set[c]) {
    append_escape(c, out);
  } else {
    out += static_cast<char>(c);
  }
}

}  // namespace

// Appends to `out` without clearing it, so callers can build a field piece by piece. For "a b"
// with the path set, the run "a" is copied, "%20" is added, `run` moves to 2 and the final append
// copies "b".
void percent_encode(std::string_view input, EncodeSet set, std::string& out) {
  const ByteSet& bytes = byte_set(set);
  // Copy runs that need no encoding in one go.
  std::size_t run = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    if (bytes[c]) {
      out.append(input.data() + run, i - run);
      append_escape(c, out);
      run = i + 1;
    }
  }
  out.append(input.data() + run, input.size() - run);
}

}  // namespace url_internal

namespace {

using url_internal::parse_host;
using url_internal::percent_encode;

// Negative, so it cannot equal an input byte, which UrlParser::at returns as 0 to 255.
constexpr int kEof = -1;

bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
bool is_ascii_alphanumeric(int c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
char ascii_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

bool is_scheme_code_point(int c) {
  return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.';
}

// "file" is tested apart because it is special but has no default port.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "file" || default_port(scheme).has_value();
}

// Only `a` is folded, so the second argument must already be in lower case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

// Segments are compared in their encoded form. The path set leaves "%" alone, so an input "%2E"
// arrives here unchanged and still counts as a dot.
bool is_single_dot_segment(std::string_view s) {
  return s == "." || equals_ignoring_ascii_case(s, "%2e");
}

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") ||
         equals_ignoring_ascii_case(s, "%2e.") || equals_ignoring_ascii_case(s, "%2e%2e");
}

// "C:" or "C|".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// path() rewrites "C|" to "C:" before storing it as the first segment of a file URL, so stored
// paths can be tested for the colon alone.
bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// A drive letter followed by the end or by "/", "\", "?" or "#".
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool is_valid_utf8(std::string_view s) {
  // U8_NEXT works with 32-bit indexes, which cannot cover a longer input. Calling it invalid costs
  // only a copy, since utf8_lossy leaves well-formed text as it is.
  if (s.size() > static_cast<std::size_t>(INT32_MAX)) return false;  // let utf8_lossy check
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto length = static_cast<std::int32_t>(s.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    // Advances `i` itself, which is why the loop header has no increment, and sets `c` negative
    // for an ill-formed sequence.
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// Prepares the input as the parser expects it: without leading and trailing
// C0 controls and spaces, with ill-formed UTF-8 replaced by U+FFFD (the
// standard parses scalar values) and without tabs and newlines. Copies into
// `storage` only when something changes.
std::string_view clean_input(std::string_view input, std::string& storage) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
  // trimmed as if they were controls.
  const auto is_c0_control_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_control_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_control_or_space(input.back())) input.remove_suffix(1);

  // This runs on every input: look at eight bytes at a time.
  std::uint64_t all_bytes = 0;
  std::size_t i = 0;
  // Or-ing the words together keeps a high bit that was set in any byte, and the mask below tests
  // all eight positions at once, whatever the byte order. The memcpy avoids an unaligned read.
  for (; i + 8 <= input.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, input.data() + i, sizeof word);
    all_bytes |= word;
  }
  for (; i < input.size(); ++i) all_bytes |= static_cast<unsigned char>(input[i]);
  const bool has_non_ascii = (all_bytes & 0x8080808080808080) != 0;
  const bool has_tab_or_newline = input.find('\t') != std::string_view::npos ||
                                  input.find('\n') != std::string_view::npos ||
                                  input.find('\r') != std::string_view::npos;
  // Decoding comes first: a tab inside a broken sequence must not join its
  // bytes into a valid one.
  if (has_non_ascii && !is_valid_utf8(input)) {
    storage = utf8_lossy(input);
    input = storage;
  }
  if (has_tab_or_newline) {
    // Built in a separate string because `input` may already be a view of `storage`.
    std::string without;
    without.reserve(input.size());
    for (char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') without += c;
    }
    storage = std::move(without);
    input = storage;
  }
  return input;
}

// A state that does --p_ on its way out cancels the increment in run(), so the following state
// sees the same byte again. Without the step back, the byte counts as consumed.
enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// One run of the basic URL parser over a cleaned input. The states follow
// the URL Standard; `p_` is its pointer (a byte index, -1 to restart) and
// c is the byte at it or kEof.
class UrlParser {
 public:
  // Neither the input nor the base is copied, so both must outlive run(). `base` may be null.
  UrlParser(std::string_view input, const Url* base) : input_(input), base_(base) {}

  // Good for one call, since the result and the error are moved out. The end of the input is also
  // handed to a state, as kEof, so that it can close what it has collected; if that state steps
  // back, the next one gets kEof as well.
  Result<Url> run() {
    const auto end = static_cast<std::ptrdiff_t>(input_.size());
    for (;;) {
      if (!step(at(p_))) return Error{std::move(error_)};
      if (p_ >= end) break;
      ++p_;
    }
    return std::move(url_);
  }

 private:
  // An index outside the input, -1 included, gives kEof, so next() may look past the end without a
  // check.
  int at(std::ptrdiff_t i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= input_.size()) return kEof;
    return static_cast<unsigned char>(input_[static_cast<std::size_t>(i)]);
  }
  int next() const { return at(p_ + 1); }
  std::size_t pos() const { return static_cast<std::size_t>(p_); }
  // The input from the pointer on (empty at the end).
  std::string_view rest() const { return input_.substr(std::min(pos(), input_.size())); }

  bool fail(std::string description) {
    error_ = std::move(description);
    return false;
  }

  // Authority, host and file host collect a slice of the input; `mark_` is
  // where it starts (the code point after the pointer).
  void begin_slice(State state) {
    state_ = state;
    mark_ = pos() + 1;
  }
  // Stops before the byte at the pointer, so the delimiter that ends a slice is not part of it.
  std::string_view slice() const { return input_.substr(mark_, pos() - mark_); }

  // The scheme must be set through here: special_ is derived from it and decides, among other
  // things, whether a backslash counts as a slash.
  void set_scheme(std::string_view scheme) {
    url_.scheme = scheme;
    special_ = is_special_scheme(url_.scheme);
  }

  // Needs a base. The relative states that call this are entered only after base_ was found not to
  // be null.
  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // "Shorten a URL's path": drop the last segment, but keep a lone
  // Windows drive letter of a file URL.
  void shorten_path() {
    auto& path = url_.path;
    if (url_.scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) {
      return;
    }
    if (!path.empty()) path.pop_back();
  }

  bool is_delimiter(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }

  // Moves the pointer over the following code points for which `plain`
  // holds: a state that only collects such code points handles the whole run
  // in one step.
  template <class Plain>
  void skip_plain(Plain plain) {
    while (next() != kEof && plain(next())) ++p_;
  }

  // Handles the byte at the pointer in the current state, and may move the pointer over more. It
  // returns false only through fail(), which has then stored the reason.
  bool step(int c) {
    switch (state_) {
      case State::kSchemeStart:
        if (is_ascii_alpha(c)) {
          buffer_ += ascii_lower(c);
          state_ = State::kScheme;
        } else {
          state_ = State::kNoScheme;
          --p_;
        }
        return true;

      case State::kScheme:
        if (is_scheme_code_point(c)) {
          buffer_ += ascii_lower(c);
          while (is_scheme_code_point(next())) buffer_ += ascii_lower(at(++p_));
        } else if (c == ':') {
          set_scheme(buffer_);
          buffer_.clear();
          // "file" has to be tested first, because it is special too and would otherwise be caught
          // by the branches below.
          if (url_.scheme == "file") {
            state_ = State::kFile;
          } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
            state_ = State::kSpecialRelativeOrAuthority;
          } else if (special_) {
            state_ = State::kSpecialAuthoritySlashes;
          } else if (next() == '/') {
            state_ = State::kPathOrAuthority;
            ++p_;
          } else {
            url_.has_opaque_path = true;
            // kOpaquePath appends to path[0], so that element must exist even when nothing follows
            // the colon.
            url_.path.emplace_back();
            state_ = State::kOpaquePath;
          }
        } else {
          // Not a scheme after all: start over as a relative reference.
          buffer_.clear();
          state_ = State::kNoScheme;
          // The increment in run() turns this into 0, the first byte.
          p_ = -1;
        }
        return true;

      case State::kNoScheme:
        if (base_ == nullptr) return fail("relative URL without a base");
        if (base_->has_opaque_path) {
          // A base such as "mailto:a" has no segments to resolve against, so only a fragment can
          // be added: "#x" gives "mailto:a#x".
          if (c != '#') return fail("missing scheme");
          set_scheme(base_->scheme);
          url_.has_opaque_path = true;
          url_.path = base_->path;
          url_.query = base_->query;
          url_.fragment.emplace();
          state_ = State::kFragment;
        } else {
          state_ = base_->scheme == "file" ? State::kFile : State::kRelative;
          --p_;
        }
        return true;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && next() == '/') {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = State::kRelative;
          --p_;
        }
        return true;

      case State::kPathOrAuthority:
        if (c == '/') {
          begin_slice(State::kAuthority);
        } else {
          state_ = State::kPath;
          --p_;
        }
        return true;

      case State::kRelative:
        set_scheme(base_->scheme);
        if (c == '/' || (special_ && c == '\\')) {
          state_ = State::kRelativeSlash;
        } else {
          copy_base_authority();
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query.emplace();
            state_ = State::kQuery;
          } else if (c == '#') {
            url_.fragment.emplace();
            state_ = State::kFragment;
          } else if (c != kEof) {
            url_.query.reset();
            shorten_path();
            state_ = State::kPath;
            --p_;
          }
        }
        return true;

      case State::kRelativeSlash:
        if (special_ && (c == '/' || c == '\\')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          begin_slice(State::kAuthority);
        } else {
          // A reference such as "/x" keeps the base's authority but none of its path.
          copy_base_authority();
          state_ = State::kPath;
          --p_;
        }
        return true;

      case State::kSpecialAuthoritySlashes:
        if (c == '/' && next() == '/') {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++p_;
        } else {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          --p_;
        }
        return true;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          // Has to come before begin_slice, which starts the slice one past the pointer: the slice
          // then begins with this very byte.
          --p_;
          begin_slice(State::kAuthority);
        }
        return true;

      case State::kAuthority:
        return authority(c);

      case State::kHost:
        return host(c);

      case State::kPort:
        return port(c);

      case State::kFile:
        set_scheme("file");
        url_.host.emplace();
        if (c == '/' || c == '\\') {
          state_ = State::kFileSlash;
        } else if (base_ != nullptr && base_->scheme == "file") {
          url_.host = base_->host;
          url_.path = base_->path;
          url_.query = base_->query;
          if (c == '?') {
            url_.query.emplace();
            state_ = State::kQuery;
          } else if (c == '#') {
            url_.fragment.emplace();
            state_ = State::kFragment;
          } else if (c != kEof) {
            url_.query.reset();
            if (starts_with_windows_drive_letter(rest())) {
              url_.path.clear();  // a drive letter replaces the base's path
            } else {
              shorten_path();
            }
            state_ = State::kPath;
            --p_;
          }
        } else {
          state_ = State::kPath;
          --p_;
        }
        return true;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          begin_slice(State::kFileHost);
        } else {
          if (base_ != nullptr && base_->scheme == "file") {
            url_.host = base_->host;
            // "/x" against "file:///C:/a" stays on drive C:.
            if (!starts_with_windows_drive_letter(rest()) && !base_->path.empty() &&
                is_normalized_windows_drive_letter(base_->path[0])) {
              url_.path.push_back(base_->path[0]);
            }
          }
          state_ = State::kPath;
          --p_;
        }
        return true;

      case State::kFileHost:
        return file_host(c);

      case State::kPathStart:
        if (special_) {
          state_ = State::kPath;
          if (c != '/' && c != '\\') --p_;
        } else if (c == '?') {
          url_.query.emplace();
          state_ = State::kQuery;
        } else if (c == '#') {
          url_.fragment.emplace();
          state_ = State::kFragment;
        } else if (c != kEof) {
          state_ = State::kPath;
          if (c != '/') --p_;
        }
        return true;

      case State::kPath:
        path(c);
        return true;

      case State::kOpaquePath:
        if (c == '?') {
          url_.query.emplace();
          state_ = State::kQuery;
        } else if (c == '#') {
          url_.fragment.emplace();
          state_ = State::kFragment;
        } else if (c == ' ') {
          // A space right before the query or fragment is encoded so that
          // it survives a round trip.
          const int after = next();
          url_.path[0] += (after == '?' || after == '#') ? "%20" : " ";
        } else if (c != kEof) {
          url_internal::append_encoded(static_cast<unsigned char>(c), url_internal::kC0ControlSet,
                                       url_.path[0]);
        }
        return true;

      case State::kQuery: {
        // The query runs to the next "#"; encode it in one go.
        const std::string_view rest_of_input = rest();
        const std::size_t hash = rest_of_input.find('#');
        percent_encode(rest_of_input.substr(0, hash),
                       special_ ? EncodeSet::kSpecialQuery : EncodeSet::kQuery, *url_.query);
        if (hash == std::string_view::npos) {
          // At or past the end, run() stops after this step.
          p_ = static_cast<std::ptrdiff_t>(input_.size());
        } else {
          // Leaves the pointer on the "#", and run() then steps past it.
          p_ += static_cast<std::ptrdiff_t>(hash);
          url_.fragment.emplace();
          state_ = State::kFragment;
        }
        return true;
      }

      case State::kFragment:
        percent_encode(rest(), EncodeSet::kFragment, *url_.fragment);
        p_ = static_cast<std::ptrdiff_t>(input_.size());
        return true;
    }
    return true;
  }

  // Reads the authority up to its end to find the last "@", then goes back so that host() parses
  // what follows it. For "u:p@h" the slice at the "@" is "u:p", which fills user name and
  // password, and the next slice begins at "h".
  bool authority(int c) {
    if (c == '@') {
      // Everything before the last "@" is user information; an earlier "@"
      // belongs to it, encoded.
      std::string_view userinfo = slice();
      std::string& target = password_token_seen_ ? url_.password : url_.username;
      // The previous "@" turned out not to be the last one, so it is added now: "a@b@h" gives the
      // user name "a%40b".
      if (at_sign_seen_) target += "%40";
      at_sign_seen_ = true;
      if (!password_token_seen_) {
        const std::size_t colon = userinfo.find(':');
        percent_encode(userinfo.substr(0, colon), EncodeSet::kUserinfo, url_.username);
        if (colon == std::string_view::npos) {
          userinfo = {};
        } else {
          // Only the first colon separates. Later ones belong to the password and are encoded, so
          // "u:p:q@h" has the password "p%3Aq".
          password_token_seen_ = true;
          userinfo.remove_prefix(colon + 1);
        }
      }
      percent_encode(userinfo, EncodeSet::kUserinfo, url_.password);
      begin_slice(State::kAuthority);
    } else if (is_delimiter(c)) {
      if (at_sign_seen_ && slice().empty()) return fail("empty host");
      // Go back to the start of the host and parse it.
      p_ = static_cast<std::ptrdiff_t>(mark_) - 1;
      // The pointer is now one before the mark, so the new slice starts where the old one did.
      begin_slice(State::kHost);
    } else {
      skip_plain([this](int n) { return n != '@' && !is_delimiter(n); });
    }
    return true;
  }

  bool host(int c) {
    // Colons inside brackets belong to the address: in "[::1]:8080" only the one after "]" starts
    // the port.
    if (c == ':' && !inside_brackets_) {
      if (slice().empty()) return fail("empty host");
      auto host = parse_host(slice(), !special_);
      if (!host) return fail(std::move(host.error().message));
      url_.host = std::move(*host);
      state_ = State::kPort;
    } else if (is_delimiter(c)) {
      // Only special schemes are refused an empty host at this point; for the others the empty
      // slice goes on to parse_host. Before a port, an empty host fails for both.
      if (special_ && slice().empty()) return fail("empty host");
      auto host = parse_host(slice(), !special_);
      if (!host) return fail(std::move(host.error().message));
      url_.host = std::move(*host);
      state_ = State::kPathStart;
      // The delimiter is handed on to kPathStart, which needs it to tell a path from a query or
      // fragment.
      --p_;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      skip_plain([this](int n) { return n != ':' && n != '[' && n != ']' && !is_delimiter(n); });
    }
    return true;
  }

  bool port(int c) {
    if (is_ascii_digit(c)) {
      // The limit is checked after each digit, so port_ is at most 65535 before the next one and
      // cannot go beyond 655359 here. Leading zeros do no harm: "0080" is 80.
      port_ = port_ * 10 + static_cast<unsigned>(c - '0');
      // Larger values fail below or on the next code point anyway.
      if (port_ > 0xFFFF) return fail("invalid port number");
      port_digits_ = true;
    } else if (is_delimiter(c)) {
      if (port_digits_) {
        const auto value = static_cast<std::uint16_t>(port_);
        if (default_port(url_.scheme) == value) {
          url_.port.reset();
        } else {
          url_.port = value;
        }
      }
      state_ = State::kPathStart;
      --p_;
    } else {
      return fail("invalid port number");
    }
    return true;
  }

  bool file_host(int c) {
    const auto plain = [](int n) { return n != kEof && n != '/' && n != '\\' && n != '?' && n != '#'; };
    if (plain(c)) {
      skip_plain(plain);
      return true;
    }
    const std::string_view buffer = slice();
    // Must come after the slice is taken, which ends at the pointer and would otherwise lose its
    // last byte.
    --p_;
    if (is_windows_drive_letter(buffer)) {
      // "file://C:/x": the drive letter starts the path, not the host.
      buffer_.assign(buffer);
      // buffer_ already holds the drive letter, so path() meets the delimiter next and stores the
      // letter as the first segment.
      state_ = State::kPath;
    } else if (buffer.empty()) {
      url_.host.emplace();
      state_ = State::kPathStart;
    } else {
      auto host = parse_host(buffer, !special_);
      if (!host) return fail(std::move(host.error().message));
      if (*host == "localhost") host->clear();
      url_.host = std::move(*host);
      state_ = State::kPathStart;
    }
    return true;
  }

  // Collects a segment in buffer_, already encoded, and files it into the path when a delimiter or
  // the end arrives.
  void path(int c) {
    if (!is_delimiter(c)) {
      // Encode the rest of the segment at once.
      const std::size_t start = pos();
      skip_plain([this](int n) { return !is_delimiter(n); });
      // skip_plain leaves the pointer on the last plain byte, so the + 1 takes that byte in.
      percent_encode(input_.substr(start, pos() + 1 - start), EncodeSet::kPath, buffer_);
      return;
    }
    const bool slash = c == '/' || (special_ && c == '\\');
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      // A final ".." or "." leaves an empty segment to keep the trailing slash: "/a/b/.." becomes
      // "/a/", stored as "a" and "". When a slash follows, the next segment fills that place.
      if (!slash) url_.path.emplace_back();
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) url_.path.emplace_back();
    } else {
      if (url_.path.empty() && is_windows_drive_letter(buffer_) && url_.scheme == "file") {
        buffer_[1] = ':';
      }
      // One allocation for the usual few segments instead of regrowing.
      if (url_.path.capacity() == 0) url_.path.reserve(4);
      url_.path.emplace_back(buffer_);
    }
    buffer_.clear();
    if (c == '?') {
      url_.query.emplace();
      state_ = State::kQuery;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::kFragment;
    }
  }

  std::string_view input_;
  // Not owned; null when there is no base.
  const Url* base_;
  Url url_;
  State state_ = State::kSchemeStart;
  std::ptrdiff_t p_ = 0;
  std::string buffer_;  // scheme, then path segments
  std::size_t mark_ = 0;
  unsigned port_ = 0;
  // Tells "h:", which sets no port, from "h:0", which sets port 0.
  bool port_digits_ = false;
  bool special_ = false;
  // This flag and password_token_seen_ carry over from one "@" to the next within the same
  // authority.
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  std::string error_;
};

void append_port(std::string& out, std::uint16_t port) { out += std::to_string(port); }

// An opaque path is a single string written as it stands. Otherwise a slash precedes each segment,
// so "a" and "" give "/a/", and an empty list gives nothing.
void append_path(const Url& url, std::string& out) {
  if (url.has_opaque_path) {
    if (!url.path.empty()) out += url.path[0];
    return;
  }
  for (const auto& segment : url.path) {
    out += '/';
    out += segment;
  }
}

void serialize(const Url& url, bool exclude_fragment, std::string& out) {
  out += url.scheme;
  out += ':';
  if (url.host) {
    out += "//";
    if (url.includes_credentials()) {
      out += url.username;
      // The user name may be empty while the password is not, which gives ":p@".
      if (!url.password.empty()) {
        out += ':';
        out += url.password;
      }
      out += '@';
    }
    out += *url.host;
    if (url.port) {
      out += ':';
      append_port(out, *url.port);
    }
  } else if (!url.has_opaque_path && url.path.size() > 1 && url.path[0].empty()) {
    // Without this, "web+demo:/.//not-a-host/" would serialise as
    // "web+demo://not-a-host/" and reparse with a host.
    out += "/.";
  }
  append_path(url, out);
  if (url.query) {
    out += '?';
    out += *url.query;
  }
  if (!exclude_fragment && url.fragment) {
    out += '#';
    out += *url.fragment;
  }
}

}  // namespace

// is_special_scheme also relies on this list, so a scheme added here becomes special and gets the
// slash, host and path rules that go with it.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

Result<Url> parse_url(std::string_view input, const Url* base) {
  // Backs `cleaned` whenever cleaning changed something, so it has to outlive the parser's run.
  std::string storage;
  const std::string_view cleaned = clean_input(input, storage);
  return UrlParser(cleaned, base).run();
}

bool Url::is_special() const { return is_special_scheme(scheme); }

bool Url::includes_credentials() const { return !username.empty() || !password.empty(); }

std::string Url::href() const {
  std::string out;
  serialize(*this, false, out);
  return out;
}

std::string Url::href_without_fragment() const {
  std::string out;
  serialize(*this, true, out);
  return out;
}

std::string Url::origin() const {
  if (scheme == "blob") {
    // A blob URL's origin is that of the URL in its path, for http(s).
    const auto inner = parse_url(pathname());
    if (inner && (inner->scheme == "http" || inner->scheme == "https")) return inner->origin();
    return "null";
  }
  // A file URL is special and has a host, yet its origin is "null", hence the separate test.
  if (scheme == "file" || !is_special() || !host) return "null";
  std::string out = scheme;
  out += "://";
  out += *host;
  // For a parsed URL this is a non-default port, because port() has already dropped the scheme's
  // own.
  if (port) {
    out += ':';
    append_port(out, *port);
  }
  return out;
}

std::string Url::protocol() const { return scheme + ":"; }

std::string Url::host_text() const {
  if (!host) return {};
  std::string out = *host;
  if (port) {
    out += ':';
    append_port(out, *port);
  }
  return out;
}

std::string Url::hostname() const { return host.value_or(std::string()); }

// Empty for a parsed URL that named its scheme's default port, just as when it named none.
std::string Url::port_text() const { return port ? std::to_string(*port) : std::string(); }

std::string Url::pathname() const {
  std::string out;
  append_path(*this, out);
  return out;
}

std::string Url::search() const {
  if (!query || query->empty()) return {};
  return "?" + *query;
}

std::string Url::hash() const {
  if (!fragment || fragment->empty()) return {};
  return "#" + *fragment;
}

}  // namespace kestrova::core
