/*
 * Rewrites a mailto: query by walking its fields between '&' signs and keeping those whose
 * decoded, lower-cased name is not in a short list. Other URLs, and queries with nothing to drop,
 * are serialised untouched.
 */
#include "opener/hand_off_target.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/percent.h"

namespace kestrova::opener {
namespace {

constexpr std::array<std::string_view, 2> AttachmentFields = {"attach", "attachment"};

bool names_attachment(std::string_view field) {
  // Only the part before '=' is decoded; a field without '=' counts whole as a name, since find
  // then gives npos.
  std::string name = core::percent_decode(field.substr(0, field.find('=')));
  for (auto& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::find(AttachmentFields.begin(), AttachmentFields.end(), name) != AttachmentFields.end();
}

}  // namespace

std::string hand_off_target(core::Url url) {
  if (url.scheme != "mailto" || !url.query) return url.href();
  std::string kept;
  bool dropped = false;
  std::string_view rest = *url.query;
  while (true) {
    const auto amp = rest.find('&');
    const auto field = rest.substr(0, amp);
    if (names_attachment(field)) {
      dropped = true;
    } else {
      if (!kept.empty()) kept += '&';
      kept += field;
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  if (!dropped) return url.href();
  if (kept.empty()) {
    url.query.reset();
  } else {
    // "subject=a&Attach=b&body=c" arrives here as "subject=a&body=c". rest views the old query, so
    // it must not be read after this.
    url.query = std::move(kept);
  }
  return url.href();
}

}  // namespace kestrova::opener
