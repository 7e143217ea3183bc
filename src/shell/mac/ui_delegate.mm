#import "shell/mac/ui_delegate.h"

#include "shell/web_view/web_content.h"

namespace {

using kestrova::shell::PermissionKind;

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

// No window is ever opened for a page: window.open gives the page null.
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures {
  return nil;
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
  completionHandler([panel runModal] == NSModalResponseOK ? [panel URLs] : nil);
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
