/*
 * Picks the address a recovery loads and builds the HTML of the notice that links to it. Texts and
 * the link pass through html_escaped() before they are joined into the markup.
 */
#include "shell/web_view/recovery_page.h"

namespace kestrova::shell {
namespace {

// `text` for a double-quoted attribute value or for element content.
std::string html_escaped(std::string_view text) {
  // Single quotes pass unchanged, so an attribute value must stand in double quotes.
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

core::Url page_to_bring_back(std::string_view url, const core::Url& start_url) {
  const auto shown = core::parse_url(url);
  // A URL that does not parse, or one with another host or scheme, falls back to the start page.
  const bool own_site = shown && shown->host == start_url.host && (shown->scheme == "https" || shown->scheme == "http");
  return own_site ? *shown : start_url;
}

std::string notice_page(const NoticeText& text, const core::Url& link_to) {
  const std::string title = html_escaped(text.title);
  // The policy refuses scripts and outside resources; 'unsafe-inline' is needed for the style
  // block to apply.
  return "<!doctype html><html lang=\"en\"><meta charset=\"utf-8\">"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
         "<title>" +
         title +
         "</title>"
         "<style>body { font: 16px/1.5 system-ui, sans-serif; max-width: 34em; margin: 20vh auto; padding: 0 1em; }"
         " @media (prefers-color-scheme: dark) { body { color: #eee; background: #222; } a { color: #9cf; } }</style>"
         "<h1>" +
         title + "</h1><p>" + html_escaped(text.sentence) + "</p><p><a id=\"" + html_escaped(text.link_id) +
         "\" href=\"" + html_escaped(link_to.href()) + "\">" + html_escaped(text.link) + "</a></p>";
}

}  // namespace kestrova::shell
