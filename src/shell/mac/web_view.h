// The web view of every window: WKWebView with its delegates and the
// shell's handling of drags, side buttons and the first click.
#pragma once

#import <WebKit/WebKit.h>

#include <functional>

#include "shell/file_drop.h"
#import "shell/mac/navigation_delegate.h"

namespace kestrova::shell::mac {

struct WebViewHooks {
  // For its navigation delegate, which the web view keeps, as it does its
  // UI delegate (WebKit holds both weakly).
  NavigationHooks navigation;
  // Every drag over the web view, as the shell's file-drop events, on the
  // main thread. The page sees no drag at all.
  std::function<void(const FileDropEvent&)> file_drop;
};

}  // namespace kestrova::shell::mac

// - A click on an inactive window only activates it; the page never sees it.
// - Every drag is claimed: WebKit is never told of one, and the hooks hear
//   of it instead.
// - The mouse's back and forward buttons (AppKit's 3 and 4) reach the page
//   as the shell's side-button events, and move through its history unless
//   the page cancels the release. Other buttons go to WebKit as usual.
@interface KestrovaWebView : WKWebView
- (instancetype)initWithFrame:(NSRect)frame
                configuration:(WKWebViewConfiguration*)configuration
                        hooks:(kestrova::shell::mac::WebViewHooks)hooks;
@end
