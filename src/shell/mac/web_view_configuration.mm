#import "shell/mac/web_view_configuration.h"

#include <string_view>

#include "assets/local_content.h"
#include "shell/bridge/bridge_names.h"
#import "shell/mac/text.h"

namespace kestrova::shell::mac {
namespace {

void add_scheme(WKWebViewConfiguration* configuration, std::string_view scheme, id<WKURLSchemeHandler> handler) {
  NSString* name = ns_string(scheme);
  if (handler == nil || [configuration urlSchemeHandlerForURLScheme:name] != nil) return;
  [configuration setURLSchemeHandler:handler forURLScheme:name];
}

}  // namespace

// WKWebView offers getUserMedia and WebRTC by itself: media_capture and
// peer_connections need no setting here.
WKWebViewConfiguration* make_web_view_configuration(const WebViewSettings& settings) {
  WKWebViewConfiguration* configuration = [[WKWebViewConfiguration alloc] init];
  [configuration setWebsiteDataStore:[WKWebsiteDataStore defaultDataStore]];
  [configuration setMediaTypesRequiringUserActionForPlayback:settings.media_needs_user_gesture
                                                                 ? WKAudiovisualMediaTypeAll
                                                                 : WKAudiovisualMediaTypeNone];
  WKPreferences* preferences = [configuration preferences];
  [preferences setJavaScriptEnabled:settings.javascript];
  [preferences setTabFocusesLinks:settings.tab_focuses_links];
  // Picture in picture has no public preference; WebKit reads this key.
  [preferences setValue:@YES forKey:@"allowsPictureInPictureMediaPlayback"];
  if (settings.element_full_screen) {
    if (@available(macOS 12.3, *)) {
      [preferences setElementFullscreenEnabled:YES];
    } else {
      // Before 12.3 only WebKit's own key turns the Fullscreen API on.
      [preferences setValue:@YES forKey:@"fullScreenEnabled"];
    }
  }
  // Before 13.3 a web view is inspectable when developer extras are on.
  if (settings.developer_extras) [preferences setValue:@YES forKey:@"developerExtrasEnabled"];
  return configuration;
}

void add_page_content(WKWebViewConfiguration* configuration, const PageContent& content) {
  WKUserContentController* controller = [configuration userContentController];
  for (const std::string& source : content.scripts) {
    [controller addUserScript:[[WKUserScript alloc] initWithSource:ns_string(source)
                                                     injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                                  forMainFrameOnly:YES]];
  }
  if (content.messages != nil) {
    [controller addScriptMessageHandler:content.messages name:ns_string(MessageHandlerName)];
  }
  add_scheme(configuration, assets::LocalContentScheme, content.local_content);
  add_scheme(configuration, RequestScheme, content.requests);
}

void apply_view_settings(WKWebView* web_view, const WebViewSettings& settings) {
  [web_view setAllowsBackForwardNavigationGestures:settings.back_forward_gestures];
  [web_view setAllowsLinkPreview:YES];
  if (settings.developer_extras) {
    if (@available(macOS 13.3, *)) [web_view setInspectable:YES];
  }
}

}  // namespace kestrova::shell::mac
