#import "shell/mac/navigation_delegate.h"

#include <optional>
#include <utility>

#import "shell/mac/text.h"
#include "shell/web_content.h"

using kestrova::shell::PageLoadPhase;

@implementation KestrovaNavigationDelegate {
  kestrova::shell::mac::NavigationHooks hooks_;
  kestrova::shell::PageLoadTracker loads_;
}

- (instancetype)initWithHooks:(kestrova::shell::mac::NavigationHooks)hooks {
  if ((self = [super init])) hooks_ = std::move(hooks);
  return self;
}

- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  // No download is ever accepted (a link with a download attribute, say).
  // Before 11.3 no action is marked as one.
  if (@available(macOS 11.3, *)) {
    if ([navigationAction shouldPerformDownload]) {
      decisionHandler(WKNavigationActionPolicyCancel);
      return;
    }
  }
  const std::string address = kestrova::shell::mac::utf8([[[navigationAction request] URL] absoluteString]);
  const kestrova::shell::NavigationHandler handler =
      hooks_.navigation_handler ? hooks_.navigation_handler() : kestrova::shell::NavigationHandler{};
  decisionHandler(kestrova::shell::decide_navigation(address, handler) ? WKNavigationActionPolicyAllow
                                                                      : WKNavigationActionPolicyCancel);
}

// Allowed whether or not WebKit can show it: the download answer is for a
// download hook, and there is none.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  decisionHandler(WKNavigationResponsePolicyAllow);
}

- (void)reportPageLoad:(std::optional<PageLoadPhase>)phase of:(WKWebView*)webView {
  if (!phase || !hooks_.page_load) return;
  hooks_.page_load(*phase, kestrova::shell::mac::utf8([[webView URL] absoluteString]));
}

- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  [self reportPageLoad:loads_.committed() of:webView];
}

- (void)webView:(WKWebView*)webView didFinishNavigation:(WKNavigation*)navigation {
  [self reportPageLoad:loads_.finished() of:webView];
}

- (void)webView:(WKWebView*)webView didFailNavigation:(WKNavigation*)navigation withError:(NSError*)error {
  loads_.failed();
}

// Implemented, and empty, so that WebKit does not reload the page by itself:
// a page whose content process ended stays as it is.
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
}

// Only a download answer makes a download, and none is given; one that
// starts all the same is cancelled before it writes anything.
- (void)webView:(WKWebView*)webView
    navigationAction:(WKNavigationAction*)navigationAction
    didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3)) {
  [download cancel:nil];
}

- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)navigationResponse
     didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3)) {
  [download cancel:nil];
}

@end
