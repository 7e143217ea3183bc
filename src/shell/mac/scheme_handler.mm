#import "shell/mac/scheme_handler.h"

#include <dispatch/dispatch.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#import "shell/mac/text.h"
#import "shell/mac/web_view.h"
#include "shell/platform.h"
#include "shell/web_view/web_view.h"

@interface KestrovaSchemeHandler ()
// Whether `task` may still be answered; it may be only once.
- (BOOL)takeTask:(id<WKURLSchemeTask>)task;
@end

namespace {

namespace mac = kestrova::shell::mac;
using kestrova::core::HttpRequest;
using kestrova::core::HttpResponse;
using kestrova::shell::PendingPageRequest;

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

// A task WebKit started, as the shell finishes it.
class UrlSchemeTask final : public kestrova::shell::SchemeTask {
 public:
  UrlSchemeTask(KestrovaSchemeHandler* handler, id<WKURLSchemeTask> task) : handler_(handler), task_(task) {}
  ~UrlSchemeTask() override {
    // The last reference to WebKit's task goes on the main thread.
    kestrova::shell::on_main_thread([task = task_] { (void)task; });
  }
  UrlSchemeTask(const UrlSchemeTask&) = delete;
  UrlSchemeTask& operator=(const UrlSchemeTask&) = delete;

  void finish(const HttpResponse& response) override {
    if (![handler_ takeTask:task_]) return;
    NSHTTPURLResponse* answer = [[NSHTTPURLResponse alloc] initWithURL:[[task_ request] URL]
                                                            statusCode:response.status
                                                           HTTPVersion:@"HTTP/1.1"
                                                          headerFields:header_fields(response.headers)];
    if (answer == nil) return fail_task("the answer is not a valid HTTP response");
    [task_ didReceiveResponse:answer];
    [task_ didReceiveData:[NSData dataWithBytes:response.body.data() length:response.body.size()]];
    [task_ didFinish];
  }

  void fail(std::string_view reason) override {
    if ([handler_ takeTask:task_]) fail_task(reason);
  }

 private:
  void fail_task(std::string_view reason) {
    [task_ didFailWithError:[NSError errorWithDomain:NSURLErrorDomain
                                                code:NSURLErrorResourceUnavailable
                                            userInfo:@{NSLocalizedDescriptionKey : mac::ns_string(reason)}]];
  }

  KestrovaSchemeHandler* handler_;
  id<WKURLSchemeTask> task_;
};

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

// Adds a body WebKit holds whole, as far as the request wants it.
void add_body(PendingPageRequest& request, NSData* body) {
  const auto* bytes = static_cast<const char*>([body bytes]);
  const std::size_t size = [body length];
  std::size_t offset = 0;
  for (;;) {
    const std::size_t take = std::min(request.wanted(), size - offset);
    if (request.add_body({bytes + offset, take})) return;
    offset += take;
  }
}

// Reads a streamed body as far as the request wants it; false when it
// cannot be read. Blocks: never on the main thread.
bool read_body(PendingPageRequest& request, NSInputStream* stream) {
  std::string chunk;
  [stream open];
  for (;;) {
    chunk.resize(request.wanted());
    const NSInteger read = chunk.empty() ? 0
                                         : [stream read:reinterpret_cast<std::uint8_t*>(chunk.data())
                                              maxLength:chunk.size()];
    if (read < 0) break;
    chunk.resize(static_cast<std::size_t>(read));
    if (request.add_body(chunk)) {
      [stream close];
      return true;
    }
  }
  [stream close];
  return false;
}

}  // namespace

@implementation KestrovaSchemeHandler {
  mac::ShellScheme scheme_;
  // Tasks started and neither answered nor stopped. Main thread only.
  NSMutableSet* active_;
}

- (instancetype)initWithScheme:(mac::ShellScheme)scheme {
  if ((self = [super init])) {
    scheme_ = scheme;
    active_ = [NSMutableSet set];
  }
  return self;
}

- (BOOL)takeTask:(id<WKURLSchemeTask>)task {
  if (![active_ containsObject:task]) return NO;
  [active_ removeObject:task];
  return YES;
}

- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)task {
  [active_ addObject:task];
  NSURLRequest* request = [task request];
  if (scheme_ == mac::ShellScheme::local_content) {
    UrlSchemeTask answer(self, task);
    kestrova::shell::serve_local_content(mac::shell_web_view(webView).get(),
                                         mac::utf8([[request URL] absoluteString]), answer);
    return;
  }
  auto pending = kestrova::shell::receive_page_request(mac::shell_web_view(webView), request_head(request),
                                                       std::make_shared<UrlSchemeTask>(self, task));
  if (!pending) return;
  NSInputStream* stream = [request HTTPBodyStream];
  NSData* body = [request HTTPBody];
  // WebKit gives no body for an empty one, and early versions on macOS
  // (10.13 is the oldest this app runs on) none for any: the length the
  // page states tells which it was (serve).
  if (stream == nil && body == nil) return std::move(*pending).serve();
  if (stream == nil) {
    add_body(*pending, body);
    return std::move(*pending).serve();
  }
  // A streamed body may come from a file or another process: it is read
  // off the main thread, and the request served back on it. An unreadable
  // body fails the request as it goes.
  auto reading = std::make_shared<PendingPageRequest>(std::move(*pending));
  dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), ^{
    if (!read_body(*reading, stream)) return;
    dispatch_async(dispatch_get_main_queue(), ^{
      std::move(*reading).serve();
    });
  });
}

- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {
  [active_ removeObject:task];
}

@end
