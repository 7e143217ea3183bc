#import "shell/mac/notice_view.h"

#include <algorithm>
#include <memory>
#include <utility>

#import "shell/mac/text.h"

namespace {

constexpr CGFloat Margin = 10;
constexpr CGFloat Gap = 6;
constexpr CGFloat CloseSize = 16;

// A one-line label that neither draws a frame nor takes typing.
NSTextField* make_label(BOOL selectable) {
  NSTextField* field = [[NSTextField alloc] initWithFrame:NSZeroRect];
  [field setEditable:NO];
  [field setSelectable:selectable];
  [field setBezeled:NO];
  [field setBordered:NO];
  [field setDrawsBackground:NO];
  [[field cell] setUsesSingleLineMode:YES];
  // Whatever the address, its start and its end stay in view.
  [[field cell] setLineBreakMode:NSLineBreakByTruncatingMiddle];
  return field;
}

}  // namespace

@implementation KestrovaNoticeView {
  NSTextField* text_;
  NSTextField* detail_;
  NSButton* close_;
  std::unique_ptr<kestrova::shell::Timer> timer_;
  std::function<void()> closed_;
}

+ (CGFloat)height {
  return 30;
}

- (instancetype)initWithFrame:(NSRect)frame {
  if ((self = [super initWithFrame:frame])) {
    text_ = make_label(NO);
    detail_ = make_label(YES);
    close_ = [[NSButton alloc] initWithFrame:NSMakeRect(0, 0, CloseSize, CloseSize)];
    [close_ setBordered:NO];
    [close_ setImage:[NSImage imageNamed:NSImageNameStopProgressFreestandingTemplate]];
    [close_ setImagePosition:NSImageOnly];
    NSString* close_name = kestrova::shell::mac::ns_string(kestrova::shell::NoticeCloseName);
    [close_ setToolTip:close_name];
    [close_ setAccessibilityLabel:close_name];
    [close_ setTarget:self];
    [close_ setAction:@selector(closeClicked:)];
    for (NSView* view in @[ text_, detail_, close_ ]) [self addSubview:view];
    [self setHidden:YES];
  }
  return self;
}

- (void)show:(const kestrova::shell::WindowNotice&)notice closed:(std::function<void()>)closed {
  if (![self isHidden]) [self close];
  [text_ setStringValue:kestrova::shell::mac::ns_string(notice.text)];
  [detail_ setStringValue:kestrova::shell::mac::ns_string(notice.detail)];
  closed_ = std::move(closed);
  __weak KestrovaNoticeView* weak_self = self;
  timer_ = kestrova::shell::start_timer(notice.close_after, [weak_self] { [weak_self close]; });
  [self setHidden:NO];
  [self resizeSubviewsWithOldSize:[self bounds].size];
}

- (void)close {
  // Taken before forget, which drops it.
  auto closed = std::exchange(closed_, nullptr);
  [self forget];
  if (self.didHide) self.didHide();
  if (closed) closed();
}

- (void)forget {
  timer_.reset();
  closed_ = nullptr;
  [self setHidden:YES];
}

- (void)closeClicked:(id)sender {
  [self close];
}

// The words at the left, the close button at the right, the detail between.
- (void)resizeSubviewsWithOldSize:(NSSize)oldSize {
  const NSRect bounds = [self bounds];
  [text_ sizeToFit];
  const CGFloat line = NSHeight([text_ frame]);
  const CGFloat y = (NSHeight(bounds) - line) / 2;
  [text_ setFrameOrigin:NSMakePoint(Margin, y)];
  [close_ setFrameOrigin:NSMakePoint(NSMaxX(bounds) - Margin - CloseSize, (NSHeight(bounds) - CloseSize) / 2)];
  const CGFloat detail_x = NSMaxX([text_ frame]) + Gap;
  [detail_ setFrame:NSMakeRect(detail_x, y, std::max<CGFloat>(0, NSMinX([close_ frame]) - Gap - detail_x), line)];
}

// The window's own background, with a line between the bar and the page.
- (void)drawRect:(NSRect)dirtyRect {
  [[NSColor windowBackgroundColor] setFill];
  NSRectFill([self bounds]);
  [[NSColor gridColor] setFill];
  NSRectFill(NSMakeRect(0, 0, NSWidth([self bounds]), 1));
}

@end
