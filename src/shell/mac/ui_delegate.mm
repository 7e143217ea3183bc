#import "shell/mac/ui_delegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#import "shell/mac/text.h"
#import "shell/mac/web_view.h"
#include "shell/web_view/page_dialogs.h"
#include "shell/web_view/web_content.h"

namespace {

using kestrova::shell::DialogAnswer;
using kestrova::shell::DialogKind;
using kestrova::shell::PermissionKind;
using Clock = kestrova::shell::DialogBound::Clock;
namespace mac = kestrova::shell::mac;

// A page's dialog as an alert sheet on the web view's window, when the
// shell shows it. `reply` hears the answer exactly once: the unshown answer
// at once, the user's when the sheet ends, or a dismissal when the window
// closes under the sheet (which ends it).
void run_page_dialog(WKWebView* web_view, WKFrameInfo* frame, DialogKind kind, NSString* message,
                     NSString* default_text, std::function<void(const DialogAnswer&)> reply) {
  const auto shell = mac::shell_web_view(web_view);
  NSWindow* window = [web_view window];
  std::optional<kestrova::shell::DialogContent> content;
  if (shell && window != nil) {
    content = shell->dialog_asked(kind, mac::utf8(message), mac::utf8(default_text),
                                  mac::utf8([[[frame request] URL] absoluteString]), Clock::now());
  }
  if (!content) return reply(kestrova::shell::unshown_answer(kind));

  NSAlert* alert = [[NSAlert alloc] init];
  [alert setMessageText:mac::ns_string(content->heading)];
  [alert setInformativeText:mac::ns_string(content->message)];
  // The first button is the default one, Return's.
  [alert addButtonWithTitle:mac::ns_string(content->accept)];
  if (content->cancel) [[alert addButtonWithTitle:mac::ns_string(*content->cancel)] setKeyEquivalent:@"\033"];
  NSTextField* field = nil;
  if (content->field) {
    field = [[NSTextField alloc] initWithFrame:NSMakeRect(0, 0, 300, 24)];
    [field setStringValue:mac::ns_string(*content->field)];
    [alert setAccessoryView:field];
    // Typing goes to the field: the alert makes its window when laid out.
    [alert layout];
    [[alert window] setInitialFirstResponder:field];
  }
  NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
  id closing = [center addObserverForName:NSWindowWillCloseNotification
                                   object:window
                                    queue:nil
                               usingBlock:^(NSNotification* notification) {
                                 [window endSheet:[alert window] returnCode:NSModalResponseCancel];
                               }];
  const std::weak_ptr<kestrova::shell::WebView> side = shell;
  [alert beginSheetModalForWindow:window
                completionHandler:^(NSModalResponse response) {
                  [center removeObserver:closing];
                  const bool accepted = response == NSAlertFirstButtonReturn;
                  reply(kestrova::shell::shown_answer(kind, accepted, field ? mac::utf8([field stringValue]) : ""));
                  if (const auto shown = side.lock()) shown->dialog_answered(accepted, Clock::now());
                }];
}

PermissionKind permission_kind(WKMediaCaptureType type) API_AVAILABLE(macos(12.0)) {
  switch (type) {
    case WKMediaCaptureTypeCamera: return PermissionKind::camera;
    case WKMediaCaptureTypeMicrophone: return PermissionKind::microphone;
    case WKMediaCaptureTypeCameraAndMicrophone: return PermissionKind::camera_and_microphone;
  }
  return PermissionKind::other;
}

}  // namespace

@implementation KestrovaUIDelegate

// window.open: no window is ever opened, and the page gets null; the
// address goes where the same address clicked in the page would. WebKit
// asks only after the user's action (pop_ups_need_user_gesture), so the
// user asked for it; a link or form meant for a new window was decided by
// the navigation delegate and never comes here.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures {
  using kestrova::shell::NavigationAnswer;
  const auto shell = kestrova::shell::mac::shell_web_view(webView);
  if (!shell) return nil;
  NSURLRequest* request = [navigationAction request];
  const NavigationAnswer answer =
      shell->navigation(kestrova::shell::mac::utf8([[request URL] absoluteString]),
                        kestrova::shell::NavigationTarget::new_window, kestrova::shell::NavigationInitiator::user);
  if (answer.act == NavigationAnswer::Act::load_in_window) {
    kestrova::shell::mac::load_instead(webView, request, *answer.instead);
  }
  return nil;
}

- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler {
  run_page_dialog(webView, frame, DialogKind::alert, message, @"",
                  [completionHandler](const DialogAnswer&) { completionHandler(); });
}

- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler {
  run_page_dialog(webView, frame, DialogKind::confirm, message, @"",
                  [completionHandler](const DialogAnswer& answer) { completionHandler(answer.confirmed); });
}

- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* result))completionHandler {
  run_page_dialog(webView, frame, DialogKind::prompt, prompt, defaultText,
                  [completionHandler](const DialogAnswer& answer) {
                    completionHandler(answer.text ? mac::ns_string(*answer.text) : nil);
                  });
}

- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray* URLs))completionHandler {
  // AppKit runs panels on the main thread only, and WebKit wants its answer.
  if (![NSThread isMainThread]) {
    dispatch_async(dispatch_get_main_queue(), ^{
      [self webView:webView runOpenPanelWithParameters:parameters initiatedByFrame:frame
          completionHandler:completionHandler];
    });
    return;
  }
  // A sheet on the page's window, not a modal panel: the run loop's stop:,
  // which ends the app when the last window goes, would end a modal
  // panel's loop instead, and the app would live on with no window.
  NSWindow* window = [webView window];
  if (window == nil) return completionHandler(nil);
  bool directories = false;
  if (@available(macOS 10.13.4, *)) directories = [parameters allowsDirectories];
  const kestrova::shell::FileChooserOptions options =
      kestrova::shell::file_chooser_options([parameters allowsMultipleSelection], directories);
  NSOpenPanel* panel = [NSOpenPanel openPanel];
  [panel setCanChooseFiles:options.choose_files];
  [panel setAllowsMultipleSelection:options.multiple];
  [panel setCanChooseDirectories:options.folders];
  // No file types are set (options.filter_by_type is never set): the input's
  // accept attribute does not restrict the choice.
  // A window that closes under its sheet cancels it, so that WebKit has its
  // answer while the web view is there.
  NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
  id closing = [center addObserverForName:NSWindowWillCloseNotification
                                   object:window
                                    queue:nil
                               usingBlock:^(NSNotification* notification) {
                                 [panel cancel:nil];
                               }];
  [panel beginSheetModalForWindow:window
                completionHandler:^(NSModalResponse result) {
                  [center removeObserver:closing];
                  completionHandler(result == NSModalResponseOK ? [panel URLs] : nil);
                }];
}

- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    API_AVAILABLE(macos(12.0)) {
  using kestrova::shell::PermissionAnswer;
  const PermissionAnswer answer = kestrova::shell::permission_answer(permission_kind(type));
  decisionHandler(answer == PermissionAnswer::grant ? WKPermissionDecisionGrant : WKPermissionDecisionPrompt);
}

@end
