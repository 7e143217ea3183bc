// What the desktop is given for a URL that leaves the app.
#pragma once

#include <string>

#include "core/url.h"

namespace kestrova::opener {

// The URL as the desktop's handler gets it: its complete serialisation,
// except that a mailto: URL loses its "attach" and "attachment" header
// fields (named in any case, percent-encoded or not). Some mail clients
// attach the file such a field names, so a page could otherwise send the
// user's files with a mail they did not mean to write. Every other field
// stays as it was, byte for byte.
std::string hand_off_target(core::Url url);

}  // namespace kestrova::opener
