// The AppKit + WebKit backend's state behind the application handle.
#pragma once

#import <AppKit/AppKit.h>
#include <dispatch/dispatch.h>

#include <memory>
#include <optional>
#include <vector>

#include "menu/app_menu.h"
#include "shell/app/app.h"
#include "shell/platform.h"

@class KestrovaApplicationDelegate;
@class KestrovaSchemeHandler;
@class KestrovaScriptMessageHandler;

namespace kestrova::shell::mac {

struct Backend final : Platform {
  // Held here: AppKit holds its delegate weakly.
  KestrovaApplicationDelegate* delegate = nil;
  // Shared by every web view's configuration: the two URL schemes' handlers
  // and the "ipc" script-message handler.
  KestrovaSchemeHandler* local_content = nil;
  KestrovaSchemeHandler* page_requests = nil;
  KestrovaScriptMessageHandler* messages = nil;
  // What the About panel shows.
  menu::AboutPanelInfo about;
  // QuitSignals' sources while the loop runs.
  std::vector<dispatch_source_t> quit_signals;

  std::shared_ptr<NativeWindow> make_window(const AppHandle& app, const WindowSpec& window_spec,
                                            std::shared_ptr<WebView> web_view) override;
  int run_loop() override;
  void quit() override;
  void show_about() override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<Point> cursor_position() const override;
};

// Ends the run loop as the last window goes: run_loop returns, status 0.
void end_loop();

}  // namespace kestrova::shell::mac
