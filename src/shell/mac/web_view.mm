#import "shell/mac/web_view.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#import "shell/mac/screen_coordinates.h"
#import "shell/mac/text.h"
#import "shell/mac/ui_delegate.h"
#include "shell/side_button.h"

namespace {

using kestrova::shell::ButtonPhase;
using kestrova::shell::FileDropSession;
using kestrova::shell::SideButton;

// AppKit numbers the back and forward buttons 3 and 4.
std::optional<SideButton> side_button_for_appkit_button(NSInteger button) {
  switch (button) {
    case 3: return SideButton::back;
    case 4: return SideButton::forward;
    default: return std::nullopt;
  }
}

// The buttons held now, from NSEvent's pressedMouseButtons (bit n is
// button n), with `button` as `phase` leaves it: the mask may not have
// caught up with the event being handled.
kestrova::shell::HeldButtons held_buttons(SideButton button, ButtonPhase phase) {
  const NSUInteger pressed = [NSEvent pressedMouseButtons];
  kestrova::shell::HeldButtons held{.primary = (pressed & (1U << 0)) != 0,
                                    .secondary = (pressed & (1U << 1)) != 0,
                                    .auxiliary = (pressed & (1U << 2)) != 0,
                                    .back = (pressed & (1U << 3)) != 0,
                                    .forward = (pressed & (1U << 4)) != 0};
  (button == SideButton::back ? held.back : held.forward) = phase == ButtonPhase::down;
  return held;
}

kestrova::shell::Modifiers dom_modifiers(NSEventModifierFlags flags) {
  return {.ctrl = (flags & NSEventModifierFlagControl) != 0,
          .alt = (flags & NSEventModifierFlagOption) != 0,
          .shift = (flags & NSEventModifierFlagShift) != 0,
          .meta = (flags & NSEventModifierFlagCommand) != 0};
}

// The absolute paths of the file URLs a drag carries.
std::vector<std::string> dragged_paths(id<NSDraggingInfo> drag) {
  NSArray* urls = [[drag draggingPasteboard] readObjectsForClasses:@[ [NSURL class] ]
                                                           options:@{NSPasteboardURLReadingFileURLsOnlyKey : @YES}];
  std::vector<std::string> paths;
  for (NSURL* url in urls) {
    if (const char* path = [url fileSystemRepresentation]) paths.emplace_back(path);
  }
  return paths;
}

// A drag has no identity of its own; its sequence number is unique while it lasts.
FileDropSession::DragId drag_id(id<NSDraggingInfo> drag) {
  return static_cast<FileDropSession::DragId>([drag draggingSequenceNumber]);
}

}  // namespace

@implementation KestrovaWebView {
  std::function<void(const kestrova::shell::FileDropEvent&)> file_drop_;
  FileDropSession drops_;
  KestrovaNavigationDelegate* navigation_delegate_;
  KestrovaUIDelegate* ui_delegate_;
}

- (instancetype)initWithFrame:(NSRect)frame
                configuration:(WKWebViewConfiguration*)configuration
                        hooks:(kestrova::shell::mac::WebViewHooks)hooks {
  if ((self = [super initWithFrame:frame configuration:configuration])) {
    file_drop_ = std::move(hooks.file_drop);
    navigation_delegate_ = [[KestrovaNavigationDelegate alloc] initWithHooks:std::move(hooks.navigation)];
    ui_delegate_ = [[KestrovaUIDelegate alloc] init];
    [self setNavigationDelegate:navigation_delegate_];
    [self setUIDelegate:ui_delegate_];
  }
  return self;
}

- (BOOL)acceptsFirstMouse:(NSEvent*)event {
  return NO;
}

// A point of the window in this view, measured from its top-left corner.
- (NSPoint)topLeftPointFromWindow:(NSPoint)point {
  NSPoint local = [self convertPoint:point fromView:nil];
  if (![self isFlipped]) local.y = NSHeight([self bounds]) - local.y;
  return local;
}

// Side buttons -------------------------------------------------------------

// This view's top-left corner on the screen, origin top left.
- (NSPoint)screenOrigin {
  const NSRect in_window = [self convertRect:[self bounds] toView:nil];
  const NSRect on_screen = [[self window] convertRectToScreen:in_window];
  return kestrova::shell::mac::top_left_point(NSMakePoint(NSMinX(on_screen), NSMaxY(on_screen)));
}

// Sends `event` to the page as a side-button event; NO when it is not one.
- (BOOL)sendSideButton:(NSEvent*)event phase:(ButtonPhase)phase {
  const std::optional<SideButton> button = side_button_for_appkit_button([event buttonNumber]);
  if (!button) return NO;
  const NSPoint pointer = [self topLeftPointFromWindow:[event locationInWindow]];
  const NSPoint origin = [self screenOrigin];
  const kestrova::shell::SideButtonEvent dom_event{
      .phase = phase,
      .button = *button,
      .held = held_buttons(*button, phase),
      .x = pointer.x,
      .y = pointer.y,
      .view_screen_x = std::llround(origin.x),
      .view_screen_y = std::llround(origin.y),
      .click_count = static_cast<int>([event clickCount]),
      .modifiers = dom_modifiers([event modifierFlags]),
  };
  [self evaluateJavaScript:kestrova::shell::mac::ns_string(kestrova::shell::side_button_script(dom_event))
         completionHandler:nil];
  return YES;
}

- (void)otherMouseDown:(NSEvent*)event {
  if ([event type] == NSEventTypeOtherMouseDown && [self sendSideButton:event phase:ButtonPhase::down]) return;
  [super otherMouseDown:event];
}

- (void)otherMouseUp:(NSEvent*)event {
  if ([event type] == NSEventTypeOtherMouseUp && [self sendSideButton:event phase:ButtonPhase::up]) return;
  [super otherMouseUp:event];
}

// Drags --------------------------------------------------------------------

- (void)relayDrops:(const FileDropSession::Step&)step {
  if (!file_drop_) return;
  for (const kestrova::shell::FileDropEvent& event : step.events) file_drop_(event);
}

- (kestrova::shell::Point)dropPosition:(id<NSDraggingInfo>)drag {
  const NSPoint point = [self topLeftPointFromWindow:[drag draggingLocation]];
  return kestrova::shell::drop_position(point.x, point.y);
}

// AppKit hands over the pasteboard at once: a drag's paths are read where
// the session asks for them.
- (void)relayMotion:(id<NSDraggingInfo>)drag paths:(std::vector<std::string>)paths {
  const FileDropSession::DragId id = drag_id(drag);
  FileDropSession::Step step = drops_.motion(id, [self dropPosition:drag], !paths.empty());
  [self relayDrops:step];
  if (step.fetch_paths) [self relayDrops:drops_.paths_received(id, std::move(paths))];
}

- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)sender {
  [self relayMotion:sender paths:dragged_paths(sender)];
  return NSDragOperationCopy;
}

- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)sender {
  [self relayMotion:sender paths:{}];
  return NSDragOperationCopy;
}

- (BOOL)performDragOperation:(id<NSDraggingInfo>)sender {
  [self relayDrops:drops_.drop(drag_id(sender), [self dropPosition:sender])];
  return YES;
}

// AppKit sends no exit before a drop, so a leave is final at once.
- (void)draggingExited:(id<NSDraggingInfo>)sender {
  [self relayDrops:drops_.leave(drag_id(sender))];
  [self relayDrops:drops_.settle_leave()];
}

@end
