// The NSWindow behind each of the shell's windows.
#pragma once

#import <AppKit/AppKit.h>

#include "shell/platform.h"

@class KestrovaWebView;

namespace kestrova::shell::mac {

// A window of the application and the web view in it.
struct WindowPeer final : NativeWindow {
  NSWindow* window = nil;
  KestrovaWebView* web_view = nil;
  // Held here: AppKit holds a window's delegate weakly.
  id<NSWindowDelegate> delegate = nil;

  WindowPeer() = default;
  WindowPeer(const WindowPeer&) = delete;
  WindowPeer& operator=(const WindowPeer&) = delete;
  ~WindowPeer() override;

  void present() override;
  void close() override;
  void destroy() override;
  void minimize() override;
  void toggle_maximized() override;
  void toggle_full_screen() override;
  WindowInfo info() const override;
  Status start_dragging() override;
  void show_notice(const WindowNotice& notice, std::function<void()> closed) override;
};

// The window's area below its title bar, in window coordinates.
NSRect page_area(NSWindow* window);

}  // namespace kestrova::shell::mac
