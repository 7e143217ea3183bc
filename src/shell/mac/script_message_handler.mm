#import "shell/mac/script_message_handler.h"

#include <utility>

#import "shell/mac/text.h"

@implementation KestrovaScriptMessageHandler {
  kestrova::shell::mac::ScriptMessageReceiver receiver_;
}

- (instancetype)initWithReceiver:(kestrova::shell::mac::ScriptMessageReceiver)receiver {
  if ((self = [super init])) receiver_ = std::move(receiver);
  return self;
}

- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message {
  WKWebView* web_view = [message webView];
  if (!receiver_ || web_view == nil) return;
  std::optional<std::string> text;
  id body = [message body];
  if ([body isKindOfClass:[NSString class]]) text = kestrova::shell::mac::utf8(body);
  NSURL* frame_url = [[[message frameInfo] request] URL];
  receiver_(web_view, std::move(text), kestrova::shell::mac::utf8([frame_url absoluteString]));
}

@end
