#import "shell/mac/script_message_handler.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#import "shell/mac/text.h"
#import "shell/mac/web_view.h"
#include "shell/web_view/web_view.h"

@implementation KestrovaScriptMessageHandler

- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message {
  WKWebView* web_view = [message webView];
  const std::shared_ptr<kestrova::shell::WebView> shell = kestrova::shell::mac::shell_web_view(web_view);
  if (!shell) return;
  std::optional<std::string> text;
  id body = [message body];
  if ([body isKindOfClass:[NSString class]]) text = kestrova::shell::mac::utf8(body);
  // Judged by the frame that posted it, which may be a frame of another
  // origin inside the page.
  WKFrameInfo* frame = [message frameInfo];
  WKSecurityOrigin* origin = [frame securityOrigin];
  shell->frame_script_message(
      text, {.url = kestrova::shell::mac::utf8([[[frame request] URL] absoluteString]),
             .origin_scheme = kestrova::shell::mac::utf8([origin protocol]),
             .origin_host = kestrova::shell::mac::utf8([origin host]),
             .origin_port = static_cast<std::uint16_t>(std::clamp<NSInteger>([origin port], 0, UINT16_MAX))});
}

@end
