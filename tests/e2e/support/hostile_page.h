// What a hostile portal page does to the page bridge, as script for it to run.
#pragma once

#include <cstddef>
#include <string>

namespace kestrova::testing {

// A script-message text whose payload is `depth` arrays deep, with a key
// the page made up: the crash the depth cap is for.
std::string deep_message_text(std::size_t depth);

// Starts `count` POSTs at once on the request scheme, each with a body of
// `bytes` zero bytes and a made-up key, and returns at once. The page's
// `flood` counts them, with any started before, as they settle:
// {settled, failed, statuses}.
std::string start_wrong_key_posts(int count, std::size_t bytes);

// A portal page that asks the bridge for "plugin:window|title" over and
// over, the next request a moment after each answer, and tells the portal of
// each refusal it gets by a GET of "/answered"; it holds `frame`.
std::string asking_page(const std::string& frame);

// The body of a frame page that floods the message handler with messages
// without a key, as any frame of the portal's host can, a sandboxed one
// included (`sandbox="allow-scripts"`: an opaque origin, no page scripts):
// messages of MaxPageRequestBytes
// ('{"cmd":"x","callback":1,"error":2,"payload":[[],[],...]}'), one every
// 20 ms, for as long as the frame lives. After `messages` of them (0:
// never) it makes a GET of "/flooded", and once that is answered it posts
// `huge` strings of 256 MiB at once and makes a GET of "/huge-posted".
std::string keyless_flood_frame(int messages = 0, int huge = 0);

}  // namespace kestrova::testing
