#import "shell/mac/script_message_handler.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#import "shell/mac/text.h"
#import "shell/mac/web_view.h"
#include "shell/bridge/script_message.h"
#include "shell/web_view/web_view.h"

namespace {

// A posted body, converted only when the shell asks for its text.
class PostedBody final : public kestrova::shell::PostedMessage {
 public:
  explicit PostedBody(id body) : string_([body isKindOfClass:[NSString class]] ? body : nil) {}

  std::optional<std::size_t> length() const override {
    if (string_ == nil) return std::nullopt;
    // NSString keeps its length in UTF-16 code units: reading it converts nothing.
    return static_cast<std::size_t>([string_ length]);
  }

  std::string text() const override { return kestrova::shell::mac::utf8(string_); }

 private:
  NSString* string_;
};

}  // namespace

@implementation KestrovaScriptMessageHandler

- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message {
  WKWebView* web_view = [message webView];
  const std::shared_ptr<kestrova::shell::WebView> shell = kestrova::shell::mac::shell_web_view(web_view);
  if (!shell) return;
  // Judged by the frame that posted it, which may be a frame of another
  // origin inside the page.
  WKFrameInfo* frame = [message frameInfo];
  WKSecurityOrigin* origin = [frame securityOrigin];
  shell->frame_script_message(
      PostedBody([message body]),
      {.url = kestrova::shell::mac::utf8([[[frame request] URL] absoluteString]),
       .origin_scheme = kestrova::shell::mac::utf8([origin protocol]),
       .origin_host = kestrova::shell::mac::utf8([origin host]),
       .origin_port = static_cast<std::uint16_t>(std::clamp<NSInteger>([origin port], 0, UINT16_MAX))});
}

@end
