#import "shell/mac/script_message_handler.h"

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
  shell->script_message(text, kestrova::shell::mac::utf8([[web_view URL] absoluteString]));
}

@end
