#import "shell/mac/web_view_configuration.h"

#include <cctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/local_content.h"
#include "core/report.h"
#include "shell/bridge/bridge_names.h"
#import "shell/mac/text.h"

namespace kestrova::shell::mac {
namespace {

// Whether key-value coding can set `key` on `object` through a method, as
// its setter search does first: set<Key>: or _set<Key>:. A key only an
// instance variable would take counts as missing.
bool answers_to_key(NSObject* object, std::string_view key) {
  std::string capitalised(key);
  capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
  return [object respondsToSelector:NSSelectorFromString(ns_string("set" + capitalised + ":"))] ||
         [object respondsToSelector:NSSelectorFromString(ns_string("_set" + capitalised + ":"))];
}

// Turns on WebKit's own preference keys, which a WebKit release may drop:
// setValue:forKey: would raise NSUndefinedKeyException for a missing one
// and end the app at its first window. Missing keys are told once.
void enable_private_preferences(WKPreferences* preferences, const std::vector<std::string_view>& keys) {
  std::string missing;
  for (const std::string_view key : keys) {
    if (answers_to_key(preferences, key)) {
      [preferences setValue:@YES forKey:ns_string(key)];
    } else {
      missing += (missing.empty() ? "" : ", ") + std::string(key);
    }
  }
  static bool told = false;
  if (!missing.empty() && !std::exchange(told, true)) {
    core::report("this WebKit has no preference " + missing + "; going on without");
  }
}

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
  // On by default on macOS, unlike WebKit's other ports: window.open would
  // reach the UI delegate without the user's action.
  [preferences setJavaScriptCanOpenWindowsAutomatically:!settings.pop_ups_need_user_gesture];
  [preferences setTabFocusesLinks:settings.tab_focuses_links];
  // Picture in picture has no public preference; WebKit reads this key.
  std::vector<std::string_view> private_keys{"allowsPictureInPictureMediaPlayback"};
  if (settings.element_full_screen) {
    if (@available(macOS 12.3, *)) {
      [preferences setElementFullscreenEnabled:YES];
    } else {
      // Before 12.3 only WebKit's own key turns the Fullscreen API on.
      private_keys.push_back("fullScreenEnabled");
    }
  }
  // Before 13.3 a web view is inspectable when developer extras are on.
  if (settings.developer_extras) private_keys.push_back("developerExtrasEnabled");
  enable_private_preferences(preferences, private_keys);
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
