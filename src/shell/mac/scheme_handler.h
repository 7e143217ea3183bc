// WebKit's side of the shell's URL schemes.
#pragma once

#import <WebKit/WebKit.h>

namespace kestrova::shell::mac {

enum class ShellScheme {
  local_content,  // served at once from the local asset table
  page_requests,  // page requests, with their bodies
};

}  // namespace kestrova::shell::mac

// One scheme's handler, shared by every web view: each task WebKit starts
// goes to the shell's side of the web view that started it, and the shell
// finishes it through a SchemeTask, unless WebKit stopped the task first,
// as it does when the page goes away: WebKit raises an exception when a
// stopped task is answered.
@interface KestrovaSchemeHandler : NSObject <WKURLSchemeHandler>
- (instancetype)initWithScheme:(kestrova::shell::mac::ShellScheme)scheme;
@end
