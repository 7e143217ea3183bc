// A URL in the older syntax of RFC 2396 (with RFC 2732's bracketed IPv6
// hosts), for parsers that follow it rather than the URL Standard.
#pragma once

#include <string>

#include "core/url.h"

namespace kestrova::core {

// The URL's serialisation with every character that RFC 2396 does not allow
// where it stands percent-encoded as its UTF-8 bytes: "|", "^", "`", "{",
// "}", "\\", "\"", "<", ">", a space (an opaque path keeps them), "[" and "]"
// outside an IPv6 host, "#" after the one that starts the fragment, and "%"
// not followed by two hex digits. Everything else is left as it is, so the
// result names the same resource: each component percent-decodes to what
// the URL's own does. macOS's NSURL before macOS 14 parses by RFC 1738 and
// 1808 and refuses what the URL Standard leaves unencoded (+[NSURL
// URLWithString:] returns nil); it takes every string this returns.
std::string rfc2396_href(const Url& url);

}  // namespace kestrova::core
