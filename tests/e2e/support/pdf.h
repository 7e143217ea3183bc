// Small PDF files for test pages, written by hand: the engine's viewer
// needs a file whose cross-reference table holds.
#pragma once

#include <string>
#include <vector>

namespace kestrova::testing {

// A PDF 1.4 file of `objects`, numbered from 1 in their order (the first
// is the catalogue), with its cross-reference table and trailer.
std::string pdf_file(const std::vector<std::string>& objects);

// A content stream object holding `content`.
std::string pdf_stream(const std::string& content);

}  // namespace kestrova::testing
