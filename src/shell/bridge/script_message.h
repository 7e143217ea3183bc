// Page requests as JSON text posted to the script-message handler.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/bridge/page_request.h"

namespace kestrova::shell {

// The script to run in the page: a call of the bridge's run_callback with
// the success or failure id and the value as a JavaScript literal.
std::string run_callback_script(const Reply& reply, std::uint32_t callback, std::uint32_t error);

// A message that is not well formed: the script that reports `reason` in
// the page's console.
struct MalformedMessage {
  std::string console_script;
};

// Reads one message posted from the page at `page_url`.
std::variant<PageRequest, MalformedMessage> read_script_message(std::string_view text, const core::Url& page_url);

// The message handler cannot tell which page or frame posted a message, only
// which page its web view shows: the one it last committed, and the one it
// is loading now. The URL a message is judged by is local only when both
// are; otherwise it is a remote one of them.
std::string script_message_url(std::string_view committed_url, std::string_view active_url);

// Handles one script message: `text` is nothing when the message was not a
// string (it is ignored), and a message from a page whose URL does not parse
// is dropped. Answers and console reports go to `run_script`.
void receive_script_message(const std::optional<std::string>& text, std::string_view page_url,
                            const RequestSource& source, const PageRequestHandler& handler,
                            std::function<void(std::string script)> run_script);

}  // namespace kestrova::shell
