// The shared NSApplication's delegate: answers AppKit's application-level
// requests from the neutral activation rules and tells the shell what it
// must hear of.
#pragma once

#import <AppKit/AppKit.h>

#include <functional>
#include <vector>

#include "core/url.h"
#include "menu/activation.h"

namespace kestrova::shell::mac {

// What the delegate passes on to the shell, all on the main thread.
struct ApplicationEvents {
  // Launching has finished and the application is active: the shell's ready.
  std::function<void()> launched;
  // The Dock icon was clicked while the application runs.
  std::function<void(bool has_visible_windows)> reopen;
  // URLs the system asked the application to open, those that parse.
  std::function<void(std::vector<core::Url>)> opened;
  // The run loop ends; the delegate passes on nothing after this.
  std::function<void()> will_terminate;
};

}  // namespace kestrova::shell::mac

// Implements no applicationShouldTerminate:, so a terminate request (Quit,
// Command-Q, logout) is never deferred or cancelled.
@interface KestrovaApplicationDelegate : NSObject <NSApplicationDelegate>
- (instancetype)initWithActivation:(const kestrova::menu::ActivationState&)activation
                            events:(kestrova::shell::mac::ApplicationEvents)events;
@end
