#import "shell/mac/menu_bar.h"

#include <cstddef>
#include <utility>

#include "shell/app/app_menu_bar.h"
#import "shell/mac/backend.h"
#import "shell/mac/text.h"

// Its own target: About is the shell's menu action.
@interface KestrovaAboutMenuItem : NSMenuItem
- (instancetype)initWithTitle:(NSString*)title app:(const kestrova::shell::AppHandle&)app;
@end

@implementation KestrovaAboutMenuItem {
  std::optional<kestrova::shell::WeakAppHandle> app_;
}

- (instancetype)initWithTitle:(NSString*)title app:(const kestrova::shell::AppHandle&)app {
  if ((self = [super initWithTitle:title action:@selector(showAboutPanel:) keyEquivalent:@""])) {
    app_.emplace(app);
    [self setTarget:self];
  }
  return self;
}

- (void)showAboutPanel:(id)sender {
  if (auto app = app_->lock()) {
    kestrova::shell::perform_menu_action(*app, kestrova::menu::MenuAction::about, std::nullopt);
  }
}

@end

namespace kestrova::shell::mac {
namespace {

using menu::MenuAction;
using menu::StandardItemKind;

// Where build_app_menu puts the submenus AppKit must know by role.
constexpr std::size_t SubmenuCount = 6;
constexpr std::size_t WindowSubmenu = 4;
constexpr std::size_t HelpSubmenu = 5;

// The standard action an item sends along the responder chain.
SEL action_selector(MenuAction action) {
  switch (action) {
    case MenuAction::hide: return @selector(hide:);
    case MenuAction::hide_other_applications: return @selector(hideOtherApplications:);
    case MenuAction::terminate: return @selector(terminate:);
    case MenuAction::perform_close: return @selector(performClose:);
    case MenuAction::undo:
    case MenuAction::redo:
    case MenuAction::cut:
    case MenuAction::copy:
    case MenuAction::paste:
    case MenuAction::select_all: return editing_selector(*editing_command(action));
    case MenuAction::toggle_full_screen: return @selector(toggleFullScreen:);
    case MenuAction::perform_miniaturize: return @selector(performMiniaturize:);
    case MenuAction::perform_zoom: return @selector(performZoom:);
    case MenuAction::about:  // the About item is its own target
    case MenuAction::none: return nullptr;
  }
  return nullptr;
}

NSEventModifierFlags modifier_mask(const menu::Modifiers& modifiers) {
  NSEventModifierFlags mask = 0;
  if (modifiers.command) mask |= NSEventModifierFlagCommand;
  if (modifiers.shift) mask |= NSEventModifierFlagShift;
  if (modifiers.option) mask |= NSEventModifierFlagOption;
  if (modifiers.control) mask |= NSEventModifierFlagControl;
  return mask;
}

NSMenuItem* make_item(const menu::StandardMenuItem& item, const AppHandle& app) {
  if (item.kind == StandardItemKind::separator) return [NSMenuItem separatorItem];
  NSString* title = ns_string(item.title);
  NSMenuItem* made = nil;
  if (item.kind == StandardItemKind::about) {
    made = [[KestrovaAboutMenuItem alloc] initWithTitle:title app:app];
  } else {
    made = [[NSMenuItem alloc] initWithTitle:title
                                      action:action_selector(item.action)
                               keyEquivalent:ns_string(item.key_equivalent)];
  }
  [made setKeyEquivalentModifierMask:modifier_mask(item.modifiers)];
  [made setEnabled:item.enabled];
  if (item.kind == StandardItemKind::services) {
    NSMenu* services = [[NSMenu alloc] initWithTitle:title];
    [[NSApplication sharedApplication] setServicesMenu:services];
    [made setSubmenu:services];
  }
  return made;
}

// A menu that leaves its items' enabled state alone: every item stays
// enabled whatever has focus.
NSMenu* make_menu(NSString* title) {
  NSMenu* menu = [[NSMenu alloc] initWithTitle:title];
  [menu setAutoenablesItems:NO];
  return menu;
}

NSMenu* make_submenu(const menu::Submenu& submenu, NSMenu* menu_bar, const AppHandle& app) {
  NSString* title = ns_string(submenu.title);
  NSMenu* menu = make_menu(title);
  for (const menu::StandardMenuItem& item : submenu.items) [menu addItem:make_item(item, app)];
  NSMenuItem* holder = [[NSMenuItem alloc] initWithTitle:title action:nullptr keyEquivalent:@""];
  [holder setEnabled:submenu.enabled];
  [holder setSubmenu:menu];
  [menu_bar addItem:holder];
  return menu;
}

}  // namespace

SEL editing_selector(EditingCommand command) {
  switch (command) {
    case EditingCommand::undo: return @selector(undo:);
    case EditingCommand::redo: return @selector(redo:);
    case EditingCommand::cut: return @selector(cut:);
    case EditingCommand::copy: return @selector(copy:);
    case EditingCommand::paste: return @selector(paste:);
    case EditingCommand::select_all: return @selector(selectAll:);
  }
  return @selector(selectAll:);
}

std::optional<std::string> running_application_name() {
  NSString* name = [[NSRunningApplication currentApplication] localizedName];
  if (name == nil) return std::nullopt;
  return utf8(name);
}

Status install_menu_bar(const menu::AppMenu& model, const AppHandle& app) {
  if (model.submenus.size() != SubmenuCount) {
    return Error{"the menu model does not have the application, File, Edit, View, Window and Help menus"};
  }
  NSMenu* menu_bar = make_menu(@"");
  NSMenu* windows = nil;
  NSMenu* help = nil;
  for (std::size_t i = 0; i < model.submenus.size(); ++i) {
    NSMenu* menu = make_submenu(model.submenus[i], menu_bar, app);
    if (i == WindowSubmenu) windows = menu;
    if (i == HelpSubmenu) help = menu;
  }
  NSApplication* application = [NSApplication sharedApplication];
  [application setMainMenu:menu_bar];
  [application setWindowsMenu:windows];
  [application setHelpMenu:help];
  return Ok{};
}

// The standard About panel, of which AppKit shows only ever one, with what
// the model's About item holds: AppKit's defaults, from the bundle, fill the
// rest.
void Backend::show_about() {
  NSApplication* application = [NSApplication sharedApplication];
  // One entry per field the panel shows, in the panel's order. Authors,
  // comments, license and website have no place in it.
  constexpr std::size_t MostEntries = 6;
  id keys[MostEntries];
  id values[MostEntries];
  std::size_t count = 0;
  auto add = [&](id key, id value) {
    keys[count] = key;
    values[count] = value;
    ++count;
  };
  if (about.name) add(NSAboutPanelOptionApplicationName, ns_string(*about.name));
  if (about.version) add(NSAboutPanelOptionApplicationVersion, ns_string(*about.version));
  if (about.build_version) add(NSAboutPanelOptionVersion, ns_string(*about.build_version));
  // No public constant names the copyright key.
  if (about.copyright) add(@"Copyright", ns_string(*about.copyright));
  if (about.icon && [application applicationIconImage] != nil) {
    add(NSAboutPanelOptionApplicationIcon, [application applicationIconImage]);
  }
  if (about.credits) {
    add(NSAboutPanelOptionCredits, [[NSAttributedString alloc] initWithString:ns_string(*about.credits)]);
  }
  NSDictionary* options = [[NSDictionary alloc] initWithObjects:values forKeys:keys count:count];
  [application orderFrontStandardAboutPanelWithOptions:options];
}

}  // namespace kestrova::shell::mac
