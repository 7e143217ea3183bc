/*
 * Reads page requests posted as JSON text and delivers the replies as scripts run in the page.
 * receive_script_message drives it: it puts the cheap tests (length, page URL, budget, key) before
 * the full parse, then hands the request to the handler with a callback that turns the reply into
 * a run_callback call. Malformed messages are reported in the page's console, while those over
 * budget or with a wrong key end in silence. Two further functions work out the URL a message is
 * judged by from what the engine can tell.
 */
#include "shell/bridge/script_message.h"

#include "shell/bridge/bridge_names.h"
#include "shell/bridge/page_call.h"
#include "shell/bridge/page_json.h"

namespace kestrova::shell {
namespace {

using nlohmann::json;

// Bytes have no literal form in a script, so they are written as an array of numbers: the bytes 01
// FF become [1,255].
std::string js_value(const PageBody& value) {
  if (const auto* bytes = std::get_if<Bytes>(&value)) {
    json numbers = json::array();
    // With a signed char the byte FF would be written as -1.
    for (const unsigned char byte : bytes->data) numbers.push_back(byte);
    return js_literal(numbers);
  }
  return js_literal(std::get<json>(value));
}

// js_literal quotes the reason, so quotation marks in it stay part of the string and do not end
// it.
MalformedMessage malformed(std::string reason) {
  return {"console.error(" + js_literal("invalid page request message: " + reason) + ")"};
}

}  // namespace

// One of the two ids is used: with callback 7 and error 8, a reply that is ok calls 7 and a failed
// one calls 8.
std::string run_callback_script(const Reply& reply, std::uint32_t callback, std::uint32_t error) {
  return bridge_call("run_callback", {std::to_string(reply.ok ? callback : error), js_value(reply.value)});
}

std::variant<PageRequest, MalformedMessage> read_script_message(std::string_view text, const core::Url& page_url) {
  // The limit is counted in UTF-8 bytes here. A message within it in UTF-16 units can still be
  // over, as "€" is one unit but three bytes.
  if (text.size() > MaxPageRequestBytes) return malformed(too_large_text("message"));
  auto parsed = parse_page_json(text);
  if (!parsed) return malformed(parsed.error().message);
  json& message = *parsed;
  if (!message.is_object()) return malformed("expected a JSON object");

  PageRequest request;
  const auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return malformed("cmd must be a string");
  request.command = cmd->get<std::string>();
  // Pairs each member's name with the field it fills, so both ids follow the same rule. A missing
  // member and an unsuitable value give the same message.
  for (const auto& [name, id] : {std::pair{"callback", &request.callback}, std::pair{"error", &request.error}}) {
    const auto field = message.find(name);
    const auto value = field == message.end() ? std::nullopt : u32_of(*field);
    if (!value) return malformed(std::string(name) + " must be an unsigned 32-bit integer");
    *id = *value;
  }
  // The payload must be present but may be any JSON value, null included.
  const auto payload = message.find("payload");
  if (payload == message.end()) return malformed("payload is missing");
  request.args = std::move(*payload);
  if (const auto options = message.find("options"); options != message.end() && !options->is_null()) {
    if (!options->is_object()) return malformed("options must be an object");
    // Unlike `options` and `headers`, a null is not taken as absent here and makes the message
    // malformed.
    if (const auto blocked = options->find("customProtocolIpcBlocked");
        blocked != options->end() && !blocked->is_boolean()) {
      return malformed("options.customProtocolIpcBlocked must be a boolean");
    }
    if (const auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
      if (!headers->is_object()) return malformed("options.headers must be an object");
      for (const auto& [name, value] : headers->items()) {
        if (!value.is_string()) return malformed("options.headers values must be strings");
        request.headers.emplace_back(name, value.get<std::string>());
      }
    }
  }
  const auto key = message.find(KeyField);
  if (key == message.end() || !key->is_string()) return malformed(std::string(KeyField) + " must be a string");
  request.key = key->get<std::string>();
  // The URL comes from the caller; nothing in the message can set it.
  request.url = page_url;
  return request;
}

std::string script_message_url(std::string_view committed_url, std::string_view active_url) {
  const auto is_local = [](std::string_view url) {
    const auto parsed = core::parse_url(url);
    return parsed && classify_origin(*parsed).kind == settings::OriginKind::local;
  };
  // A local page that is loading a remote one is judged as the remote one. With a remote page
  // committed, or both local, the committed URL stands. A URL that does not parse counts as not
  // local.
  if (is_local(committed_url) && !is_local(active_url)) return std::string(active_url);
  return std::string(committed_url);
}

std::optional<std::string> message_frame_url(const MessageFrame& frame) {
  if (frame.origin_scheme.empty()) return std::nullopt;
  // Through the URL parser, so that the origin's host and port are
  // serialised as a URL's are (case, IPv6 brackets, default ports).
  const bool ipv6 = frame.origin_host.find(':') != std::string::npos && !frame.origin_host.starts_with('[');
  // An IPv6 host given bare needs brackets, or its colons would be read as the start of a port.
  std::string root = frame.origin_scheme + "://" + (ipv6 ? "[" + frame.origin_host + "]" : frame.origin_host);
  if (frame.origin_port != 0) root += ":" + std::to_string(frame.origin_port);
  const auto origin = core::parse_url(root + "/");
  if (!origin || !origin->host) return std::nullopt;
  const auto url = core::parse_url(frame.url);
  // Scheme, host and port must all agree for the frame's full URL, path included, to be used.
  // Otherwise the result is the origin's root.
  if (url && url->scheme == origin->scheme && url->host == origin->host && url->port == origin->port) {
    return url->href();
  }
  return origin->href();
}

void receive_script_message(const PostedMessage& message, std::string_view page_url, MessageBudget& budget,
                            MessageBudget::Clock::time_point now, const RequestSource& source,
                            const PageRequestHandler& handler, std::function<void(std::string script)> run_script) {
  const auto length = message.length();
  if (!length) return;
  const auto url = core::parse_url(page_url);
  if (!url) return;
  const bool too_large = *length > MaxPageRequestBytes;
  // An oversized message is charged as length 0, since its text is never fetched, but it must
  // still be admitted, which also bounds its console reports.
  if (!budget.admit(too_large ? 0 : *length, now)) return;
  if (too_large) return run_script(malformed(too_large_text("message")).console_script);
  const std::string text = message.text();
  // The key first, found without building the document: a message with a
  // wrong one costs no more memory than its text. A key member that is
  // missing or not a string is a wrong key too: any script that reaches the
  // handler can send such messages, a frame without the page scripts
  // included.
  if (text.size() <= MaxPageRequestBytes) {
    // A text that is over the limit only in UTF-8 skips this search and is refused with a report
    // by read_script_message. The result has two layers: an error when the search fails, and an
    // empty optional when there is no string under the key's name.
    const auto key = find_page_json_string(text, KeyField);
    if (!key) return run_script(malformed(key.error().message).console_script);
    if (!handler.admits_key(key->has_value() ? std::string_view(**key) : std::string_view())) return;
  }
  auto read = read_script_message(text, *url);
  if (auto* bad = std::get_if<MalformedMessage>(&read)) return run_script(std::move(bad->console_script));
  auto& request = std::get<PageRequest>(read);
  // The ids are copied first because the request is moved into the handler, while the reply
  // callback needs them later.
  const auto callback = request.callback;
  const auto error = request.error;
  handler.handle(std::move(request), source, [run_script = std::move(run_script), callback, error](Reply reply) {
    run_script(run_callback_script(reply, callback, error));
  });
}

}  // namespace kestrova::shell
