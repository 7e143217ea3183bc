#import "shell/mac/web_view.h"

#include <dispatch/dispatch.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#import "shell/mac/backend.h"
#import "shell/mac/menu_bar.h"
#import "shell/mac/navigation_delegate.h"
#import "shell/mac/network_watch.h"
#import "shell/mac/scheme_handler.h"
#import "shell/mac/screen_coordinates.h"
#import "shell/mac/script_message_handler.h"
#import "shell/mac/text.h"
#import "shell/mac/ui_delegate.h"
#import "shell/mac/web_view_configuration.h"
#include "shell/web_view/context_menu.h"
#include "shell/window/window_drag.h"

namespace {

namespace mac = kestrova::shell::mac;
using kestrova::shell::FileDropActs;
using kestrova::shell::FileDropRelay;
using kestrova::shell::PointerButtonReport;

// The primary, secondary and auxiliary buttons held, from NSEvent's
// pressedMouseButtons (bit n is button n).
kestrova::shell::HeldButtons held_buttons() {
  const NSUInteger pressed = [NSEvent pressedMouseButtons];
  return {.primary = (pressed & (1U << 0)) != 0,
          .secondary = (pressed & (1U << 1)) != 0,
          .auxiliary = (pressed & (1U << 2)) != 0};
}

kestrova::shell::Modifiers dom_modifiers(NSEventModifierFlags flags) {
  return {.ctrl = (flags & NSEventModifierFlagControl) != 0,
          .alt = (flags & NSEventModifierFlagOption) != 0,
          .shift = (flags & NSEventModifierFlagShift) != 0,
          .meta = (flags & NSEventModifierFlagCommand) != 0};
}

bool offers_files(id<NSDraggingInfo> drag) {
  return [[drag draggingPasteboard] availableTypeFromArray:@[ NSPasteboardTypeFileURL ]] != nil;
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
FileDropRelay::DragId drag_id(id<NSDraggingInfo> drag) {
  return static_cast<FileDropRelay::DragId>([drag draggingSequenceNumber]);
}

// An item of WKWebView's context menu as the shell tells items apart, by the
// identifier WebKit gives it (public from macOS 11).
kestrova::shell::ContextMenuEntry menu_entry(NSMenuItem* item) API_AVAILABLE(macos(11.0)) {
  using Action = kestrova::shell::ContextMenuAction;
  if ([item isSeparatorItem]) return std::nullopt;
  const struct {
    NSString* identifier;
    Action action;
  } known[] = {
      {WKMenuItemIdentifierOpenLink, Action::open_link},
      {WKMenuItemIdentifierOpenLinkInNewWindow, Action::open_link_in_new_window},
      {WKMenuItemIdentifierDownloadLinkedFile, Action::download_linked_file},
      {WKMenuItemIdentifierCopyLink, Action::copy_link},
      {WKMenuItemIdentifierOpenImageInNewWindow, Action::open_image_in_new_window},
      {WKMenuItemIdentifierDownloadImage, Action::download_image},
      {WKMenuItemIdentifierCopyImage, Action::copy_image},
      {WKMenuItemIdentifierOpenFrameInNewWindow, Action::open_frame_in_new_window},
      {WKMenuItemIdentifierOpenMediaInNewWindow, Action::open_media_in_new_window},
      {WKMenuItemIdentifierDownloadMedia, Action::download_media},
      {WKMenuItemIdentifierCopyMediaLink, Action::copy_media_address},
      {WKMenuItemIdentifierShowHideMediaControls, Action::media_controls},
      {WKMenuItemIdentifierToggleFullScreen, Action::media_controls},
      {WKMenuItemIdentifierGoBack, Action::go_back},
      {WKMenuItemIdentifierGoForward, Action::go_forward},
      {WKMenuItemIdentifierReload, Action::reload},
      {WKMenuItemIdentifierCopy, Action::editing},
      {WKMenuItemIdentifierPaste, Action::editing},
      {WKMenuItemIdentifierLookUp, Action::look_up},
      {WKMenuItemIdentifierSearchWeb, Action::look_up},
      {WKMenuItemIdentifierInspectElement, Action::inspect_element},
  };
  NSString* identifier = [item identifier];
  for (const auto& entry : known) {
    if ([identifier isEqualToString:entry.identifier]) return entry.action;
  }
  return Action::other;
}

// Takes out of `menu`, and of its submenus, what kept_context_menu_entries
// does not keep.
void keep_what_works(NSMenu* menu) API_AVAILABLE(macos(11.0)) {
  NSArray<NSMenuItem*>* items = [[menu itemArray] copy];
  std::vector<kestrova::shell::ContextMenuEntry> entries;
  for (NSMenuItem* item in items) entries.push_back(menu_entry(item));
  const std::vector<bool> kept = kestrova::shell::kept_context_menu_entries(entries);
  for (NSUInteger i = 0; i < [items count]; ++i) {
    NSMenuItem* item = [items objectAtIndex:i];
    if (!kept[i]) {
      [menu removeItem:item];
    } else if (NSMenu* submenu = [item submenu]) {
      keep_what_works(submenu);
    }
  }
}

}  // namespace

// A print dialog's answer to the page, once the dialog has closed.
@interface KestrovaPrintJob : NSObject
- (instancetype)initWithDone:(kestrova::shell::PrintDone)done;
- (void)reply:(kestrova::Status)status;
- (void)printOperationDidRun:(NSPrintOperation*)operation success:(BOOL)success contextInfo:(void*)contextInfo;
@end

@implementation KestrovaPrintJob {
  kestrova::shell::PrintDone done_;
}

- (instancetype)initWithDone:(kestrova::shell::PrintDone)done {
  if ((self = [super init])) done_ = std::move(done);
  return self;
}

- (void)reply:(kestrova::Status)status {
  done_(std::move(status));
}

- (void)printOperationDidRun:(NSPrintOperation*)operation success:(BOOL)success contextInfo:(void*)contextInfo {
  // The job held itself through the dialog; it lets go once it has answered.
  KestrovaPrintJob* job = (__bridge_transfer KestrovaPrintJob*)contextInfo;
  [job reply:kestrova::Ok{}];
}

@end

namespace {

// What the shell does to the web view.
class WebViewPeer final : public kestrova::shell::NativeWebView {
 public:
  explicit WebViewPeer(KestrovaWebView* web_view) : web_view_(web_view) {}

  kestrova::Status load(const kestrova::core::Url& url) override {
    NSURL* address = mac::ns_url(url);
    if (address == nil) return refused(url);
    [web_view_ loadRequest:[NSURLRequest requestWithURL:address]];
    return kestrova::Ok{};
  }

  kestrova::Status load_html(const std::string& html, const kestrova::core::Url& address) override {
    NSURL* base = mac::ns_url(address);
    if (base == nil) return refused(address);
    [web_view_ loadHTMLString:mac::ns_string(html) baseURL:base];
    return kestrova::Ok{};
  }

  void run_script(std::string script) override {
    [web_view_ evaluateJavaScript:mac::ns_string(script) completionHandler:nil];
  }

  // WKWebView has no public way to ask a page before it is closed (its
  // tryClose is private): the window closes at once.
  bool try_close() override { return false; }

  // Along the responder chain from the web view, as the Edit menu's items
  // send them: the window takes undo and redo.
  void run_editing_command(kestrova::shell::EditingCommand command) override {
    [web_view_ tryToPerform:mac::editing_selector(command) with:nil];
  }

  void print(kestrova::shell::PrintDone done) override {
    if (@available(macOS 11.0, *)) {
      KestrovaWebView* web_view = web_view_;
      NSWindow* window = [web_view window];
      if (web_view == nil || window == nil) {
        return done(kestrova::Error{"the web view is not in a window"});
      }
      KestrovaPrintJob* job = [[KestrovaPrintJob alloc] initWithDone:std::move(done)];
      // Not inside WebKit's handling of the request that asked.
      dispatch_async(dispatch_get_main_queue(), ^{
        NSPrintOperation* operation = [web_view printOperationWithPrintInfo:[NSPrintInfo sharedPrintInfo]];
        if (operation == nil) return [job reply:kestrova::Error{"the page cannot be printed"}];
        [operation runOperationModalForWindow:window
                                     delegate:job
                               didRunSelector:@selector(printOperationDidRun:success:contextInfo:)
                                  contextInfo:(__bridge_retained void*)job];
      });
      return;
    }
    // WKWebView prints from macOS 11 on.
    done(kestrova::Error{"printing needs macOS 11 or later"});
  }

 private:
  static kestrova::Error refused(const kestrova::core::Url& url) {
    return {"NSURL does not take the address " + url.href()};
  }

  // Weak: the web view holds the shell's side, which holds this.
  __weak KestrovaWebView* web_view_;
};

}  // namespace

@interface KestrovaWebView ()
- (instancetype)initWithFrame:(NSRect)frame
                configuration:(WKWebViewConfiguration*)configuration
                        shell:(std::shared_ptr<kestrova::shell::WebView>)shell;
- (std::shared_ptr<kestrova::shell::WebView>)shell;
@end

@implementation KestrovaWebView {
  std::shared_ptr<kestrova::shell::WebView> shell_;
  // Held here: WebKit holds its delegates weakly.
  KestrovaNavigationDelegate* navigation_delegate_;
  KestrovaUIDelegate* ui_delegate_;
  KestrovaNetworkWatch* network_watch_;
  kestrova::shell::WindowDragPress<NSEvent*> window_drag_press_;
}

- (instancetype)initWithFrame:(NSRect)frame
                configuration:(WKWebViewConfiguration*)configuration
                        shell:(std::shared_ptr<kestrova::shell::WebView>)shell {
  if ((self = [super initWithFrame:frame configuration:configuration])) {
    shell_ = std::move(shell);
    navigation_delegate_ = [[KestrovaNavigationDelegate alloc] init];
    ui_delegate_ = [[KestrovaUIDelegate alloc] init];
    [self setNavigationDelegate:navigation_delegate_];
    [self setUIDelegate:ui_delegate_];
    const std::weak_ptr<kestrova::shell::WebView> told = shell_;
    network_watch_ = [[KestrovaNetworkWatch alloc] initWithHandler:^(BOOL available) {
      if (const auto web_view = told.lock()) web_view->network_changed(available);
    }];
  }
  return self;
}

- (std::shared_ptr<kestrova::shell::WebView>)shell {
  return shell_;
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

// Window drags -------------------------------------------------------------

// Every left press passes here before WebKit has it.
- (void)mouseDown:(NSEvent*)event {
  window_drag_press_.pressed(event);
  [super mouseDown:event];
}

- (void)mouseUp:(NSEvent*)event {
  // The page heard of a dragged press's release when its drag started.
  if (window_drag_press_.released()) [super mouseUp:event];
}

- (kestrova::Status)dragWindow {
  // A release AppKit kept from the view (a tracking loop's) leaves the press
  // here: the button's state now tells.
  kestrova::Result<NSEvent*> press = window_drag_press_.take(([NSEvent pressedMouseButtons] & 1U) != 0);
  if (!press) return press.error();
  NSWindow* window = [self window];
  if (window == nil) return kestrova::Error{"the web view is not in a window"};
  // AppKit hands the drag to the window server and returns at once, and may
  // never send the release ("a mouse-up event may not get sent"): the page
  // hears of it now, or its button would stay pressed.
  [window performWindowDragWithEvent:*press];
  [super mouseUp:[NSEvent mouseEventWithType:NSEventTypeLeftMouseUp
                                    location:[*press locationInWindow]
                               modifierFlags:[*press modifierFlags]
                                   timestamp:[[NSProcessInfo processInfo] systemUptime]
                                windowNumber:[window windowNumber]
                                     context:nil
                                 eventNumber:[*press eventNumber]
                                  clickCount:[*press clickCount]
                                    pressure:0]];
  window_drag_press_.release_told();
  return kestrova::Ok{};
}

// Side buttons -------------------------------------------------------------

// This view's top-left corner on the screen, in points.
- (kestrova::shell::Point)screenOrigin {
  const NSRect on_screen = [[self window] convertRectToScreen:[self convertRect:[self bounds] toView:nil]];
  const kestrova::shell::Rect rect = mac::top_left_rect(on_screen);
  return {rect.x, rect.y};
}

// Tells the shell of a press or release; NO when it leaves it to WebKit.
- (BOOL)reportButton:(NSEvent*)event kind:(PointerButtonReport::Kind)kind {
  if (!shell_) return NO;
  const NSPoint in_window = [event locationInWindow];
  const NSPoint on_screen = mac::top_left_point(
      [[self window] convertRectToScreen:NSMakeRect(in_window.x, in_window.y, 0, 0)].origin);
  const PointerButtonReport report{
      .kind = kind,
      .button = static_cast<unsigned>([event buttonNumber]),
      .time_ms = static_cast<std::uint32_t>(std::llround([event timestamp] * 1000)),
      // AppKit keeps a first click from the view (acceptsFirstMouse:).
      .window_active = true,
      .screen_x = on_screen.x,
      .screen_y = on_screen.y,
      .view_on_screen = [self] { return [self screenOrigin]; },
      .held = held_buttons(),
      .modifiers = dom_modifiers([event modifierFlags]),
      .click_count = static_cast<int>([event clickCount]),
  };
  const kestrova::shell::PointerButtonAnswer answer = shell_->pointer_buttons().report(report);
  if (answer.activate_window) [[self window] makeKeyAndOrderFront:nil];
  if (answer.script) [self evaluateJavaScript:mac::ns_string(*answer.script) completionHandler:nil];
  return answer.claimed;
}

- (void)otherMouseDown:(NSEvent*)event {
  if (![self reportButton:event kind:PointerButtonReport::Kind::press]) [super otherMouseDown:event];
}

- (void)otherMouseUp:(NSEvent*)event {
  if (![self reportButton:event kind:PointerButtonReport::Kind::release]) [super otherMouseUp:event];
}

// The context menu ---------------------------------------------------------

// WebKit's menu, less what cannot work here. Its items carry identifiers the
// shell may read from macOS 11; before, the menu stays as WebKit made it.
- (void)willOpenMenu:(NSMenu*)menu withEvent:(NSEvent*)event {
  [super willOpenMenu:menu withEvent:event];
  if (@available(macOS 11.0, *)) keep_what_works(menu);
}

// Drags --------------------------------------------------------------------

// AppKit hands over the pasteboard at once: a drag's paths are read when
// the shell asks for them. A drop needs no finishing: AppKit finishes it
// when performDragOperation: returns.
- (void)apply:(const FileDropActs&)acts to:(id<NSDraggingInfo>)drag {
  if (acts.fetch_paths) [self apply:shell_->drops().paths_received(drag_id(drag), dragged_paths(drag)) to:drag];
  // AppKit reports no leave before a drop: a leave is final at once.
  if (acts.settle_leave_later) [self apply:shell_->drops().settle_leave() to:drag];
}

- (NSDragOperation)relayMotion:(id<NSDraggingInfo>)drag {
  if (shell_) {
    const NSPoint at = [self topLeftPointFromWindow:[drag draggingLocation]];
    [self apply:shell_->drops().motion(drag_id(drag), at.x, at.y, offers_files(drag)) to:drag];
  }
  return NSDragOperationCopy;
}

- (NSDragOperation)draggingEntered:(id<NSDraggingInfo>)sender {
  return [self relayMotion:sender];
}

- (NSDragOperation)draggingUpdated:(id<NSDraggingInfo>)sender {
  return [self relayMotion:sender];
}

- (BOOL)performDragOperation:(id<NSDraggingInfo>)sender {
  if (!shell_) return NO;
  const NSPoint at = [self topLeftPointFromWindow:[sender draggingLocation]];
  [self apply:shell_->drops().drop(drag_id(sender), at.x, at.y) to:sender];
  return YES;
}

// AppKit may send no sender: the leave is then the drag in progress's.
- (void)draggingExited:(id<NSDraggingInfo>)sender {
  if (!shell_) return;
  const auto drag = sender != nil ? std::optional(drag_id(sender)) : std::nullopt;
  [self apply:shell_->drops().leave(drag) to:sender];
}

@end

namespace kestrova::shell::mac {

KestrovaWebView* make_web_view(const Backend& backend, std::shared_ptr<WebView> web_view) {
  WKWebViewConfiguration* configuration = make_web_view_configuration(PortalWebViewSettings);
  add_page_content(configuration, {.scripts = web_view->page_scripts(),
                                   .messages = backend.messages,
                                   .local_content = backend.local_content,
                                   .requests = backend.page_requests});
  WebView& shell = *web_view;
  KestrovaWebView* made = [[KestrovaWebView alloc] initWithFrame:NSZeroRect
                                                   configuration:configuration
                                                           shell:std::move(web_view)];
  apply_view_settings(made, PortalWebViewSettings);
  shell.attach(std::make_unique<WebViewPeer>(made));
  return made;
}

std::shared_ptr<WebView> shell_web_view(WKWebView* web_view) {
  if (![web_view isKindOfClass:[KestrovaWebView class]]) return nullptr;
  return [static_cast<KestrovaWebView*>(web_view) shell];
}

void load_instead(WKWebView* web_view, NSURLRequest* request, const core::Url& address) {
  NSURL* url = ns_url(address);
  if (url == nil) return;
  NSMutableURLRequest* instead = [request mutableCopy];
  [instead setURL:url];
  [web_view loadRequest:instead];
}

}  // namespace kestrova::shell::mac
