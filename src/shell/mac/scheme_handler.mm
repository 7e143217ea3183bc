#import "shell/mac/scheme_handler.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#import "shell/mac/text.h"
#include "shell/page_request.h"

namespace {

namespace mac = kestrova::shell::mac;
using kestrova::core::HttpRequest;
using kestrova::core::HttpResponse;

// Enough of a body to answer it: past the limit it is refused.
constexpr std::size_t BodyBytesRead = kestrova::shell::MaxPageRequestBytes + 1;

void on_main_thread(dispatch_block_t block) {
  if ([NSThread isMainThread]) {
    block();
  } else {
    dispatch_async(dispatch_get_main_queue(), block);
  }
}

// The method, URL and headers; the body is read apart.
HttpRequest request_head(NSURLRequest* request) {
  HttpRequest http;
  NSString* method = [request HTTPMethod];
  http.method = method != nil ? mac::utf8(method) : "GET";
  http.url = mac::utf8([[request URL] absoluteString]);
  NSDictionary* headers = [request allHTTPHeaderFields];
  for (NSString* name in headers) http.headers.emplace_back(mac::utf8(name), mac::utf8([headers objectForKey:name]));
  return http;
}

std::string body_prefix(NSData* body) {
  return std::string(static_cast<const char*>([body bytes]), std::min<std::size_t>([body length], BodyBytesRead));
}

// Reads a body stream up to BodyBytesRead; nothing when it cannot be read.
// Blocks: never on the main thread.
std::optional<std::string> read_body_stream(NSInputStream* stream) {
  constexpr std::size_t Chunk = 64 * 1024;
  std::string body;
  std::uint8_t buffer[Chunk];
  [stream open];
  while (body.size() < BodyBytesRead) {
    const NSInteger read = [stream read:buffer maxLength:std::min(Chunk, BodyBytesRead - body.size())];
    if (read < 0) {
      [stream close];
      return std::nullopt;
    }
    if (read == 0) break;
    body.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(read));
  }
  [stream close];
  return body;
}

// HTTP allows a repeated header to be folded into one, its values joined
// with commas; NSHTTPURLResponse holds one value per name.
NSDictionary* header_fields(const kestrova::core::HttpHeaders& headers) {
  NSMutableDictionary* fields = [NSMutableDictionary dictionary];
  for (const auto& [name, value] : headers) {
    NSString* key = mac::ns_string(name);
    NSString* text = mac::ns_string(value);
    NSString* earlier = [fields objectForKey:key];
    [fields setObject:earlier != nil ? [NSString stringWithFormat:@"%@, %@", earlier, text] : text forKey:key];
  }
  return fields;
}

void fail(id<WKURLSchemeTask> task, std::string_view reason) {
  [task didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                             code:NSURLErrorResourceUnavailable
                                         userInfo:@{NSLocalizedDescriptionKey : mac::ns_string(reason)}]];
}

void finish(id<WKURLSchemeTask> task, const HttpResponse& response) {
  NSHTTPURLResponse* answer = [[NSHTTPURLResponse alloc] initWithURL:[[task request] URL]
                                                          statusCode:response.status
                                                         HTTPVersion:@"HTTP/1.1"
                                                        headerFields:header_fields(response.headers)];
  if (answer == nil) return fail(task, "the answer is not a valid HTTP response");
  [task didReceiveResponse:answer];
  [task didReceiveData:[NSData dataWithBytes:response.body.data() length:response.body.size()]];
  [task didFinish];
}

}  // namespace

@implementation KestrovaSchemeHandler {
  mac::SchemeRequestHandler handler_;
  // Tasks started and neither answered nor stopped. Main thread only.
  NSMutableSet* active_;
}

- (instancetype)initWithHandler:(mac::SchemeRequestHandler)handler {
  if ((self = [super init])) {
    handler_ = std::move(handler);
    active_ = [NSMutableSet set];
  }
  return self;
}

// Whether `task` may still be answered; it may be only once.
- (BOOL)takeTask:(id<WKURLSchemeTask>)task {
  if (![active_ containsObject:task]) return NO;
  [active_ removeObject:task];
  return YES;
}

- (kestrova::shell::SchemeResponder)responderFor:(id<WKURLSchemeTask>)task {
  __weak KestrovaSchemeHandler* weak_self = self;
  return kestrova::shell::SchemeResponder(
      [weak_self, task](HttpResponse response) {
        __weak KestrovaSchemeHandler* owner = weak_self;
        on_main_thread(^{
          if ([owner takeTask:task]) finish(task, response);
        });
      },
      [weak_self, task] {
        __weak KestrovaSchemeHandler* owner = weak_self;
        on_main_thread(^{
          if ([owner takeTask:task]) fail(task, "the host does not answer this request");
        });
      });
}

- (void)serve:(HttpRequest)request
      forTask:(id<WKURLSchemeTask>)task
      webView:(WKWebView*)webView
      respond:(kestrova::shell::SchemeResponder)respond {
  if (![active_ containsObject:task] || !handler_) return;  // stopped, or nobody serves it: it fails
  handler_(webView, std::move(request), std::move(respond));
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)task {
  [active_ addObject:task];
  NSURLRequest* request = [task request];
  HttpRequest http = request_head(request);
  kestrova::shell::SchemeResponder respond = [self responderFor:task];
  NSData* body_data = [request HTTPBody];
  NSInputStream* stream = body_data == nil ? [request HTTPBodyStream] : nil;
  if (stream == nil) {
    if (body_data != nil) http.body = body_prefix(body_data);
    [self serve:std::move(http) forTask:task webView:webView respond:std::move(respond)];
    return;
  }
  // A streamed body may come from a file or another process: it is read
  // off the main thread, and the request is served back on it.
  __weak KestrovaSchemeHandler* weak_self = self;
  __weak WKWebView* weak_view = webView;
  dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), ^{
    const std::optional<std::string> body = read_body_stream(stream);
    dispatch_async(dispatch_get_main_queue(), ^{
      KestrovaSchemeHandler* strong_self = weak_self;
      WKWebView* web_view = weak_view;
      // An unreadable body fails the request as its responder goes.
      if (!body || strong_self == nil || web_view == nil) return;
      HttpRequest with_body = http;
      with_body.body = *body;
      [strong_self serve:std::move(with_body) forTask:task webView:web_view respond:respond];
    });
  });
}

- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {
  [active_ removeObject:task];
}

@end
