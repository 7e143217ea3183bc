/*
 * Turns HTTP requests on the request scheme into page requests, and replies into HTTP responses. A
 * request is judged in two stages: the head is parsed and shown to the handler, whose verdict can
 * end the request, and then the body is parsed into the arguments and the command is handled. A
 * step that fails yields a ready HttpResponse in its variant, which the caller sends on. Answers
 * go through copies of one SchemeResponder that share a state, so the first answer wins and a
 * request nobody answers is abandoned.
 */
#include "shell/bridge/request_scheme.h"

#include <atomic>
#include <charconv>
#include <cstdint>

#include "core/percent.h"
#include "shell/bridge/bridge_names.h"
#include "shell/bridge/page_call.h"
#include "shell/bridge/page_json.h"

namespace kestrova::shell {
namespace {

core::HttpResponse text_answer(int status, std::string body) {
  return {status, {{"Content-Type", "text/plain"}}, std::move(body)};
}

core::HttpResponse failure(std::string body) { return text_answer(500, std::move(body)); }

// What a header value must be to be read as text: visible ASCII, spaces or tabs.
bool is_header_text(std::string_view value) {
  // Bytes from 0x80 up, as in UTF-8 sequences, are refused, and so is DEL (0x7F). An empty value
  // passes.
  for (const unsigned char c : value) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  return true;
}

// The value of a required header that must be text.
Result<std::string_view> header_text(const core::HttpHeaders& headers, std::string_view name) {
  const auto value = core::find_header(headers, name);
  if (!value) return Error{"missing " + std::string(name) + " header"};
  if (!is_header_text(*value)) return Error{std::string(name) + " header value must be a string"};
  return *value;
}

// An unsigned 32-bit decimal number, a leading "+" allowed.
std::optional<std::uint32_t> parse_id(std::string_view text) {
  // from_chars takes no plus sign, so one is removed here. The digit test then refuses what is
  // left of "+" and "++7".
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text and fit: "12a" stops at the "a" and "4294967296" is out of
  // range, so both give nothing.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

Result<std::uint32_t> id_header(const core::HttpHeaders& headers, std::string_view name) {
  const auto text = header_text(headers, name);
  if (!text) return text.error();
  const auto id = parse_id(*text);
  if (!id) return Error{std::string(name) + " header value must be a numeric string"};
  return *id;
}

// The media type without parameters, lower case.
std::string essence(std::string_view type) {
  // Without a ";" find gives npos and substr keeps the whole text. "Application/JSON ;
  // charset=utf-8" is cut to "Application/JSON ", then trimmed and lowered to "application/json".
  type = type.substr(0, type.find(';'));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  std::string out(type);
  for (auto& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The command key is the path without its leading "/", percent-decoded.
std::string command_of(std::string_view url) {
  // A URL that does not parse gives an empty command key, not a failure of its own. One slash is
  // removed at most, so "/a%20b/c" becomes "a b/c".
  const auto parsed = core::parse_url(url);
  if (!parsed) return {};
  const std::string path = parsed->pathname();
  return core::percent_decode_lossy(std::string_view(path).substr(path.starts_with('/') ? 1 : 0));
}

// A POST's page request as its head gives it: everything but the arguments.
struct PostHead {
  PageRequest request;
  bool raw = false;  // the body is taken as bytes, not JSON
};

// Checks the key, the origin, the two ids and the content type in that order, and reports the
// first that fails. It leaves the request untouched and does not look at the method, which callers
// test first.
std::variant<core::HttpResponse, PostHead> read_post_head(const core::HttpRequest& request) {
  PostHead head;
  PageRequest& page = head.request;
  const auto key = header_text(request.headers, KeyHeader);
  if (!key) return failure(key.error().message);
  page.key = std::string(*key);

  // The page's URL is taken from the Origin header, so it tells the page's origin but not its
  // path.
  const auto origin = header_text(request.headers, "Origin");
  if (!origin) return failure(origin.error().message);
  auto url = core::parse_url(*origin);
  if (!url) return failure("Origin header is not a valid URL");
  page.url = std::move(*url);

  const auto callback = id_header(request.headers, CallbackHeader);
  if (!callback) return failure(callback.error().message);
  page.callback = *callback;
  const auto error = id_header(request.headers, ErrorHeader);
  if (!error) return failure(error.error().message);
  page.error = *error;

  // A missing header becomes an empty type, which matches neither kind and is refused below. The
  // text is kept as sent for the error message, while the comparison uses its essence.
  const std::string type(core::find_header(request.headers, "Content-Type").value_or(""));
  const auto kind = essence(type);
  if (kind != "application/json" && kind != "application/octet-stream") {
    return failure("content type " + type + " is not implemented");
  }
  head.raw = kind == "application/octet-stream";
  page.command = command_of(request.url);
  page.headers = request.headers;
  return head;
}

// The arguments, from the body, of a request whose head was read.
std::variant<core::HttpResponse, PageRequest> read_post_body(PostHead&& head, std::string&& body) {
  PageRequest& page = head.request;
  // Tested before parsing, so an oversized body is never built into a document. A body of exactly
  // the limit passes.
  if (body.size() > MaxPageRequestBytes) return failure(too_large_text("request body"));
  if (head.raw) {
    page.args = Bytes{std::move(body)};
  } else if (body.empty()) {
    // An empty JSON body means no arguments and stands for {}; the parser would have no value to
    // read. An empty raw body stays empty bytes.
    page.args = nlohmann::json::object();
  } else {
    auto args = parse_page_json(body);
    if (!args) return failure(args.error().message);
    page.args = std::move(*args);
  }
  return std::move(page);
}

std::variant<core::HttpResponse, PageRequest> read_post(core::HttpRequest&& request) {
  // The head copies what it needs out of the request, so the body is still whole when it is moved
  // on below.
  auto head = read_post_head(request);
  if (auto* response = std::get_if<core::HttpResponse>(&head)) return std::move(*response);
  return read_post_body(std::get<PostHead>(std::move(head)), std::move(request.body));
}

// A length stated as an unsigned decimal number.
std::optional<std::size_t> parse_length(std::string_view text) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Stricter than parse_id: "+5" gives nothing here, because no plus sign is removed first.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Scripts of another origin can read the response only with the first header, and see ResultHeader
// on it only because the second names it.
void add_cors(core::HttpResponse& response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.headers.emplace_back("Access-Control-Expose-Headers", std::string(ResultHeader));
}

}  // namespace

// The OPTIONS answer lets a preflight pass with any of the bridge's headers. The allowed origin is
// not set here; cors_answer adds it on the way out.
std::variant<core::HttpResponse, PageRequest> read_scheme_request(core::HttpRequest request) {
  if (request.method == "OPTIONS") return core::HttpResponse{200, {{"Access-Control-Allow-Headers", "*"}}, {}};
  if (request.method == "POST") return read_post(std::move(request));
  return text_answer(405, "only POST and OPTIONS are allowed");
}

bool body_as_sent(const core::HttpHeaders& headers, std::optional<std::size_t> received) {
  if (received && *received > MaxPageRequestBytes) return true;
  const auto stated = core::find_header(headers, BodyLengthHeader);
  const auto length = stated ? parse_length(*stated) : std::nullopt;
  if (!length) return received.has_value();
  // Nothing received counts as zero bytes: a stated "0" without a body matches, while a stated
  // "12" without one does not.
  return received.value_or(0) == *length;
}

// A failed command is told apart by ResultHeader, not by the status, which stays at HttpResponse's
// default for both outcomes.
core::HttpResponse scheme_answer(const Reply& reply) {
  core::HttpResponse response;
  response.headers.emplace_back(std::string(ResultHeader), reply.ok ? "ok" : "error");
  if (const auto* bytes = std::get_if<Bytes>(&reply.value)) {
    response.headers.emplace_back("Content-Type", "application/octet-stream");
    response.body = bytes->data;
  } else {
    response.headers.emplace_back("Content-Type", "application/json");
    response.body = js_literal(std::get<nlohmann::json>(reply.value));
  }
  return response;
}

struct SchemeResponder::State {
  std::function<void(core::HttpResponse)> answer;
  std::function<void()> abandon;
  std::atomic<bool> answered = false;

  // Runs when the last copy of the responder is gone, so no other thread can still be answering
  // through it.
  ~State() {
    if (!answered && abandon) abandon();
  }
};

SchemeResponder::SchemeResponder(std::function<void(core::HttpResponse)> answer, std::function<void()> abandon)
    : state_(new State{std::move(answer), std::move(abandon)}) {}

void SchemeResponder::operator()(core::HttpResponse response) const {
  // exchange sets the flag and returns its old value in one step: of several threads answering at
  // once, one sees false and sends, the rest drop their response.
  if (state_->answered.exchange(true)) return;
  state_->answer(std::move(response));
}

namespace {

// Answers through `respond` with the headers every answer carries.
auto cors_answer(SchemeResponder respond) {
  // The returned function owns a copy of the responder, so the request is not abandoned while any
  // copy of that function is still held.
  return [respond = std::move(respond)](core::HttpResponse response) {
    add_cors(response);
    respond(std::move(response));
  };
}

}  // namespace

bool settle_by_head(const core::HttpRequest& head, const std::optional<RequestSource>& source,
                    const PageRequestHandler& handler, const SchemeResponder& respond) {
  const auto answer = cors_answer(respond);
  if (head.method != "POST") {
    // The get cannot fail: read_scheme_request returns a page request for POST alone.
    answer(std::get<core::HttpResponse>(read_scheme_request(head)));
    return true;
  }
  // Once this has passed, judge below and serve_request_scheme after it may dereference `source`.
  if (!source) {
    answer(failure("failed to acquire webview reference"));
    return true;
  }
  auto read = read_post_head(head);
  if (auto* response = std::get_if<core::HttpResponse>(&read)) {
    answer(std::move(*response));
    return true;
  }
  // The request judged here has no arguments yet, as the body has not been read.
  const auto verdict = handler.judge(std::get<PostHead>(read).request, *source);
  if (const auto* refusal = std::get_if<Reply>(&verdict)) {
    answer(scheme_answer(*refusal));
    return true;
  }
  // A dropped request counts as settled though nothing was sent; it is abandoned once the caller
  // lets go of its responder. Any other verdict left here means the body is needed.
  return std::holds_alternative<Dropped>(verdict);
}

void serve_request_scheme(core::HttpRequest request, const std::optional<RequestSource>& source,
                          const PageRequestHandler& handler, SchemeResponder respond) {
  if (settle_by_head(request, source, handler, respond)) return;
  // The head is parsed a second time, since settle_by_head keeps nothing of it. The method is
  // known to be POST by now, so read_post is called directly.
  auto read = read_post(std::move(request));
  const auto answer = cors_answer(std::move(respond));
  if (auto* response = std::get_if<core::HttpResponse>(&read)) return answer(std::move(*response));
  // The callback holds its own copy of `answer`, so the handler may reply after this function has
  // returned.
  handler.handle(std::get<PageRequest>(std::move(read)), *source,
                 [answer](Reply reply) { answer(scheme_answer(reply)); });
}

}  // namespace kestrova::shell
