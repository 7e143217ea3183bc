// Serving the local asset table on the application's own URL scheme.
#pragma once

#include <string>
#include <string_view>

#include "assets/local_asset_table.h"
#include "core/http.h"
#include "core/url.h"

namespace kestrova::assets {

// The scheme that serves the local asset table; its only host is localhost.
inline constexpr std::string_view LocalContentScheme = "kestrova";
// "kestrova://localhost": a request URL must begin with it to name a path.
inline constexpr std::string_view LocalBaseUrl = "kestrova://localhost";

// The origin text of the URL a web view was created with: "null" for data
// URLs, else scheme "://" host, and ":" port when it is not the default.
std::string window_origin(const core::Url& url);

// Answers one request on the local content scheme: the asset the path names,
// falling back to "/index.html"; every answer carries
// Access-Control-Allow-Origin `window_origin`.
core::HttpResponse serve_local_request(const LocalAssetTable& table, std::string_view url,
                                       std::string_view window_origin);

}  // namespace kestrova::assets
