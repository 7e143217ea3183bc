#import "shell/mac/application_delegate.h"

#include <optional>
#include <string>
#include <utility>

#include "shell/app/app_life.h"
#import "shell/mac/text.h"

namespace {

using kestrova::menu::ActivationPolicy;
using kestrova::shell::mac::utf8;

NSApplicationActivationPolicy appkit_policy(ActivationPolicy policy) {
  switch (policy) {
    case ActivationPolicy::regular:
      return NSApplicationActivationPolicyRegular;
    case ActivationPolicy::accessory:
      return NSApplicationActivationPolicyAccessory;
    case ActivationPolicy::prohibited:
      return NSApplicationActivationPolicyProhibited;
  }
  return NSApplicationActivationPolicyRegular;
}

}  // namespace

@implementation KestrovaApplicationDelegate {
  kestrova::menu::ActivationState activation_;
  // Weak: the application's state holds this delegate. Reset once the loop
  // has ended, so that nothing reaches the shell after its exit event.
  std::optional<kestrova::shell::WeakAppHandle> app_;
}

- (instancetype)initWithActivation:(const kestrova::menu::ActivationState&)activation
                               app:(const kestrova::shell::AppHandle&)app {
  if ((self = [super init])) {
    activation_ = activation;
    app_.emplace(app);
  }
  return self;
}

- (std::optional<kestrova::shell::AppHandle>)app {
  return app_ ? app_->lock() : std::nullopt;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  NSApplication* application = [NSApplication sharedApplication];
  [application setActivationPolicy:appkit_policy(activation_.policy)];
  for (NSWindow* window in [application windows]) {
    if ([window isVisible]) [window makeKeyAndOrderFront:nil];
  }
  if (@available(macOS 14.0, *)) {
    // Activation is a request the system weighs from 14 on; the old call's
    // flag is ignored there.
    [application activate];
  } else {
    [application activateIgnoringOtherApps:activation_.activate_at_launch];
  }
  // An application without a Dock icon is an accessory: windows only.
  if (!activation_.dock_icon_visible) {
    [application setActivationPolicy:NSApplicationActivationPolicyAccessory];
  }
  if (auto app = [self app]) kestrova::shell::activated(*app);
}

- (BOOL)applicationShouldHandleReopen:(NSApplication*)application hasVisibleWindows:(BOOL)flag {
  auto app = [self app];
  return app ? kestrova::shell::reopened(*app, flag) : kestrova::menu::on_reopen(flag).handle_reopen;
}

- (void)application:(NSApplication*)application openURLs:(NSArray<NSURL*>*)urls {
  std::vector<std::string> texts;
  for (NSURL* url in urls) texts.push_back(utf8([url absoluteString]));
  if (auto app = [self app]) kestrova::shell::opened(*app, kestrova::menu::parse_opened_urls(texts));
}

- (BOOL)application:(NSApplication*)application willContinueUserActivityWithType:(NSString*)userActivityType {
  return kestrova::menu::will_continue_user_activity(utf8(userActivityType));
}

- (BOOL)application:(NSApplication*)application
    continueUserActivity:(NSUserActivity*)userActivity
      restorationHandler:(void (^)(NSArray<id<NSUserActivityRestoring>>* restorableObjects))restorationHandler {
  if (!kestrova::menu::will_continue_user_activity(utf8([userActivity activityType]))) return NO;
  NSURL* page = [userActivity webpageURL];
  if (page == nil) return NO;
  std::vector<kestrova::core::Url> opened = kestrova::menu::parse_opened_urls({utf8([page absoluteString])});
  if (opened.empty()) return NO;
  if (auto app = [self app]) kestrova::shell::opened(*app, std::move(opened));
  return YES;
}

- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)application {
  return YES;
}

// AppKit ends the process with status 0 after this.
- (void)applicationWillTerminate:(NSNotification*)notification {
  auto app = [self app];
  app_.reset();
  if (app) kestrova::shell::loop_ended(*app);
}

@end
