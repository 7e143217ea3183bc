#import "shell/mac/application_delegate.h"

#include <string>
#include <utility>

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
  kestrova::shell::mac::ApplicationEvents events_;
}

- (instancetype)initWithActivation:(const kestrova::menu::ActivationState&)activation
                            events:(kestrova::shell::mac::ApplicationEvents)events {
  if ((self = [super init])) {
    activation_ = activation;
    events_ = std::move(events);
  }
  return self;
}

- (void)applicationDidFinishLaunching:(NSNotification*)notification {
  NSApplication* application = [NSApplication sharedApplication];
  [application setActivationPolicy:appkit_policy(activation_.policy)];
  for (NSWindow* window in [application windows]) {
    if ([window isVisible]) [window makeKeyAndOrderFront:nil];
  }
  [application activateIgnoringOtherApps:activation_.activate_at_launch];
  // An application without a Dock icon is an accessory: windows only.
  if (!activation_.dock_icon_visible) {
    [application setActivationPolicy:NSApplicationActivationPolicyAccessory];
  }
  if (events_.launched) events_.launched();
}

- (BOOL)applicationShouldHandleReopen:(NSApplication*)application hasVisibleWindows:(BOOL)flag {
  if (events_.reopen) events_.reopen(flag);
  return kestrova::menu::on_reopen(flag).handle_reopen;
}

- (void)application:(NSApplication*)application openURLs:(NSArray<NSURL*>*)urls {
  std::vector<std::string> texts;
  for (NSURL* url in urls) texts.push_back(utf8([url absoluteString]));
  if (events_.opened) events_.opened(kestrova::menu::parse_opened_urls(texts));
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
  if (events_.opened) events_.opened(std::move(opened));
  return YES;
}

- (BOOL)applicationSupportsSecureRestorableState:(NSApplication*)application {
  return YES;
}

- (void)applicationWillTerminate:(NSNotification*)notification {
  // Released first, so nothing reaches the shell after its exit event.
  kestrova::shell::mac::ApplicationEvents events = std::exchange(events_, {});
  if (events.will_terminate) events.will_terminate();
}

@end
