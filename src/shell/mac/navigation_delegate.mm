#import "shell/mac/navigation_delegate.h"

#include <memory>
#include <string>

#import "shell/mac/text.h"
#import "shell/mac/web_view.h"
#include "shell/web_view/web_view.h"

namespace {

using kestrova::shell::NavigationAnswer;
using kestrova::shell::NavigationInitiator;
using kestrova::shell::NavigationTarget;

std::string url_of(WKWebView* web_view) { return kestrova::shell::mac::utf8([[web_view URL] absoluteString]); }

// WebKit reports a load's failure with the URL loading system's codes.
kestrova::shell::LoadFailure load_failure(NSError* error) {
  using kestrova::shell::LoadFailure;
  if (![[error domain] isEqualToString:NSURLErrorDomain]) return LoadFailure::other;
  switch ([error code]) {
    case NSURLErrorCannotConnectToHost: return LoadFailure::refused;
    case NSURLErrorNotConnectedToInternet: return LoadFailure::unreachable;
    case NSURLErrorCannotFindHost:
    case NSURLErrorDNSLookupFailed: return LoadFailure::name_not_resolved;
    case NSURLErrorTimedOut: return LoadFailure::timed_out;
    case NSURLErrorNetworkConnectionLost: return LoadFailure::connection_lost;
    case NSURLErrorSecureConnectionFailed: return LoadFailure::tls_handshake;
    case NSURLErrorServerCertificateHasBadDate:
    case NSURLErrorServerCertificateUntrusted:
    case NSURLErrorServerCertificateHasUnknownRoot:
    case NSURLErrorServerCertificateNotYetValid: return LoadFailure::certificate;
    default: return LoadFailure::other;
  }
}

// WKWebView shows nothing of its own for a failed load: the page before it
// stays unless the shell shows its notice.
void report_failure(WKWebView* web_view, NSError* error) {
  const auto shell = kestrova::shell::mac::shell_web_view(web_view);
  if (!shell) return;
  id failing = [[error userInfo] objectForKey:NSURLErrorFailingURLErrorKey];
  const std::string address = [failing isKindOfClass:[NSURL class]]
                                  ? kestrova::shell::mac::utf8([static_cast<NSURL*>(failing) absoluteString])
                                  : url_of(web_view);
  shell->page_failed(load_failure(error), address, kestrova::shell::mac::utf8([error localizedDescription]));
}

// WKNavigationAction has no targetFrame for a new window, and says whether
// the frame it loads in is the main one.
NavigationTarget target_of(WKNavigationAction* action) {
  WKFrameInfo* frame = [action targetFrame];
  if (frame == nil) return NavigationTarget::new_window;
  return [frame isMainFrame] ? NavigationTarget::main_frame : NavigationTarget::subframe;
}

// What WKNavigationAction tells of the user: a link activated, a form sent.
// It does not tell whether the user or the page's script activated the
// link or sent the form (a.click(), form.submit()), nor whether a script's
// navigation follows the user's click (WebKit keeps that to itself): such a
// navigation counts as the page's own.
NavigationInitiator initiator_of(WKNavigationAction* action) {
  switch ([action navigationType]) {
    case WKNavigationTypeLinkActivated: return NavigationInitiator::user_link;
    case WKNavigationTypeFormSubmitted: return NavigationInitiator::user;
    default: return NavigationInitiator::page;
  }
}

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
  if (!shell) {
    decisionHandler(WKNavigationActionPolicyCancel);
    return;
  }
  NSURLRequest* request = [navigationAction request];
  const NavigationAnswer answer = shell->navigation(kestrova::shell::mac::utf8([[request URL] absoluteString]),
                                                    target_of(navigationAction), initiator_of(navigationAction));
  // The engine tells the frame, so the shell never asks for it.
  decisionHandler(answer.act == NavigationAnswer::Act::load ? WKNavigationActionPolicyAllow
                                                            : WKNavigationActionPolicyCancel);
  if (answer.act == NavigationAnswer::Act::load_in_window) {
    kestrova::shell::mac::load_instead(webView, request, *answer.instead);
  }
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
  report_failure(webView, error);
}

- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error {
  report_failure(webView, error);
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
