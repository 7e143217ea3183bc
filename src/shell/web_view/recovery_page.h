// What a web view shows when it brings a page back by itself: which page,
// and the shell's own notice when it cannot, in one style.
#pragma once

#include <string>
#include <string_view>

#include "core/url.h"

namespace kestrova::shell {

// The page to bring back in place of the one at `url`: that page when it is
// a page of the start page's site (same host, http or https), else the
// start page, so that a recovery never loads anything the window would not
// have shown at the start.
core::Url page_to_bring_back(std::string_view url, const core::Url& start_url);

// A notice the shell shows in place of a page.
struct NoticeText {
  std::string_view title;     // the page's title and heading
  std::string_view sentence;  // what happened
  std::string_view link_id;   // the link's element id
  std::string_view link;      // the link's text
};

// The notice: its heading, its sentence and one link, to `link_to`. It
// runs no script and loads nothing; following the link is an ordinary
// navigation, decided by the window's rule like any other.
std::string notice_page(const NoticeText& text, const core::Url& link_to);

}  // namespace kestrova::shell
