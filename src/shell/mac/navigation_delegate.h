// The web view's navigation delegate: the window's navigation rule, no
// downloads, and page-load progress.
#pragma once

#import <WebKit/WebKit.h>

#include <functional>
#include <string>

#include "shell/app.h"

namespace kestrova::shell::mac {

struct NavigationHooks {
  // The handler of the web view's window, asked for at each decision (a
  // handler may close its window). A window that is gone must give one
  // that refuses.
  std::function<NavigationHandler()> navigation_handler;
  // The web view committed a page (started) or finished loading it.
  std::function<void(PageLoadPhase phase, std::string url)> page_load;
};

}  // namespace kestrova::shell::mac

// Every navigation the web view submits goes to decide_navigation, except a
// download, which is cancelled; every response is allowed, so one WebKit
// cannot show ends as a failed load. A crashed page is left as it is.
@interface KestrovaNavigationDelegate : NSObject <WKNavigationDelegate>
- (instancetype)initWithHooks:(kestrova::shell::mac::NavigationHooks)hooks;
@end
