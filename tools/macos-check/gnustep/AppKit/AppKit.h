// GNUstep's AppKit, then what Apple's AppKit offers that GNUstep 0.29 lacks
// and the macOS backend uses. Each declaration names the macOS version that
// introduced it (Apple's AppKit reference), so the check's macOS pass sees
// the same availability as Apple's SDK. Newer names of old constants are
// given GNUstep's values.
#pragma once

#import <Foundation/Foundation.h>
#include_next <AppKit/AppKit.h>

#ifdef GNUSTEP

// Event types, masks and modifier flags under their macOS 10.12 names.
enum {
  // Availability sits on each enumerator, so a use is judged against the deployment target on its
  // own. The values stay GNUstep's, so they match the types of the events GNUstep delivers.
  NSEventTypeLeftMouseDown API_AVAILABLE(macos(10.12)) = NSLeftMouseDown,
  NSEventTypeLeftMouseUp API_AVAILABLE(macos(10.12)) = NSLeftMouseUp,
  NSEventTypeRightMouseDown API_AVAILABLE(macos(10.12)) = NSRightMouseDown,
  NSEventTypeRightMouseUp API_AVAILABLE(macos(10.12)) = NSRightMouseUp,
  NSEventTypeKeyDown API_AVAILABLE(macos(10.12)) = NSKeyDown,
  NSEventTypeKeyUp API_AVAILABLE(macos(10.12)) = NSKeyUp,
  NSEventTypeFlagsChanged API_AVAILABLE(macos(10.12)) = NSFlagsChanged,
  NSEventTypeOtherMouseDown API_AVAILABLE(macos(10.12)) = NSOtherMouseDown,
  NSEventTypeOtherMouseUp API_AVAILABLE(macos(10.12)) = NSOtherMouseUp,
  NSEventTypeApplicationDefined API_AVAILABLE(macos(10.12)) = NSApplicationDefined,
};

// With the underlying type fixed, joining two of these with | gives an NSEventMask again, which
// can be passed as a mask without a cast.
enum : NSEventMask {
  NSEventMaskLeftMouseDown API_AVAILABLE(macos(10.12)) = NSLeftMouseDownMask,
  NSEventMaskLeftMouseUp API_AVAILABLE(macos(10.12)) = NSLeftMouseUpMask,
  NSEventMaskKeyDown API_AVAILABLE(macos(10.12)) = NSKeyDownMask,
  NSEventMaskKeyUp API_AVAILABLE(macos(10.12)) = NSKeyUpMask,
  NSEventMaskFlagsChanged API_AVAILABLE(macos(10.12)) = NSFlagsChangedMask,
  NSEventMaskOtherMouseDown API_AVAILABLE(macos(10.12)) = NSOtherMouseDownMask,
  NSEventMaskOtherMouseUp API_AVAILABLE(macos(10.12)) = NSOtherMouseUpMask,
  // Covers every event type, the right mouse button included, though no mask of its own is listed
  // here.
  NSEventMaskAny API_AVAILABLE(macos(10.12)) = NSAnyEventMask,
};

// Bits, to be tested with &: Shift and Command held together set both. Two names differ from
// GNUstep's in more than form: Caps Lock is its AlphaShift, Option its Alternate.
enum : NSEventModifierFlags {
  NSEventModifierFlagCapsLock API_AVAILABLE(macos(10.12)) = NSAlphaShiftKeyMask,
  NSEventModifierFlagShift API_AVAILABLE(macos(10.12)) = NSShiftKeyMask,
  NSEventModifierFlagControl API_AVAILABLE(macos(10.12)) = NSControlKeyMask,
  NSEventModifierFlagOption API_AVAILABLE(macos(10.12)) = NSAlternateKeyMask,
  NSEventModifierFlagCommand API_AVAILABLE(macos(10.12)) = NSCommandKeyMask,
  NSEventModifierFlagNumericPad API_AVAILABLE(macos(10.12)) = NSNumericPadKeyMask,
  NSEventModifierFlagHelp API_AVAILABLE(macos(10.12)) = NSHelpKeyMask,
  NSEventModifierFlagFunction API_AVAILABLE(macos(10.12)) = NSFunctionKeyMask,
  // Applied with & to an event's modifierFlags, it drops the device-dependent bits; without that,
  // an equality test against a set of modifiers can fail though the right keys are held.
  NSEventModifierFlagDeviceIndependentFlagsMask API_AVAILABLE(macos(10.12)) =
      NSDeviceIndependentModifierFlagsMask,
};

// Like the other categories here, this one only declares: calls are type-checked, but no method
// body comes with it. The monitor's handler returns the event to let it go on, or nil to swallow
// it. The object the add call returns is what removeMonitor: takes.
@interface NSEvent (KestrovaMacOS)
+ (id)addLocalMonitorForEventsMatchingMask:(NSEventMask)mask
                                   handler:(NSEvent* (^)(NSEvent* event))block API_AVAILABLE(macos(10.6));
+ (void)removeMonitor:(id)eventMonitor API_AVAILABLE(macos(10.6));
@end

@interface NSApplication (KestrovaMacOS)
- (NSApplicationActivationPolicy)activationPolicy API_AVAILABLE(macos(10.6));
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy API_AVAILABLE(macos(10.6));
- (void)setHelpMenu:(NSMenu*)helpMenu API_AVAILABLE(macos(10.6));
- (void)activate API_AVAILABLE(macos(14.0));
// The appearance in use after the system setting is applied. Whether it is dark is found by
// handing the candidate names to bestMatchFromAppearancesWithNames: and comparing the answer with
// NSAppearanceNameDarkAqua.
@property(readonly, strong) NSAppearance* effectiveAppearance API_AVAILABLE(macos(10.14));
@end

// Keys of -[NSApplication orderFrontStandardAboutPanelWithOptions:].
typedef NSString* NSAboutPanelOptionKey;
extern NSAboutPanelOptionKey const NSAboutPanelOptionCredits API_AVAILABLE(macos(10.13));
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationName API_AVAILABLE(macos(10.13));
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationIcon API_AVAILABLE(macos(10.13));
// The build version, which the panel shows in parentheses beside
// NSAboutPanelOptionApplicationVersion, the release's version. The two are easily swapped.
extern NSAboutPanelOptionKey const NSAboutPanelOptionVersion API_AVAILABLE(macos(10.13));
extern NSAboutPanelOptionKey const NSAboutPanelOptionApplicationVersion API_AVAILABLE(macos(10.13));

// The restoration handler's argument in
// -application:continueUserActivity:restorationHandler:.
API_AVAILABLE(macos(10.13))
@protocol NSUserActivityRestoring <NSObject>
- (void)restoreUserActivityState:(NSUserActivity*)userActivity;
@end

typedef NS_ENUM(NSInteger, NSWindowTabbingMode) {
  // The values follow from position, 0 to 2, and match Apple's, so the order must stay.
  NSWindowTabbingModeAutomatic,
  NSWindowTabbingModePreferred,
  NSWindowTabbingModeDisallowed,
} API_AVAILABLE(macos(10.12));

// The event performWindowDragWithEvent: takes is the left mouse-down that begins the drag, so the
// caller needs that event at hand and not just a position. The code given to endSheet:returnCode:
// reaches the completion handler the sheet was begun with.
@interface NSWindow (KestrovaMacOS)
- (void)toggleFullScreen:(id)sender API_AVAILABLE(macos(10.7));
// The part of the content not covered by the title bar or toolbar, in window coordinates. It
// matters when the content view extends under the title bar.
@property(readonly) NSRect contentLayoutRect API_AVAILABLE(macos(10.10));
- (void)performWindowDragWithEvent:(NSEvent*)event API_AVAILABLE(macos(10.11));
// A class property: it switches automatic tabbing for the whole application, while tabbingMode
// below speaks for one window.
@property(class) BOOL allowsAutomaticWindowTabbing API_AVAILABLE(macos(10.12));
@property NSWindowTabbingMode tabbingMode API_AVAILABLE(macos(10.12));
// Declared beside the application's because a window can be given an appearance of its own, and
// then the two differ.
@property(readonly, strong) NSAppearance* effectiveAppearance API_AVAILABLE(macos(10.14));
- (void)endSheet:(NSWindow*)sheetWindow returnCode:(NSModalResponse)returnCode API_AVAILABLE(macos(10.9));
@end

@interface NSScreen (KestrovaMacOS)
@property(readonly, copy) NSString* localizedName API_AVAILABLE(macos(10.15));
@end

// GNUstep declares these without the version that brought them to macOS.
@interface NSAppearance (KestrovaMacOS)
- (NSAppearanceName)bestMatchFromAppearancesWithNames:(NSArray*)appearances API_AVAILABLE(macos(10.14));
@end
extern NSAppearanceName const NSAppearanceNameDarkAqua API_AVAILABLE(macos(10.14));

// GNUstep's returns id<NSMenuItem>; Apple's the class. Apple's items have
// identifiers (NSUserInterfaceItemIdentification), GNUstep's none.
@interface NSMenuItem (KestrovaMacOS)
+ (NSMenuItem*)separatorItem API_AVAILABLE(macos(10.0));
// On the items of a WKWebView's context menu this holds one of the WKMenuItemIdentifier strings,
// which tell the items apart whatever language their titles are in.
@property(copy) NSUserInterfaceItemIdentifier identifier API_AVAILABLE(macos(10.7));
@end

@interface NSView (KestrovaMacOS)
- (void)willOpenMenu:(NSMenu*)menu withEvent:(NSEvent*)event API_AVAILABLE(macos(10.5));
// Of the NSAccessibility protocol, which NSView adopts.
- (void)setAccessibilityLabel:(NSString*)accessibilityLabel API_AVAILABLE(macos(10.10));
@end

extern NSString* const NSWindowDidEnterFullScreenNotification API_AVAILABLE(macos(10.7));
// Posted when the transition has ended, also when the user started it from the title bar. Since
// toggleFullScreen: returns before the animation is over, this pair tells when the state has
// really changed.
extern NSString* const NSWindowDidExitFullScreenNotification API_AVAILABLE(macos(10.7));

// The sheet call returns at once and the answer comes later through the handler, so code that
// depends on the choice belongs in the handler, not after the call.
@interface NSAlert (KestrovaMacOS)
- (void)beginSheetModalForWindow:(NSWindow*)sheetWindow
               completionHandler:(void (^)(NSModalResponse returnCode))handler API_AVAILABLE(macos(10.9));
// Setting the view does not lay the alert out at once; -layout does, for a caller that needs the
// final geometry before the alert is shown.
@property(strong) NSView* accessoryView API_AVAILABLE(macos(10.5));
- (void)layout API_AVAILABLE(macos(10.5));
@end

// Pasteboard types and reading options for dragged files.
typedef NSString* NSPasteboardType;
// Web links count as URLs too; only files give the file URL type below. A link dragged from a page
// therefore matches this one alone.
extern NSPasteboardType const NSPasteboardTypeURL API_AVAILABLE(macos(10.13));
extern NSPasteboardType const NSPasteboardTypeFileURL API_AVAILABLE(macos(10.13));
typedef NSString* NSPasteboardReadingOptionKey;
// Set to @YES in the options of readObjectsForClasses:options:, it keeps web links out of the
// NSURL objects returned.
extern NSPasteboardReadingOptionKey const NSPasteboardURLReadingFileURLsOnlyKey API_AVAILABLE(macos(10.6));

// The result is an empty array when nothing on the pasteboard fits the classes and options, and
// nil on an error, so a count of zero covers both.
@interface NSPasteboard (KestrovaMacOS)
- (NSArray*)readObjectsForClasses:(NSArray*)classArray
                          options:(NSDictionary*)options API_AVAILABLE(macos(10.6));
@end

API_AVAILABLE(macos(10.15))
@interface NSWorkspaceOpenConfiguration : NSObject <NSCopying>
+ (instancetype)configuration;
// YES by default, which brings the opening application to the front; NO opens the URL behind the
// current one.
@property BOOL activates;
@end

@interface NSWorkspace (KestrovaMacOS)
- (void)openURL:(NSURL*)url
        configuration:(NSWorkspaceOpenConfiguration*)configuration
    completionHandler:(void (^)(NSRunningApplication* app, NSError* error))completionHandler
    API_AVAILABLE(macos(10.15));
@end

#endif
