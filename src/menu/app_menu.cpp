/*
 * Builds the menu bar as data from one constant table, then derives from that data what a Linux
 * menu bar needs. build_app_menu lays out the kinds for the submenus, and make_item looks up
 * title, key and action by kind. Titles carry "&" markers until strip_mnemonics runs, so an
 * inserted application name has to be escaped before that. On the Linux side linux_items filters a
 * submenu, and linux_menu_actions walks the filtered items to collect their actions and check the
 * shortcuts. No state is kept between calls.
 */
#include "menu/app_menu.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <utility>

namespace kestrova::menu {
namespace {

using K = StandardItemKind;
using A = MenuAction;

// Everything fixed about one kind of item.
struct StandardItemTraits {
  StandardItemKind kind;
  std::string_view title;  // with "&" mnemonic markers
  bool names_app;          // the title is `title` + the running application's name
  // Empty when the kind has no shortcut; linux_accelerator tests the copied key for that.
  std::string_view key;
  Modifiers modifiers;
  MenuAction action;
};

constexpr Modifiers Cmd{.command = true};
constexpr Modifiers ShiftCmd{.command = true, .shift = true};
constexpr Modifiers OptionCmd{.command = true, .option = true};
constexpr Modifiers ControlCmd{.command = true, .control = true};

// One row per StandardItemKind, in enumerator order.
constexpr std::array<StandardItemTraits, 16> StandardItems{{
    {K::about, "About", true, "", {}, A::about},
    {K::services, "Services", false, "", {}, A::none},
    {K::hide, "Hide", true, "h", Cmd, A::hide},
    {K::hide_others, "Hide Others", false, "h", OptionCmd, A::hide_other_applications},
    {K::quit, "Quit", true, "q", Cmd, A::terminate},
    {K::close_window, "C&lose Window", false, "w", Cmd, A::perform_close},
    {K::undo, "Undo", false, "z", Cmd, A::undo},
    {K::redo, "Redo", false, "z", ShiftCmd, A::redo},
    {K::cut, "Cu&t", false, "x", Cmd, A::cut},
    {K::copy, "&Copy", false, "c", Cmd, A::copy},
    {K::paste, "&Paste", false, "v", Cmd, A::paste},
    {K::select_all, "Select &All", false, "a", Cmd, A::select_all},
    {K::toggle_full_screen, "Toggle Full Screen", false, "f", ControlCmd, A::toggle_full_screen},
    {K::minimize, "&Minimize", false, "m", Cmd, A::perform_miniaturize},
    {K::zoom, "Zoom", false, "", {}, A::perform_zoom},
    {K::separator, "", false, "", {}, A::none},
}};

// traits_of indexes the table by enumerator value, so a row out of place would give an item
// another kind's title and action. The loop covers the rows alone: a kind appended to the enum
// also needs a larger array size and its own row. Raising the size without adding the row fails
// here, since the empty row's kind is zero, the value of about.
constexpr bool rows_follow_enum_order() {
  for (std::size_t i = 0; i < StandardItems.size(); ++i) {
    if (static_cast<std::size_t>(StandardItems[i].kind) != i) return false;
  }
  return true;
}
static_assert(rows_follow_enum_order());

const StandardItemTraits& traits_of(StandardItemKind kind) {
  return StandardItems[static_cast<std::size_t>(kind)];
}

// Unicode White_Space, the set desktop toolkits trim names by.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the UTF-8 sequence at the start of `text`. Returns its length, or 0
// when the bytes are not one well-formed white-space sequence; names are not
// trusted to be valid UTF-8, and anything else stops the trim.
std::size_t white_space_length(std::string_view text) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    length = 1;
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    c = lead & 0x0F;
  } else {
    return 0;  // four-byte sequences hold no white space
  }
  // A sequence cut off by the end of the text counts as no white space, and the loop below may
  // then index up to length.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C2 A0 starts with c = 0x02 and becomes 0x02 << 6 |
    // 0x20 = 0xA0, the no-break space.
    c = (c << 6) | (byte & 0x3F);
  }
  // Only shortest forms count: an overlong encoding of a space is not one.
  const char32_t minimum = length == 1 ? 0 : length == 2 ? 0x80 : 0x800;
  // For example C0 A0 decodes to 0x20, but that is below the two-byte minimum of 0x80, so the
  // result is 0.
  return c >= minimum && is_white_space(c) ? length : 0;
}

std::string_view trim_white_space(std::string_view text) {
  while (const std::size_t n = white_space_length(text)) text.remove_prefix(n);
  while (!text.empty()) {
    // Step back to the lead byte of the last sequence (at most three bytes).
    std::size_t start = text.size() - 1;
    // The bound of three bytes matches the longest sequence white_space_length accepts, and keeps
    // a long run of stray continuation bytes from being walked in full.
    while (start > 0 && text.size() - start < 3 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const std::string_view last = text.substr(start);
    // The sequence must fill the whole tail. For a space followed by a stray 0x80, last holds two
    // bytes but the length is 1, so the trim stops instead of removing the stray byte too. A
    // length of 0 stops it as well, because last is never empty.
    if (white_space_length(last) != last.size()) break;
    text.remove_suffix(last.size());
  }
  return text;
}

// The name is joined in while the title is still marked, and the markers are stripped once
// afterwards; stripping first would leave the doubled "&" of the name visible. The about field
// stays unset here and is filled by build_app_menu.
StandardMenuItem make_item(StandardItemKind kind, std::optional<std::string_view> running_app_name) {
  const StandardItemTraits& t = traits_of(kind);
  const std::string marked =
      t.names_app ? app_named_title(t.title, running_app_name) : std::string(t.title);
  return StandardMenuItem{
      .kind = kind,
      .title = strip_mnemonics(marked),
      .key_equivalent = std::string(t.key),
      .modifiers = t.modifiers,
      .action = t.action,
  };
}

Submenu make_submenu(std::string_view marked_title,
                     std::initializer_list<StandardItemKind> kinds,
                     std::optional<std::string_view> running_app_name) {
  Submenu submenu{.title = strip_mnemonics(marked_title)};
  for (const StandardItemKind kind : kinds) submenu.items.push_back(make_item(kind, running_app_name));
  return submenu;
}

}  // namespace

// Scans left to right and consumes pairs first, so "&&&" gives one "&": the first two form a pair
// and the third, at the end, is dropped.
std::string strip_mnemonics(std::string_view marked_title) {
  std::string shown;
  shown.reserve(marked_title.size());
  for (std::size_t i = 0; i < marked_title.size(); ++i) {
    if (marked_title[i] != '&') {
      shown += marked_title[i];
    } else if (i + 1 < marked_title.size() && marked_title[i + 1] == '&') {
      shown += '&';
      // Skips the second "&" of the pair, which would otherwise be read as a marker of its own.
      ++i;
    }
  }
  return shown;
}

std::string app_named_title(std::string_view word, std::optional<std::string_view> running_app_name) {
  const std::string_view name = running_app_name ? trim_white_space(*running_app_name) : "";
  // Returning before the space is added keeps "About" from becoming "About " when the name is
  // absent or blank.
  if (name.empty()) return std::string(word);
  std::string title(word);
  title += ' ';
  // Going byte by byte is enough, as in UTF-8 the byte for "&" never occurs inside a longer
  // sequence.
  for (const char c : name) {
    // Doubled so the name survives strip_mnemonics as written.
    if (c == '&') title += '&';
    title += c;
  }
  return title;
}

AppMenu build_app_menu(std::string_view product_name,
                       std::string_view version,
                       std::optional<std::string_view> copyright,
                       std::optional<std::string_view> publisher,
                       std::optional<std::string_view> running_app_name) {
  AppMenu menu;
  menu.submenus = {
      make_submenu(product_name,
                   {K::about, K::separator, K::services, K::separator, K::hide, K::hide_others,
                    K::separator, K::quit},
                   running_app_name),
      make_submenu("File", {K::close_window}, running_app_name),
      make_submenu("Edit",
                   {K::undo, K::redo, K::separator, K::cut, K::copy, K::paste, K::select_all},
                   running_app_name),
      make_submenu("View", {K::toggle_full_screen}, running_app_name),
      make_submenu("Window", {K::minimize, K::zoom, K::separator, K::close_window},
                   running_app_name),
      make_submenu("Help", {}, running_app_name),
  };

  AboutPanelInfo about{.name = std::string(product_name), .version = std::string(version)};
  if (copyright) about.copyright = std::string(*copyright);
  if (publisher) about.authors = std::vector<std::string>{std::string(*publisher)};
  // Relies on About being the first item of the first submenu. If the layout above changes, this
  // line must follow, or the panel data lands on another item.
  menu.submenus.front().items.front().about = std::move(about);
  return menu;
}

bool shown_on_linux(StandardItemKind kind) {
  return kind != K::services && kind != K::hide_others;
}

std::optional<LinuxAccelerator> linux_accelerator(const StandardMenuItem& item) {
  if (!shown_on_linux(item.kind) || item.key_equivalent.empty()) return std::nullopt;
  // Checked before the modifiers are read, since Control+Command+F would otherwise come out as
  // "<Control>f".
  if (item.kind == K::toggle_full_screen) return LinuxAccelerator{"F11"};
  std::string text;
  // Command and Control share one "<Control>", so two shortcuts that differ only in these become
  // the same text; linux_menu_actions reports such a clash between actions. Redo, with Command and
  // Shift on "z", gives "<Control><Shift>z".
  if (item.modifiers.command || item.modifiers.control) text += "<Control>";
  if (item.modifiers.shift) text += "<Shift>";
  if (item.modifiers.option) text += "<Alt>";
  text += item.key_equivalent;
  return LinuxAccelerator{std::move(text)};
}

std::string LinuxAction::detailed_name() const {
  return (scope == ActionScope::application ? "app." : "win.") + std::string(name);
}

// The names are string literals, so the string_view in the result stays valid for the life of the
// program.
std::optional<LinuxAction> linux_action(MenuAction action) {
  constexpr ActionScope App = ActionScope::application;
  constexpr ActionScope Win = ActionScope::window;
  switch (action) {
    case A::about: return LinuxAction{App, "about"};
    case A::hide: return LinuxAction{App, "hide"};
    case A::terminate: return LinuxAction{App, "quit"};
    case A::perform_close: return LinuxAction{Win, "close"};
    case A::undo: return LinuxAction{Win, "undo"};
    case A::redo: return LinuxAction{Win, "redo"};
    case A::cut: return LinuxAction{Win, "cut"};
    case A::copy: return LinuxAction{Win, "copy"};
    case A::paste: return LinuxAction{Win, "paste"};
    case A::select_all: return LinuxAction{Win, "select-all"};
    case A::toggle_full_screen: return LinuxAction{Win, "toggle-full-screen"};
    case A::perform_miniaturize: return LinuxAction{Win, "minimize"};
    case A::perform_zoom: return LinuxAction{Win, "zoom"};
    // The cases without a Linux action are listed by name and there is no default, which lets a
    // compiler that checks switches point out an enumerator left unhandled.
    case A::none:
    case A::hide_other_applications: return std::nullopt;
  }
  return std::nullopt;
}

Result<std::vector<LinuxMenuAction>> linux_menu_actions(const AppMenu& menu) {
  std::vector<LinuxMenuAction> actions;
  for (const Submenu& submenu : menu.submenus) {
    for (const StandardMenuItem* item : linux_items(submenu)) {
      // Separators carry the action none and would otherwise fail the check below.
      if (item->kind == K::separator) continue;
      const std::optional<LinuxAction> action = linux_action(item->action);
      if (!action) return Error{"the menu item \"" + item->title + "\" has no action"};
      const std::optional<LinuxAccelerator> accelerator = linux_accelerator(*item);
      bool known = false;
      // Compares the item with every action collected so far and does not stop at a match. The two
      // Close Window items both give win.close with "<Control>w", so the second sets known and
      // adds nothing.
      for (const LinuxMenuAction& other : actions) {
        if (other.action == item->action) {
          known = true;
          // One item with a shortcut and another without also count as different, since an empty
          // optional never equals a filled one.
          if (other.accelerator != accelerator) {
            return Error{"the items of " + action->detailed_name() + " have different shortcuts"};
          }
        } else if (accelerator && other.accelerator == accelerator) {
          // The test for a present accelerator matters: About and Zoom both have none, and two
          // absent values compare equal without being a clash.
          return Error{"the shortcut " + accelerator->text + " belongs to both " +
                       other.linux_action.detailed_name() + " and " + action->detailed_name()};
        }
      }
      if (!known) actions.push_back({item->action, *action, accelerator});
    }
  }
  return actions;
}

// Doubles "_" for GTK just as app_named_title doubles "&", so "a_b" becomes "a__b". It expects a
// title already stripped of "&" markers, as it leaves those alone.
std::string linux_label(std::string_view shown_title) {
  std::string label;
  label.reserve(shown_title.size());
  for (const char c : shown_title) {
    if (c == '_') label += '_';
    label += c;
  }
  return label;
}

// The application submenu shows how this works: with Services hidden, the separators on both sides
// of it meet, and the later replaces the earlier as pending. The result is About, separator, Hide,
// separator, Quit.
std::vector<const StandardMenuItem*> linux_items(const Submenu& submenu) {
  std::vector<const StandardMenuItem*> shown;
  // A separator is emitted only once a shown item follows it, so none leads,
  // trails or doubles another.
  const StandardMenuItem* pending_separator = nullptr;
  for (const StandardMenuItem& item : submenu.items) {
    if (!shown_on_linux(item.kind)) continue;
    if (item.kind == K::separator) {
      // With nothing shown yet the separator is forgotten, so it cannot lead the list.
      if (!shown.empty()) pending_separator = &item;
      continue;
    }
    if (pending_separator) shown.push_back(pending_separator);
    pending_separator = nullptr;
    // Points at the element inside submenu.items, so the result must not outlive the submenu or be
    // used after that vector is changed in a way that moves its elements.
    shown.push_back(&item);
  }
  return shown;
}

}  // namespace kestrova::menu
