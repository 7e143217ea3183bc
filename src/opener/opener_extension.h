// The external opener as a shell extension named "opener".
#pragma once

#include "opener/external_opener.h"
#include "shell/app/app.h"

namespace kestrova::opener {

inline constexpr std::string_view OpenerExtensionName = "opener";

// What a page's "open_url" request may open: the "url" argument, when it is
// a URL of a hand-off scheme. A page may not name the program that opens it
// ("with"): that would let outside input choose what runs.
Result<std::string> page_open_target(const shell::PageBody& args);

// Makes an ExternalOpener on `launcher`, which the application keeps when it
// is built, reachable as app.state<ExternalOpener>(), and offers pages the
// command "open_url", which hands off through the same opener and answers
// when the launcher has ended, its wait kept off the main thread. It places
// no script in pages: a link meant for a new window reaches the engine,
// whose new-window navigation the window's navigation rule decides.
shell::Extension opener_extension(std::string launcher = std::string(DefaultLauncher));

}  // namespace kestrova::opener
