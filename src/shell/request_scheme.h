// Page requests as HTTP POSTs on the request scheme.
#pragma once

#include <functional>
#include <optional>
#include <variant>

#include "core/http.h"
#include "shell/page_request.h"

namespace kestrova::shell {

// The answer to a request that goes no further (OPTIONS, another method, a
// malformed POST), or the page request a well-formed POST carries.
std::variant<core::HttpResponse, PageRequest> read_scheme_request(const core::HttpRequest& request);

// The HTTP form of a command's answer.
core::HttpResponse scheme_answer(const Reply& reply);

// Serves one request on the request scheme. `source` is the bound web view,
// or nothing when it is gone. `respond` receives the answer, which always
// carries the headers that let a page of any origin read it; a request with
// a wrong key gets none.
void serve_request_scheme(const core::HttpRequest& request, const std::optional<RequestSource>& source,
                          const PageRequestHandler& handler, std::function<void(core::HttpResponse)> respond);

}  // namespace kestrova::shell
