// Page requests as HTTP POSTs on the request scheme.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "core/http.h"
#include "shell/bridge/page_request.h"

namespace kestrova::shell {

// The answer to a request that goes no further (OPTIONS, another method, a
// malformed POST), or the page request a well-formed POST carries.
std::variant<core::HttpResponse, PageRequest> read_scheme_request(core::HttpRequest request);

// The HTTP form of a command's answer.
core::HttpResponse scheme_answer(const Reply& reply);

// One request's way back to the engine, copied along with it. It answers at
// most once, from any thread. When the last copy goes unanswered (a wrong
// key, a command that drops its answer, a body that could not be read),
// `abandon` runs at once: the engine keeps a request, body and all, until
// it is finished, so one the host will not answer is finished with an error.
class SchemeResponder {
 public:
  SchemeResponder(std::function<void(core::HttpResponse)> answer, std::function<void()> abandon);
  void operator()(core::HttpResponse response) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Whether a request's body is the one its page sent, given the bytes the
// engine gave (`received`; nothing when it gave no body). An engine may
// hand over a POST without the body the page sent (WebKit on older macOS
// does), which looks like a page that sent none; so the page's transport
// states the body's length in BodyLengthHeader, and a body is the page's
// when that many bytes came, none meaning none. A request that states no
// length (or not as a decimal number) is the page's when the engine gave a
// body at all. A body past the request limit is the page's: its size
// settles it.
bool body_as_sent(const core::HttpHeaders& headers, std::optional<std::size_t> received);

// Settles what a request's head (method, URL, headers) can settle before its
// body is read, and returns true: answers every method but POST and every
// malformed POST, refuses a POST whose command its page may not run, and
// drops one with a wrong key. False when the answer needs the body. `source`
// and `respond` as for serve_request_scheme.
bool settle_by_head(const core::HttpRequest& head, const std::optional<RequestSource>& source,
                    const PageRequestHandler& handler, const SchemeResponder& respond);

// Serves one request on the request scheme, judged by its head first. `source` is the bound web view,
// or nothing when it is gone. `respond` receives the answer, which always
// carries the headers that let a page of any origin read it; a request with
// a wrong key gets none and is abandoned.
void serve_request_scheme(core::HttpRequest request, const std::optional<RequestSource>& source,
                          const PageRequestHandler& handler, SchemeResponder respond);

}  // namespace kestrova::shell
