// The web view of every window: WKWebView with the portal's configuration
// and delegates, and the shell's handling of side buttons and drags.
#pragma once

#import <WebKit/WebKit.h>

#include <memory>

#include "core/result.h"
#include "shell/web_view/web_view.h"

namespace kestrova::shell::mac {
struct Backend;
}  // namespace kestrova::shell::mac

// - A click on an inactive window only activates it (AppKit's way, which
//   AppKit carries out itself); the page never sees it.
// - Every drag is the shell's: WebKit is never told of one, and the pages'
//   listeners hear of it as file-drop events instead.
// - The mouse's back and forward buttons go to the shell's pointer buttons
//   (AppKit numbers them 3 and 4) and reach the page as its side-button
//   events. Other buttons go to WebKit as usual.
// - It keeps the left mouse-down a page's request to drag the window starts
//   from (the request comes after it).
// - Its context menu loses the items that cannot work here
//   (web_view/context_menu.h), from macOS 11 on.
@interface KestrovaWebView : WKWebView
// Moves the window from the mouse-down the page's request came after, used
// up, and tells the page of its release; refused with no press held.
- (kestrova::Status)dragWindow;
@end

namespace kestrova::shell::mac {

// Makes the web view for `web_view`, the shell's side of it, on a
// configuration of its own (the portal's web view settings, its page
// scripts, the backend's handlers), and attaches its NativeWebView. The web
// view keeps `web_view` for as long as it lives and hands it every request
// of the engine.
KestrovaWebView* make_web_view(const Backend& backend, std::shared_ptr<WebView> web_view);

// The shell's side of `web_view`, or nullptr for a web view the shell does
// not serve.
std::shared_ptr<WebView> shell_web_view(WKWebView* web_view);

// The web view's main frame loads `address` instead of `request` (the
// address's https form, or a new window's address), with the request's own
// method, headers and body: a form goes as it was sent.
void load_instead(WKWebView* web_view, NSURLRequest* request, const core::Url& address);

}  // namespace kestrova::shell::mac
