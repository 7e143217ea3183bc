/*
 * Checks which leading bytes sniffs_as_html takes for HTML. White space is skipped, letter case is
 * ignored, and the signature must come first and be followed by a space or ">".
 */
#include "core/sniff.h"

#include <gtest/gtest.h>

namespace kestrova::core {
namespace {

TEST(SniffsAsHtml, RecognisesTheHtmlSignatures) {
  for (std::string_view bytes :
       {"<!doctype html>\n<html>", "<!DOCTYPE HTML PUBLIC", " \t\r\n\f<html>", "<HEAD>", "<script>",
        "<iframe ", "<h1>", "<div>", "<font>", "<table>", "<a href=x>", "<style>", "<title>", "<b>",
        "<body>", "<br>", "<p>", "<!-- note -->"}) {
    EXPECT_TRUE(sniffs_as_html(bytes)) << bytes;
  }
}

TEST(SniffsAsHtml, NeedsATagTerminatingByteAndALeadingSignature) {
  // "<abbr>" starts with the accepted "<a", but "b" doesn't end the tag. A vertical tab isn't
  // skipped, unlike the form feed above.
  for (std::string_view bytes :
       {"", "<html", "<htmlx>", "<abbr>", "<!doctype htm>", "<!--x", "<?xml version=\"1.0\"?>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\">", "text <html>", "\v<html>", "{\"a\":1}"}) {
    EXPECT_FALSE(sniffs_as_html(bytes)) << bytes;
  }
}

}  // namespace
}  // namespace kestrova::core
