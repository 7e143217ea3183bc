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

}  // namespace kestrova::testing
