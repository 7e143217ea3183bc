#import "shell/mac/application.h"

@implementation KestrovaApplication

- (void)sendEvent:(NSEvent*)event {
  if ([event type] == NSEventTypeKeyUp && ([event modifierFlags] & NSEventModifierFlagCommand) != 0) {
    [[self keyWindow] sendEvent:event];
    return;
  }
  [super sendEvent:event];
}

@end
