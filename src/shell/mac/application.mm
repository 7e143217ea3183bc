// The event loop: the shared NSApplication, its delegate, quitting and exit.
#import "shell/mac/application.h"

#include <csignal>
#include <optional>
#include <string_view>

#include "shell/app/app_life.h"
#include "shell/app/app_menu_bar.h"
#include "shell/app/app_state.h"
#import "shell/mac/application_delegate.h"
#import "shell/mac/backend.h"
#import "shell/mac/menu_bar.h"
#import "shell/mac/scheme_handler.h"
#import "shell/mac/screen_coordinates.h"
#import "shell/mac/script_message_handler.h"

@implementation KestrovaApplication

- (void)sendEvent:(NSEvent*)event {
  if ([event type] == NSEventTypeKeyUp && ([event modifierFlags] & NSEventModifierFlagCommand) != 0) {
    [[self keyWindow] sendEvent:event];
    return;
  }
  [super sendEvent:event];
}

@end

namespace kestrova::shell {

Status start_backend(AppHandle& app) {
  // Asked first, so that the shared application is of this class.
  NSApplication* application = [KestrovaApplication sharedApplication];
  auto backend = std::make_shared<mac::Backend>();
  app.internals().platform = backend;

  const std::optional<std::string> running_name = mac::running_application_name();
  MenuBarModel model =
      menu_bar_model(app.settings(), running_name ? std::optional<std::string_view>(*running_name) : std::nullopt);
  if (auto installed = mac::install_menu_bar(model.menu, app); !installed) return installed.error();
  backend->about = std::move(model.about);

  backend->local_content = [[KestrovaSchemeHandler alloc] initWithScheme:mac::ShellScheme::local_content];
  backend->page_requests = [[KestrovaSchemeHandler alloc] initWithScheme:mac::ShellScheme::page_requests];
  backend->messages = [[KestrovaScriptMessageHandler alloc] init];
  backend->delegate = [[KestrovaApplicationDelegate alloc] initWithActivation:menu::ActivationState{} app:app];
  [application setDelegate:backend->delegate];
  return Ok{};
}

}  // namespace kestrova::shell

namespace kestrova::shell::mac {

int Backend::run_loop() {
  for (int signal_number : QuitSignals) {
    // Ignored, or its default action would end the process before the
    // source hears it.
    std::signal(signal_number, SIG_IGN);
    dispatch_source_t source = dispatch_source_create(DISPATCH_SOURCE_TYPE_SIGNAL,
                                                      static_cast<uintptr_t>(signal_number), 0,
                                                      dispatch_get_main_queue());
    dispatch_source_set_event_handler(source, ^{
      [[NSApplication sharedApplication] terminate:nil];
    });
    dispatch_resume(source);
    quit_signals.push_back(source);
  }
  // Returns only after end_loop; a terminate request ends the process
  // inside it, after the delegate has told the shell.
  [[NSApplication sharedApplication] run];
  for (dispatch_source_t source : quit_signals) dispatch_source_cancel(source);
  quit_signals.clear();
  for (int signal_number : QuitSignals) std::signal(signal_number, SIG_DFL);
  return 0;
}

// A terminate request, never deferred: the delegate does not answer
// applicationShouldTerminate:.
void Backend::quit() { [[NSApplication sharedApplication] terminate:nil]; }

std::vector<MonitorInfo> Backend::monitors() const { return mac::monitors(); }

std::optional<Point> Backend::cursor_position() const { return mac::cursor_position(); }

void end_loop() {
  NSApplication* application = [NSApplication sharedApplication];
  [application stop:nil];
  // stop: takes effect once the loop has handled an event: one that does
  // nothing, in case none is on its way.
  [application postEvent:[NSEvent otherEventWithType:NSEventTypeApplicationDefined
                                            location:NSZeroPoint
                                       modifierFlags:0
                                           timestamp:0
                                        windowNumber:0
                                             context:nil
                                             subtype:0
                                               data1:0
                                               data2:0]
                 atStart:NO];
}

}  // namespace kestrova::shell::mac
