// The application object: NSApplication with one change to event dispatch.
#pragma once

#import <AppKit/AppKit.h>

// AppKit keeps the release of a key pressed with Command from the key
// window; this hands every such key-up straight to the key window, and
// drops it when there is none, so the web view sees the release of a
// shortcut key too. Made the shared application by calling its
// sharedApplication before anything else asks for NSApp.
@interface KestrovaApplication : NSApplication
@end
