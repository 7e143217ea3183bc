/*
 * Turns a request URL into a response from the asset table: the path is cut out, percent-decoded
 * and tried under several keys, and the first hit is given a content type and returned.
 * window_origin builds origin text of the form the response header carries.
 */
#include "assets/local_content.h"

#include "core/percent.h"
#include "core/sniff.h"

namespace kestrova::assets {
namespace {

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string key_of(std::string_view name) {
  return name.starts_with('/') ? std::string(name) : "/" + std::string(name);
}

}  // namespace

std::string window_origin(const core::Url& url) {
  if (url.scheme == "data") return "null";
  std::string origin = url.scheme + "://" + url.host.value_or("");
  if (url.port && url.port != core::default_port(url.scheme)) origin += ":" + std::to_string(*url.port);
  return origin;
}

core::HttpResponse serve_local_request(const LocalAssetTable& table, std::string_view url,
                                       std::string_view window_origin) {
  url = url.substr(0, url.find_first_of("?#"));
  // A URL without the base prefix yields an empty path, which becomes index.html below.
  const std::string_view path = url.starts_with(LocalBaseUrl) ? url.substr(LocalBaseUrl.size()) : "";

  core::HttpResponse response;
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(window_origin));

  std::string_view trimmed = path;
  if (trimmed.ends_with('/')) trimmed.remove_suffix(1);
  std::string name = core::percent_decode_lossy(trimmed);
  if (name.empty()) {
    name = "index.html";
  } else if (name.starts_with('/')) {
    name.erase(0, 1);
  }

  std::optional<std::string> bytes;
  std::string found_key;
  // For "docs" the order is "/docs", "/docs.html", "/docs/index.html", "/index.html". An unknown
  // path therefore gets the index page, and the 500 answer is left for a table where that is
  // missing too.
  for (const auto& key : {key_of(name), key_of(name + ".html"), key_of(name + "/index.html"),
                          key_of("index.html")}) {
    if ((bytes = table.get(key))) {
      found_key = key;
      break;
    }
  }
  if (!bytes) {
    response.status = 500;
    response.headers.emplace_back("Content-Type", "text/plain");
    response.body = "asset not found: " + name;
    return response;
  }

  // HTML is served as UTF-8 text: there is no content security policy to add.
  if (ends_with(found_key, ".html")) *bytes = core::utf8_lossy(*bytes);

  std::string type;
  // SVG goes by its extension because the sniffer knows only HTML signatures.
  if (ends_with(name, ".svg")) {
    type = "image/svg+xml";
  } else if (core::sniffs_as_html(*bytes)) {
    type = "text/html";
  } else {
    type = "application/octet-stream";
  }
  response.headers.emplace_back("Content-Type", std::move(type));
  response.body = std::move(*bytes);
  return response;
}

}  // namespace kestrova::assets
