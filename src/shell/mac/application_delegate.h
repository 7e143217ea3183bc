// The shared NSApplication's delegate: each of AppKit's application-level
// requests becomes one call of the shell's app/app_life.h.
#pragma once

#import <AppKit/AppKit.h>

#include "menu/activation.h"
#include "shell/app/app.h"

// Implements no applicationShouldTerminate:, so a terminate request (Quit,
// Command-Q, logout, a quit signal) is never deferred or cancelled.
@interface KestrovaApplicationDelegate : NSObject <NSApplicationDelegate>
- (instancetype)initWithActivation:(const kestrova::menu::ActivationState&)activation
                               app:(const kestrova::shell::AppHandle&)app;
@end
