#import "shell/mac/navigation_delegate.h"

#include <memory>
#include <string>

#import "shell/mac/text.h"
#import "shell/mac/web_view.h"
#include "shell/web_view/web_view.h"

namespace {

std::string url_of(WKWebView* web_view) { return kestrova::shell::mac::utf8([[web_view URL] absoluteString]); }

}  // namespace

@implementation KestrovaNavigationDelegate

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
  // A web view the shell does not serve navigates nowhere.
  const std::shared_ptr<kestrova::shell::WebView> shell = kestrova::shell::mac::shell_web_view(webView);
  const std::string address = kestrova::shell::mac::utf8([[[navigationAction request] URL] absoluteString]);
  decisionHandler(shell && shell->navigation_allowed(address) ? WKNavigationActionPolicyAllow
                                                              : WKNavigationActionPolicyCancel);
}

// The shell shows what WebKit can show and fails the load of the rest
// (response_answer). Allowing does both: WebKit fails the load of a response
// it cannot show, and the page before it stays. The download answer is not
// given: it is for a download hook, and there is none.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  decisionHandler(WKNavigationResponsePolicyAllow);
}

- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation {
  if (const auto shell = kestrova::shell::mac::shell_web_view(webView)) shell->page_committed(url_of(webView));
}

- (void)webView:(WKWebView*)webView didFinishNavigation:(WKNavigation*)navigation {
  if (const auto shell = kestrova::shell::mac::shell_web_view(webView)) shell->page_finished(url_of(webView));
}

- (void)webView:(WKWebView*)webView didFailNavigation:(WKNavigation*)navigation withError:(NSError*)error {
  if (const auto shell = kestrova::shell::mac::shell_web_view(webView)) shell->page_failed();
}

- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error {
  if (const auto shell = kestrova::shell::mac::shell_web_view(webView)) shell->page_failed();
}

// WebKit gives no reason; the shell reloads the page, or shows its notice
// when the page keeps ending its process.
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  if (const auto shell = kestrova::shell::mac::shell_web_view(webView)) {
    shell->content_process_ended(kestrova::shell::ProcessEnd::unexplained);
  }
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
