// The web views' navigation delegate: the window's navigation rule, no
// downloads, and page-load progress, each told to the shell's side of the
// web view that asks.
#pragma once

#import <WebKit/WebKit.h>

// Every navigation the web view submits goes to the shell, with the frame it
// loads in and who asked for it, except a download, which is cancelled;
// every response is allowed, so one WebKit cannot show ends as a failed
// load. A failed load, and a page whose content process ended, come back as
// the shell decides.
@interface KestrovaNavigationDelegate : NSObject <WKNavigationDelegate>
@end
