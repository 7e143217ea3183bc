// Stand-in for <WebKit/WebKit.h>, which exists only in Apple's SDK: the
// WKWebView classes and protocols the macOS backend uses, declared from
// Apple's WebKit reference. Each declaration carries the macOS version that
// introduced it, so the check's macOS pass rejects a newer API used without
// an @available check, as Apple's SDK does. Nullability is left out: the
// check does not judge it.
#pragma once

#import <AppKit/AppKit.h>

// The types below name one another: a configuration holds a content controller, whose handlers
// receive messages that name a web view. Declaring the names first leaves the interfaces free to
// stand in any order.
@class WKDownload;
@class WKFrameInfo;
@class WKNavigation;
@class WKNavigationAction;
@class WKNavigationResponse;
@class WKOpenPanelParameters;
@class WKPreferences;
@class WKScriptMessage;
@class WKSecurityOrigin;
@class WKUserContentController;
@class WKUserScript;
@class WKWebView;
@class WKWebViewConfiguration;
@class WKWebsiteDataStore;
@class WKWindowFeatures;
@protocol WKNavigationDelegate;
@protocol WKScriptMessageHandler;
@protocol WKUIDelegate;
@protocol WKURLSchemeHandler;
// The handler answers a task in a fixed order: the response, then any number of data chunks, then
// didFinish, or didFailWithError: to end it early. Once stopURLSchemeTask: has arrived for a task,
// WebKit raises an exception if it is called again, so work still running must check for that
// first.
@protocol WKURLSchemeTask;

// Counted from 0 except for Other, which is -1. LinkActivated being 0, a message to a nil action
// reads as a clicked link.
typedef NS_ENUM(NSInteger, WKNavigationType) {
  WKNavigationTypeLinkActivated,
  WKNavigationTypeFormSubmitted,
  WKNavigationTypeBackForward,
  WKNavigationTypeReload,
  WKNavigationTypeFormResubmitted,
  WKNavigationTypeOther = -1,
} API_AVAILABLE(macos(10.10));

// The decision handler that takes this must be called exactly once, now or later; WebKit raises an
// exception if it is dropped or called twice. Download carries its own version, so a build for an
// older macOS needs an @available check for it but not for the other two. After that answer the
// WKDownload arrives through navigationAction:didBecomeDownload:.
typedef NS_ENUM(NSInteger, WKNavigationActionPolicy) {
  WKNavigationActionPolicyCancel,
  WKNavigationActionPolicyAllow,
  WKNavigationActionPolicyDownload API_AVAILABLE(macos(11.3)),
} API_AVAILABLE(macos(10.10));

// The same choice made later, once the response's headers are in, so the MIME type can be weighed.
// Download leads to navigationResponse:didBecomeDownload: here.
typedef NS_ENUM(NSInteger, WKNavigationResponsePolicy) {
  WKNavigationResponsePolicyCancel,
  WKNavigationResponsePolicyAllow,
  WKNavigationResponsePolicyDownload API_AVAILABLE(macos(11.3)),
} API_AVAILABLE(macos(10.10));

// Audio is 1 and Video 2, so both together are 3, while All has every bit set. Test for a kind
// with &, since comparing 3 with All fails.
typedef NS_OPTIONS(NSUInteger, WKAudiovisualMediaTypes) {
  WKAudiovisualMediaTypeNone = 0,
  WKAudiovisualMediaTypeAudio = 1 << 0,
  WKAudiovisualMediaTypeVideo = 1 << 1,
  WKAudiovisualMediaTypeAll = NSUIntegerMax,
} API_AVAILABLE(macos(10.12));

// At document start the script runs before the page's own scripts, which is needed when they rely
// on what it defines; at document end the document has been parsed, so its elements can be found.
typedef NS_ENUM(NSInteger, WKUserScriptInjectionTime) {
  WKUserScriptInjectionTimeAtDocumentStart,
  WKUserScriptInjectionTimeAtDocumentEnd,
} API_AVAILABLE(macos(10.10));

// Plain values, not bits: Camera is 0, Microphone 1 and both together 2. Joining the first two
// with | would give 1, the microphone alone.
typedef NS_ENUM(NSInteger, WKMediaCaptureType) {
  WKMediaCaptureTypeCamera,
  WKMediaCaptureTypeMicrophone,
  WKMediaCaptureTypeCameraAndMicrophone,
} API_AVAILABLE(macos(12.0));

// Prompt, the zero value, leaves the question to WebKit, which asks the user; Grant and Deny
// settle it without asking.
typedef NS_ENUM(NSInteger, WKPermissionDecision) {
  WKPermissionDecisionPrompt,
  WKPermissionDecisionGrant,
  WKPermissionDecisionDeny,
} API_AVAILABLE(macos(12.0));

API_AVAILABLE(macos(10.11))
@interface WKSecurityOrigin : NSObject
@property(readonly, copy) NSString* protocol;
@property(readonly, copy) NSString* host;
// 0 when the origin uses its protocol's standard port: an https page there gives 0, not 443. Code
// that compares origins has to treat the two as equal.
@property(readonly) NSInteger port;
@end

API_AVAILABLE(macos(10.10))
@interface WKFrameInfo : NSObject <NSCopying>
@property(readonly, getter=isMainFrame) BOOL mainFrame;
@property(readonly, copy) NSURLRequest* request;
@property(readonly) WKSecurityOrigin* securityOrigin API_AVAILABLE(macos(10.11));
// Nil once the web view is gone. The frame info itself is a record of the frame at one moment and
// does not follow its later navigations.
@property(readonly, weak) WKWebView* webView API_AVAILABLE(macos(11.0));
@end

API_AVAILABLE(macos(10.10))
@interface WKNavigation : NSObject
@end

API_AVAILABLE(macos(10.10))
@interface WKNavigationAction : NSObject
@property(readonly, copy) WKFrameInfo* sourceFrame;
// Nil when the navigation would open a new window. If it is allowed, the UI delegate is then asked
// for a web view through createWebViewWithConfiguration:.
@property(readonly, copy) WKFrameInfo* targetFrame;
@property(readonly) WKNavigationType navigationType;
@property(readonly, copy) NSURLRequest* request;
// The NSEventModifierFlag bits held when the navigation was triggered. Test for a key with &, as
// Caps Lock, for one, may be set as well.
@property(readonly) NSEventModifierFlags modifierFlags;
@property(readonly) NSInteger buttonNumber;
// YES when the page asks for a download, as a link with the download attribute does. It is only a
// hint: nothing is downloaded unless the delegate answers with the Download policy.
@property(readonly) BOOL shouldPerformDownload API_AVAILABLE(macos(11.3));
@end

API_AVAILABLE(macos(10.10))
@interface WKNavigationResponse : NSObject
@property(readonly, getter=isForMainFrame) BOOL forMainFrame;
// The status code and headers are there only if this is an NSHTTPURLResponse, which the response
// for a custom scheme need not be; check the class before casting.
@property(readonly, copy) NSURLResponse* response;
// NO means WebKit has no way to display the content, so the usual answers are to download it or to
// cancel.
@property(readonly) BOOL canShowMIMEType;
@end

API_AVAILABLE(macos(10.10))
@interface WKWindowFeatures : NSObject
@end

API_AVAILABLE(macos(10.12))
@interface WKOpenPanelParameters : NSObject
@property(readonly) BOOL allowsMultipleSelection;
// Newer than its class: a build for 10.13 needs an @available check here, though not for
// allowsMultipleSelection.
@property(readonly) BOOL allowsDirectories API_AVAILABLE(macos(10.13.4));
@end

API_AVAILABLE(macos(11.3))
@interface WKDownload : NSObject <NSProgressReporting>
@property(readonly) NSURLRequest* originalRequest;
// Weak, so it may turn nil while the download goes on. The data that cancel: hands to its block is
// nil when the download cannot be resumed.
@property(readonly, weak) WKWebView* webView;
- (void)cancel:(void (^)(NSData* resumeData))completionHandler;
@end

API_AVAILABLE(macos(10.10))
@interface WKPreferences : NSObject <NSSecureCoding>
@property BOOL javaScriptEnabled;
// Governs window.open calls made without a user's action; those made from a click are not held
// back by NO. On macOS it starts as YES.
@property BOOL javaScriptCanOpenWindowsAutomatically;
@property BOOL tabFocusesLinks API_AVAILABLE(macos(10.12.3));
// Lets page elements enter full screen through the web's Fullscreen API. This is separate from the
// window's own toggleFullScreen:.
@property(getter=isElementFullscreenEnabled) BOOL elementFullscreenEnabled API_AVAILABLE(macos(12.3));
@end

API_AVAILABLE(macos(10.10))
@interface WKUserScript : NSObject <NSCopying>
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly;
// A script is fixed once created, and the controller below can only remove all its scripts at
// once. To replace one, clear them and add the others again; a page already loaded is not changed
// until its next load.
@property(readonly, copy) NSString* source;
@property(readonly) WKUserScriptInjectionTime injectionTime;
// NO runs the script in subframes too, once for each of them.
@property(readonly, getter=isForMainFrameOnly) BOOL forMainFrameOnly;
@end

API_AVAILABLE(macos(10.10))
@interface WKScriptMessage : NSObject
@property(readonly, copy) id body;
@property(readonly, weak) WKWebView* webView;
// Frames inside the page can post messages as well, so a handler meant for the top page alone has
// to look at this frame's mainFrame and securityOrigin.
@property(readonly, copy) WKFrameInfo* frameInfo;
// The name the handler was added under, the same one scripts use in window.webkit.messageHandlers.
// One object added under several names tells its messages apart by this.
@property(readonly, copy) NSString* name;
@end

API_AVAILABLE(macos(10.10))
@protocol WKScriptMessageHandler <NSObject>
@required
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message;
@end

API_AVAILABLE(macos(10.10))
@interface WKUserContentController : NSObject <NSSecureCoding>
@property(readonly, copy) NSArray* userScripts;
- (void)addUserScript:(WKUserScript*)userScript;
- (void)removeAllUserScripts;
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler name:(NSString*)name;
- (void)removeScriptMessageHandlerForName:(NSString*)name;
@end

API_AVAILABLE(macos(10.11))
@interface WKWebsiteDataStore : NSObject <NSSecureCoding>
+ (WKWebsiteDataStore*)defaultDataStore;
+ (WKWebsiteDataStore*)nonPersistentDataStore;
// NO for a store from nonPersistentDataStore, which keeps cookies and other site data in memory
// only. Each call to that method makes a new store, so views meant to share a session must be
// given the same one.
@property(readonly, getter=isPersistent) BOOL persistent;
@end

API_AVAILABLE(macos(10.13))
@protocol WKURLSchemeTask <NSObject>
@property(readonly, copy) NSURLRequest* request;
- (void)didReceiveResponse:(NSURLResponse*)response;
- (void)didReceiveData:(NSData*)data;
- (void)didFinish;
- (void)didFailWithError:(NSError*)error;
@end

API_AVAILABLE(macos(10.13))
@protocol WKURLSchemeHandler <NSObject>
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
@end

API_AVAILABLE(macos(10.10))
@interface WKWebViewConfiguration : NSObject <NSCopying, NSSecureCoding>
@property(strong) WKPreferences* preferences;
// The controller retains its message handlers. A handler that also owns the web view forms a
// cycle, which ARC does not break; removeScriptMessageHandlerForName: does. Adding a second
// handler under a name already taken raises an exception.
@property(strong) WKUserContentController* userContentController;
@property(strong) WKWebsiteDataStore* websiteDataStore API_AVAILABLE(macos(10.11));
// Appended to WebKit's usual user agent, whereas the web view's customUserAgent replaces the whole
// string.
@property(copy) NSString* applicationNameForUserAgent API_AVAILABLE(macos(10.11));
// The kinds of media that wait for a click before playing; None lets all of them start on their
// own.
@property WKAudiovisualMediaTypes mediaTypesRequiringUserActionForPlayback API_AVAILABLE(macos(10.12));
- (void)setURLSchemeHandler:(id<WKURLSchemeHandler>)urlSchemeHandler
               forURLScheme:(NSString*)urlScheme API_AVAILABLE(macos(10.13));
- (id<WKURLSchemeHandler>)urlSchemeHandlerForURLScheme:(NSString*)urlScheme API_AVAILABLE(macos(10.13));
@end

API_AVAILABLE(macos(10.10))
@protocol WKNavigationDelegate <NSObject>
@optional
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler;
- (void)webView:(WKWebView*)webView didStartProvisionalNavigation:(WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView didFinishNavigation:(WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView didFailNavigation:(WKNavigation*)navigation withError:(NSError*)error;
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error;
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView API_AVAILABLE(macos(10.11));
- (void)webView:(WKWebView*)webView
    navigationAction:(WKNavigationAction*)navigationAction
    didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3));
- (void)webView:(WKWebView*)webView
    navigationResponse:(WKNavigationResponse*)navigationResponse
     didBecomeDownload:(WKDownload*)download API_AVAILABLE(macos(11.3));
@end

API_AVAILABLE(macos(10.10))
@protocol WKUIDelegate <NSObject>
@optional
- (WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures;
- (void)webViewDidClose:(WKWebView*)webView API_AVAILABLE(macos(10.11));
- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler;
- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler;
- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* result))completionHandler;
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray* URLs))completionHandler API_AVAILABLE(macos(10.12));
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    API_AVAILABLE(macos(12.0));
@end

API_AVAILABLE(macos(10.10))
@interface WKWebView : NSView
- (instancetype)initWithFrame:(NSRect)frame configuration:(WKWebViewConfiguration*)configuration;
// The view copies its configuration when created, and this returns a copy too. Scheme handlers and
// the data store must therefore be set before initWithFrame:configuration:. The content controller
// is shared by the copies, so scripts and message handlers can still be added later.
@property(readonly, copy) WKWebViewConfiguration* configuration;
// Weak: the owner must keep the delegate alive, or the callbacks silently stop. All its methods
// are optional; without the policy methods, WebKit applies its own defaults.
@property(weak) id<WKNavigationDelegate> navigationDelegate;
// Weak as well. A view returned from createWebViewWithConfiguration: must have been made with the
// configuration passed in, or WebKit raises an exception; returning nil opens no window. The panel
// methods must call their completion handler, as the page's script waits for it.
@property(weak) id<WKUIDelegate> UIDelegate;
// Can change without any navigation callback, as when a page calls history.pushState. Key-value
// observing catches that, and works for title and loading too.
@property(readonly, copy) NSURL* URL;
@property(readonly, copy) NSString* title;
@property(readonly, getter=isLoading) BOOL loading;
@property BOOL allowsBackForwardNavigationGestures;
@property BOOL allowsLinkPreview API_AVAILABLE(macos(10.11));
@property(copy) NSString* customUserAgent API_AVAILABLE(macos(10.11));
// NO by default, so on macOS 13.3 and later Web Inspector can be attached only after this is set.
@property(getter=isInspectable) BOOL inspectable API_AVAILABLE(macos(13.3));
- (WKNavigation*)loadRequest:(NSURLRequest*)request;
- (WKNavigation*)loadHTMLString:(NSString*)string baseURL:(NSURL*)baseURL API_AVAILABLE(macos(10.10));
- (WKNavigation*)goBack;
- (WKNavigation*)goForward;
- (void)stopLoading;
- (void)evaluateJavaScript:(NSString*)javaScriptString
         completionHandler:(void (^)(id result, NSError* error))completionHandler;
- (NSPrintOperation*)printOperationWithPrintInfo:(NSPrintInfo*)printInfo API_AVAILABLE(macos(11.0));
@end

// The identifiers WKWebView gives the items of its context menu, public from
// macOS 11 (WKMenuItemIdentifiers.h).
extern NSString* const WKMenuItemIdentifierCopy API_AVAILABLE(macos(11.0));
// Meant for comparison by isEqualToString: with an NSMenuItem's identifier while the menu is about
// to open. A build for a macOS older than 11.0 must keep each use behind an @available check, as
// the symbols are absent there.
extern NSString* const WKMenuItemIdentifierCopyImage API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierCopyLink API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierCopyMediaLink API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierDownloadImage API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierDownloadLinkedFile API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierDownloadMedia API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierGoBack API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierGoForward API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierInspectElement API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierLookUp API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierOpenFrameInNewWindow API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierOpenImageInNewWindow API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierOpenLink API_AVAILABLE(macos(11.0));
// Choosing this asks the UI delegate for a new web view, so a window opens only if
// createWebViewWithConfiguration: is implemented and returns one.
extern NSString* const WKMenuItemIdentifierOpenLinkInNewWindow API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierOpenMediaInNewWindow API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierPaste API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierReload API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierSearchWeb API_AVAILABLE(macos(11.0));
extern NSString* const WKMenuItemIdentifierShowHideMediaControls API_AVAILABLE(macos(11.0));
// Concerns the video under the pointer, not the window that holds the web view.
extern NSString* const WKMenuItemIdentifierToggleFullScreen API_AVAILABLE(macos(11.0));
