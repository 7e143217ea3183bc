// Page requests as JSON text posted to the script-message handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "shell/bridge/message_budget.h"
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

// Where the message handler cannot tell which page or frame posted a
// message (WebKitGTK), only which page its web view shows: the one it last
// committed, and the one it is loading now. The URL a message is judged by
// is local only when both are; otherwise it is a remote one of them.
std::string script_message_url(std::string_view committed_url, std::string_view active_url);

// The frame that posted a message, where the engine tells it (WKWebView's
// frameInfo): the URL of its document and its security origin.
struct MessageFrame {
  std::string url;  // as text; empty when the frame has none
  std::string origin_scheme;  // empty for an opaque origin
  std::string origin_host;
  std::uint16_t origin_port = 0;  // 0: the scheme's default
};

// The URL a message from `frame` is judged by: the frame's own, when it is
// a URL of the frame's origin, so that a frame is judged for itself and
// never as the page around it. A document whose URL is of no origin or of
// another (about:blank, about:srcdoc and blob: documents take their origin
// from elsewhere) is judged by its origin, as that origin's root URL.
// Nothing, and the message is dropped, for a frame of an opaque origin
// whose URL is not of it either (a sandboxed frame).
std::optional<std::string> message_frame_url(const MessageFrame& frame);

// A message posted to the handler, as the engine holds it. The host asks
// for its length first and for its text only when that may be within
// MaxPageRequestBytes, so that a message over the limit is neither converted
// nor copied: UTF-8 takes at least a byte for each UTF-16 code unit.
class PostedMessage {
 public:
  virtual ~PostedMessage() = default;
  // The string's length in UTF-16 code units, which the engine keeps with
  // it; nothing when the message is not a string.
  virtual std::optional<std::size_t> length() const = 0;
  // The string in UTF-8.
  virtual std::string text() const = 0;
};

// Handles one script message. One that is not a string is ignored; one from
// a page whose URL does not parse is dropped, and so is one over `budget` at
// `now`. Answers and console reports go to `run_script`.
void receive_script_message(const PostedMessage& message, std::string_view page_url, MessageBudget& budget,
                            MessageBudget::Clock::time_point now, const RequestSource& source,
                            const PageRequestHandler& handler, std::function<void(std::string script)> run_script);

}  // namespace kestrova::shell
