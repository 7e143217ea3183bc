#include "assets/local_content.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>

namespace kestrova::assets {
namespace {

constexpr std::string_view Origin = "https://portal.kestrova.health";

std::string read_source_file(const std::string& path) {
  std::ifstream in(std::string(KESTROVA_SOURCE_DIR) + "/" + path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string header(const core::HttpResponse& response, std::string_view name) {
  return std::string(core::find_header(response.headers, name).value_or("<absent>"));
}

TEST(LocalAssetTable, HoldsThePlaceholderPageByteForByte) {
  const auto table = compiled_asset_table();
  ASSERT_EQ(table.entries().size(), 1u);
  EXPECT_EQ(table.entries()[0].key, "/index.html");
  const auto page = table.get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), 208u);
  EXPECT_EQ(*page, read_source_file("src/dist/index.html"));
  EXPECT_EQ(*page,
            "<!doctype html>\n<html lang=\"en-GB\">\n  <head>\n    <meta charset=\"utf-8\" />\n"
            "    <title>Kestrova</title>\n  </head>\n  <body>\n"
            "    <!-- Placeholder only. The app window loads the live portal. -->\n"
            "  </body>\n</html>\n");
  // Compressed, and decompressed afresh each time.
  EXPECT_LT(table.entries()[0].bytes.size(), 208u);
  EXPECT_EQ(table.get("/index.html"), page);
  EXPECT_FALSE(table.get("/Index.html"));
  EXPECT_FALSE(table.get("index.html"));
}

TEST(ServeLocalRequest, AnswersEveryPathWithThePlaceholder) {
  const auto table = compiled_asset_table();
  const auto page = *table.get("/index.html");
  const struct {
    std::string_view url;
    std::string_view type;
  } cases[] = {
      {"kestrova://localhost", "text/html"},
      {"kestrova://localhost/", "text/html"},
      {"kestrova://localhost/index.html?x=1#top", "text/html"},
      {"kestrova://localhost/index.html#a?b", "text/html"},
      {"kestrova://localhost/missing/page.png", "text/html"},
      {"kestrova://localhost/%69ndex.html", "text/html"},
      {"kestrova://localhost/index", "text/html"},
      {"kestrova://localhost//index.html/", "text/html"},
      {"kestrova://localhost/%FF%FE", "text/html"},
      {"kestrova://localhost/logo.svg", "image/svg+xml"},
      {"kestrova://localhost/a/b.svg?x", "image/svg+xml"},
      // Another host, or another scheme, names the empty path.
      {"kestrova://elsewhere/logo.svg", "text/html"},
      {"https://localhost/logo.svg", "text/html"},
      {"", "text/html"},
  };
  for (const auto& c : cases) {
    const auto response = serve_local_request(table, c.url, Origin);
    EXPECT_EQ(response.status, 200) << c.url;
    EXPECT_EQ(header(response, "Content-Type"), c.type) << c.url;
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), Origin) << c.url;
    EXPECT_EQ(response.body, page) << c.url;
    EXPECT_EQ(response.headers.size(), 2u) << c.url;
  }
}

TEST(ServeLocalRequest, CorruptedEntryGivesTheNotFoundAnswer) {
  static constexpr std::uint8_t garbage[] = {0x1b, 0xff, 0x00, 0x42, 0x13, 0x37};
  static constexpr std::uint8_t truncated[] = {0x8b};
  for (const auto bytes : {std::span<const std::uint8_t>(garbage), std::span<const std::uint8_t>(truncated)}) {
    const core::EmbeddedFile entries[] = {{"/index.html", bytes}};
    const LocalAssetTable table(entries);
    EXPECT_FALSE(table.get("/index.html"));
    const struct {
      std::string_view url;
      std::string_view name;
    } cases[] = {
        {"kestrova://localhost/", "index.html"},
        {"kestrova://localhost/a%2Fb/", "a/b"},
        {"kestrova://localhost/%FF.png", "\xEF\xBF\xBD.png"},
    };
    for (const auto& c : cases) {
      const auto response = serve_local_request(table, c.url, "null");
      EXPECT_EQ(response.status, 500);
      EXPECT_EQ(header(response, "Content-Type"), "text/plain");
      EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "null");
      EXPECT_EQ(response.body, "asset not found: " + std::string(c.name));
    }
  }
}

TEST(WindowOrigin, IsSchemeHostAndNonDefaultPort) {
  const struct {
    std::string_view url;
    std::string_view origin;
  } cases[] = {
      {"https://portal.kestrova.health/login", "https://portal.kestrova.health"},
      {"https://portal.kestrova.health:443/login", "https://portal.kestrova.health"},
      {"https://portal.kestrova.health:8443/login", "https://portal.kestrova.health:8443"},
      {"http://127.0.0.1:80/", "http://127.0.0.1"},
      {"kestrova://localhost/index.html", "kestrova://localhost"},
      {"kestrova://localhost:7/", "kestrova://localhost:7"},
      {"https://[::1]:9/", "https://[::1]:9"},
      {"data:text/html,hi", "null"},
  };
  for (const auto& c : cases) {
    const auto url = core::parse_url(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(window_origin(*url), c.origin) << c.url;
  }
}

}  // namespace
}  // namespace kestrova::assets
