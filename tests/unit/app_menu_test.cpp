/*
 * Checks the menu bar from the model built for an application down to what Linux shows of it.
 * build_app_menu makes submenus of standard items, each with a kind, a title, a key and an action.
 * The Linux functions read that model: they leave items out, turn keys into accelerators and
 * actions into names, and refuse a menu whose shortcuts clash. Many tests walk a table of cases,
 * and sample_menu() gives several of them the same complete menu. The model is plain data, so
 * other tests put a menu together by hand.
 */
#include "menu/app_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::menu {
namespace {

using K = StandardItemKind;
using A = MenuAction;

// Designated initialisers leave every modifier not named at its default, which makes None the
// value for an item without a shortcut.
constexpr Modifiers None{};
constexpr Modifiers Cmd{.command = true};
constexpr Modifiers ShiftCmd{.command = true, .shift = true};
constexpr Modifiers OptionCmd{.command = true, .option = true};
constexpr Modifiers ControlCmd{.command = true, .control = true};

// The product name and the running name are the same here, so a test that has to tell them apart
// calls build_app_menu itself.
AppMenu sample_menu() {
  return build_app_menu("Kestrova", "2.4.1", "© 2025 Kestrova Health", "Kestrova Health", "Kestrova");
}

TEST(BuildAppMenu, SubmenusInMenuBarOrder) {
  const AppMenu menu = sample_menu();
  std::vector<std::string> titles;
  for (const Submenu& s : menu.submenus) {
    titles.push_back(s.title);
    EXPECT_TRUE(s.enabled) << s.title;
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Kestrova", "File", "Edit", "View", "Window", "Help"}));
}

TEST(BuildAppMenu, EveryItemInOrder) {
  // The struct has a name because the rows read from the menu use it too. Services and the
  // separators carry no action, and Close Window is listed twice, under File and under Window.
  const struct Row {
    std::string_view submenu;
    K kind;
    std::string_view title;
    std::string_view key;
    Modifiers modifiers;
    A action;
  } expected[] = {
      {"Kestrova", K::about, "About Kestrova", "", None, A::about},
      {"Kestrova", K::separator, "", "", None, A::none},
      {"Kestrova", K::services, "Services", "", None, A::none},
      {"Kestrova", K::separator, "", "", None, A::none},
      {"Kestrova", K::hide, "Hide Kestrova", "h", Cmd, A::hide},
      {"Kestrova", K::hide_others, "Hide Others", "h", OptionCmd, A::hide_other_applications},
      {"Kestrova", K::separator, "", "", None, A::none},
      {"Kestrova", K::quit, "Quit Kestrova", "q", Cmd, A::terminate},
      {"File", K::close_window, "Close Window", "w", Cmd, A::perform_close},
      {"Edit", K::undo, "Undo", "z", Cmd, A::undo},
      {"Edit", K::redo, "Redo", "z", ShiftCmd, A::redo},
      {"Edit", K::separator, "", "", None, A::none},
      {"Edit", K::cut, "Cut", "x", Cmd, A::cut},
      {"Edit", K::copy, "Copy", "c", Cmd, A::copy},
      {"Edit", K::paste, "Paste", "v", Cmd, A::paste},
      {"Edit", K::select_all, "Select All", "a", Cmd, A::select_all},
      {"View", K::toggle_full_screen, "Toggle Full Screen", "f", ControlCmd, A::toggle_full_screen},
      {"Window", K::minimize, "Minimize", "m", Cmd, A::perform_miniaturize},
      {"Window", K::zoom, "Zoom", "", None, A::perform_zoom},
      {"Window", K::separator, "", "", None, A::none},
      {"Window", K::close_window, "Close Window", "w", Cmd, A::perform_close},
  };

  const AppMenu menu = sample_menu();
  // The rows hold string_views into `menu`, so `menu` has to outlive them and stay unchanged.
  std::vector<Row> actual;
  for (const Submenu& s : menu.submenus) {
    for (const StandardMenuItem& item : s.items) {
      EXPECT_TRUE(item.enabled) << item.title;
      // The panel's details travel with the About item and with no other.
      EXPECT_EQ(item.about.has_value(), item.kind == K::about) << item.title;
      actual.push_back({s.title, item.kind, item.title, item.key_equivalent, item.modifiers, item.action});
    }
  }
  // Fatal on a mismatch, because the loop below indexes both lists with the same `i`.
  ASSERT_EQ(actual.size(), std::size(expected));
  // Fields are compared one by one so that a failure names the field, and the trace names the row.
  for (std::size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + ": " + std::string(expected[i].title));
    EXPECT_EQ(actual[i].submenu, expected[i].submenu);
    EXPECT_EQ(actual[i].kind, expected[i].kind);
    EXPECT_EQ(actual[i].title, expected[i].title);
    EXPECT_EQ(actual[i].key, expected[i].key);
    EXPECT_EQ(actual[i].modifiers, expected[i].modifiers);
    EXPECT_EQ(actual[i].action, expected[i].action);
  }
}

TEST(BuildAppMenu, HelpSubmenuIsEmpty) {
  // Help comes last in the bar, so back() is that submenu. The temporary menu lasts until the end
  // of the full expression, as long as the check needs it.
  EXPECT_TRUE(sample_menu().submenus.back().items.empty());
}

TEST(BuildAppMenu, TitlesNameTheRunningApplication) {
  // These are the titles as shown, so an ampersand in the name comes through unchanged: "A&&B&" is
  // doubled to "A&&&&B&&" for the marked title, and stripping the markers gives "A&&B&" again.
  // White space is trimmed from both ends, including characters that take more than one byte.
  const struct {
    std::optional<std::string_view> running_name;
    std::string_view about;
    std::string_view hide;
    std::string_view quit;
  } cases[] = {
      {"Kestrova", "About Kestrova", "Hide Kestrova", "Quit Kestrova"},
      {"Tom & Jerry", "About Tom & Jerry", "Hide Tom & Jerry", "Quit Tom & Jerry"},
      {"A&&B&", "About A&&B&", "Hide A&&B&", "Quit A&&B&"},
      {"  Kestrova \t", "About Kestrova", "Hide Kestrova", "Quit Kestrova"},
      {"\xC2\xA0Kestrova Beta\xE3\x80\x80\n", "About Kestrova Beta", "Hide Kestrova Beta",
       "Quit Kestrova Beta"},
      {"   ", "About", "Hide", "Quit"},
      {" \t\r\n", "About", "Hide", "Quit"},
      {"", "About", "Hide", "Quit"},
      {std::nullopt, "About", "Hide", "Quit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.running_name ? std::string(*c.running_name) : "(absent)");
    // A product name is given in every case, yet a blank or absent running name does not fall back
    // on it: the title is then the bare verb.
    const AppMenu menu = build_app_menu("Kestrova", "1.0.0", std::nullopt, std::nullopt, c.running_name);
    const std::vector<StandardMenuItem>& items = menu.submenus.front().items;
    // Positions 0, 4 and 7 are About, Hide and Quit in the application submenu, separators and
    // Services counted. Adding an item before one of them shifts these numbers.
    EXPECT_EQ(items[0].title, c.about);
    EXPECT_EQ(items[4].title, c.hide);
    EXPECT_EQ(items[7].title, c.quit);
  }
}

TEST(AppNamedTitle, TrimsAndDoublesMarkers) {
  // The result still carries markers, so each ampersand of the name is doubled to survive
  // strip_mnemonics(): "Tom & Jerry" becomes "Tom && Jerry". Only the ends are trimmed, so the two
  // spaces in "Two  Words" stay, and a blank name leaves no space after "About".
  const struct {
    std::optional<std::string_view> name;
    std::string_view marked;
  } cases[] = {
      {"Kestrova", "About Kestrova"},
      {"Tom & Jerry", "About Tom && Jerry"},
      {"&&", "About &&&&"},
      {"  Kestrova \t", "About Kestrova"},
      {"Two  Words", "About Two  Words"},
      {"\t \n", "About"},
      {std::nullopt, "About"},
      // Bytes that are not white space, even ill-formed ones, stay.
      {"\xC2 x \xE3\x80", "About \xC2 x \xE3\x80"},
      // An overlong encoding of a space is not a space.
      {"x\xC0\xA0", "About x\xC0\xA0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app_named_title("About", c.name), c.marked) << (c.name ? *c.name : "(absent)");
  }
}

TEST(StripMnemonics, ScansLeftToRight) {
  // A marker is dropped and the character after it is kept as it is, even when that is another
  // ampersand. In "&&&" the first two give one "&" and the third, with nothing after it, vanishes.
  // In "&&x&" the pair gives "&", x stays and the last one goes, leaving "&x".
  const struct {
    std::string_view marked;
    std::string_view shown;
  } cases[] = {
      {"", ""},
      {"Undo", "Undo"},
      {"&Copy", "Copy"},
      {"Cu&t", "Cut"},
      {"Select &All", "Select All"},
      {"C&lose Window", "Close Window"},
      {"Save&", "Save"},
      {"&", ""},
      {"&&", "&"},
      {"&&&", "&"},
      {"&&&&", "&&"},
      {"A&&B", "A&B"},
      {"Tom && Jerry", "Tom & Jerry"},
      {"&&x&", "&x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strip_mnemonics(c.marked), c.shown) << c.marked;
  }
}

// Unlike the running name, the product name is not doubled first, so its ampersands count as
// markers: "A&&B" shows as "A&B" and "&Kestrova" as "Kestrova".
TEST(BuildAppMenu, ProductNameTitleIsShownWithoutMarkers) {
  const struct {
    std::string_view product_name;
    std::string_view shown;
  } cases[] = {
      {"A&&B", "A&B"},
      {"&Kestrova", "Kestrova"},
      {"Kestrova&", "Kestrova"},
      {"&&&", "&"},
  };
  for (const auto& c : cases) {
    const AppMenu menu = build_app_menu(c.product_name, "1.0.0", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(menu.submenus.front().title, c.shown) << c.product_name;
  }
}

TEST(BuildAppMenu, AboutPanelHoldsOnlyWhatIsGiven) {
  const struct {
    std::optional<std::string_view> copyright;
    std::optional<std::string_view> publisher;
    // Fields not named stay unset, and the whole struct is compared, so a detail that was not
    // given must be absent from the panel. A publisher becomes the only author.
    AboutPanelInfo expected;
  } cases[] = {
      {std::nullopt, std::nullopt, {.name = "Kestrova", .version = "2.4.1"}},
      {"© 2025 K", std::nullopt, {.name = "Kestrova", .version = "2.4.1", .copyright = "© 2025 K"}},
      {std::nullopt,
       "Kestrova Health",
       {.name = "Kestrova", .version = "2.4.1", .authors = std::vector<std::string>{"Kestrova Health"}}},
      {"© 2025 K",
       "Kestrova Health",
       {.name = "Kestrova",
        .version = "2.4.1",
        .authors = std::vector<std::string>{"Kestrova Health"},
        .copyright = "© 2025 K"}},
  };
  for (const auto& c : cases) {
    // The running name differs from the product name on purpose: it must not turn up in the panel.
    const AppMenu menu = build_app_menu("Kestrova", "2.4.1", c.copyright, c.publisher, "Other Name");
    const std::optional<AboutPanelInfo>& about = menu.submenus.front().items.front().about;
    ASSERT_TRUE(about.has_value());
    EXPECT_EQ(*about, c.expected);
  }
}

// One product name has two forms: the panel keeps "A&&B" untouched, while the submenu's title
// would show it as "A&B". The item's own title takes the running name instead.
TEST(BuildAppMenu, AboutPanelNameIsTheProductNameAsGiven) {
  const AppMenu menu = build_app_menu("A&&B", "1.0.0", std::nullopt, std::nullopt, "Runner");
  const StandardMenuItem& about = menu.submenus.front().items.front();
  EXPECT_EQ(about.title, "About Runner");
  EXPECT_EQ(about.about->name, "A&&B");
}

TEST(ShownOnLinux, LeavesOutServicesAndHideOthers) {
  // Walks the kinds by number up to separator, so a kind added after separator would not be
  // visited.
  for (int i = 0; i <= static_cast<int>(K::separator); ++i) {
    const auto kind = static_cast<K>(i);
    EXPECT_EQ(shown_on_linux(kind), kind != K::services && kind != K::hide_others) << i;
  }
}

TEST(LinuxAccelerator, CommandBecomesControl) {
  // Full screen does not follow the rule: its Control and Command with f becomes F11. Hide Others
  // has a key in the model but gets no accelerator, because Linux does not show it.
  const struct {
    K kind;
    std::optional<std::string_view> accelerator;
  } cases[] = {
      {K::about, std::nullopt},
      {K::services, std::nullopt},
      {K::hide, "<Control>h"},
      {K::hide_others, std::nullopt},
      {K::quit, "<Control>q"},
      {K::close_window, "<Control>w"},
      {K::undo, "<Control>z"},
      {K::redo, "<Control><Shift>z"},
      {K::cut, "<Control>x"},
      {K::copy, "<Control>c"},
      {K::paste, "<Control>v"},
      {K::select_all, "<Control>a"},
      {K::toggle_full_screen, "F11"},
      {K::minimize, "<Control>m"},
      {K::zoom, std::nullopt},
      {K::separator, std::nullopt},
  };
  const AppMenu menu = sample_menu();
  for (const Submenu& s : menu.submenus) {
    for (const StandardMenuItem& item : s.items) {
      SCOPED_TRACE(s.title + " / " + item.title);
      // Rows are found by kind and not by position, since separators and Close Window occur more
      // than once in the menu.
      const auto* c = std::find_if(std::begin(cases), std::end(cases),
                                   [&](const auto& row) { return row.kind == item.kind; });
      // A kind without a row fails here, before the end pointer would be dereferenced.
      ASSERT_NE(c, std::end(cases));
      const std::optional<LinuxAccelerator> accelerator = linux_accelerator(item);
      // Both must be present or both absent, so that the check below can read the two values.
      ASSERT_EQ(accelerator.has_value(), c->accelerator.has_value());
      if (accelerator) {
        EXPECT_EQ(accelerator->text, *c->accelerator);
      }
    }
  }
}

TEST(LinuxAccelerator, MapsEveryModifier) {
  // Command and control both turn into <Control>, and holding both still writes it once. The parts
  // come in a fixed order, so command, shift and option with k give <Control><Shift><Alt>k.
  const struct {
    Modifiers modifiers;
    std::string_view accelerator;
  } cases[] = {
      {{}, "k"},
      {{.command = true}, "<Control>k"},
      {{.control = true}, "<Control>k"},
      {{.command = true, .control = true}, "<Control>k"},
      {{.shift = true}, "<Shift>k"},
      {{.option = true}, "<Alt>k"},
      {{.command = true, .shift = true, .option = true}, "<Control><Shift><Alt>k"},
  };
  for (const auto& c : cases) {
    // The kind matters: copy gets its accelerator from its key and modifiers, whereas full screen
    // gets F11 in place of its own key.
    const StandardMenuItem item{.kind = K::copy, .key_equivalent = "k", .modifiers = c.modifiers};
    EXPECT_EQ(linux_accelerator(item), LinuxAccelerator{std::string(c.accelerator)}) << c.accelerator;
  }
}

TEST(LinuxAction, NamesTheActionOfEachKind) {
  // Names starting with "app." belong to actions on the application, those starting with "win." to
  // actions on a window. Hide Others has an action in the model but no name here, as Linux leaves
  // it out.
  const struct {
    A action;
    std::optional<std::string_view> detailed_name;
  } cases[] = {
      {A::about, "app.about"},
      {A::none, std::nullopt},
      {A::hide, "app.hide"},
      {A::hide_other_applications, std::nullopt},
      {A::terminate, "app.quit"},
      {A::perform_close, "win.close"},
      {A::undo, "win.undo"},
      {A::redo, "win.redo"},
      {A::cut, "win.cut"},
      {A::copy, "win.copy"},
      {A::paste, "win.paste"},
      {A::select_all, "win.select-all"},
      {A::toggle_full_screen, "win.toggle-full-screen"},
      {A::perform_miniaturize, "win.minimize"},
      {A::perform_zoom, "win.zoom"},
  };
  // perform_zoom is taken as the last action, so its number plus one is how many there are. An
  // action added before it fails here until it has a row.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(A::perform_zoom) + 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    const std::optional<LinuxAction> action = linux_action(c.action);
    ASSERT_EQ(action.has_value(), c.detailed_name.has_value());
    if (action) {
      EXPECT_EQ(action->detailed_name(), *c.detailed_name);
    }
  }
}

TEST(LinuxAction, EveryShownItemHasOne) {
  const AppMenu menu = sample_menu();
  for (const Submenu& s : menu.submenus) {
    // Goes through linux_items() so that Services and Hide Others, which have no Linux action, are
    // already gone.
    for (const StandardMenuItem* item : linux_items(s)) {
      // Separators are shown but do nothing, so they have no action to look for.
      if (item->kind == K::separator) continue;
      EXPECT_TRUE(linux_action(item->action)) << s.title << " / " << item->title;
    }
  }
}

TEST(LinuxMenuActions, EachActionOnceInMenuOrderWithItsShortcut) {
  // The sample menu's 21 items come down to 13 actions: five separators, Services and Hide Others
  // fall out, and the second Close Window adds nothing to the one already listed under File.
  const struct {
    A action;
    std::string_view name;
    std::optional<std::string_view> accelerator;
  } expected[] = {
      {A::about, "app.about", std::nullopt},
      {A::hide, "app.hide", "<Control>h"},
      {A::terminate, "app.quit", "<Control>q"},
      {A::perform_close, "win.close", "<Control>w"},
      {A::undo, "win.undo", "<Control>z"},
      {A::redo, "win.redo", "<Control><Shift>z"},
      {A::cut, "win.cut", "<Control>x"},
      {A::copy, "win.copy", "<Control>c"},
      {A::paste, "win.paste", "<Control>v"},
      {A::select_all, "win.select-all", "<Control>a"},
      {A::toggle_full_screen, "win.toggle-full-screen", "F11"},
      {A::perform_miniaturize, "win.minimize", "<Control>m"},
      {A::perform_zoom, "win.zoom", std::nullopt},
  };
  const Result<std::vector<LinuxMenuAction>> actions = linux_menu_actions(sample_menu());
  ASSERT_TRUE(actions) << actions.error().message;
  // Fatal on a mismatch, because the loop indexes `expected` with the position in `actions`.
  ASSERT_EQ(actions->size(), std::size(expected));
  for (std::size_t i = 0; i < actions->size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    const LinuxMenuAction& action = (*actions)[i];
    EXPECT_EQ(action.action, expected[i].action);
    EXPECT_EQ(action.linux_action.detailed_name(), expected[i].name);
    ASSERT_EQ(action.accelerator.has_value(), expected[i].accelerator.has_value());
    if (action.accelerator) {
      EXPECT_EQ(action.accelerator->text, *expected[i].accelerator);
    }
  }
}

TEST(LinuxMenuActions, RefusesMenusWhoseShortcutsClash) {
  // The items below are copies with one change each, or share one key on purpose, so that each
  // case has a single reason to be accepted or refused.
  const StandardMenuItem close_w{.kind = K::close_window, .title = "Close Window", .key_equivalent = "w",
                                 .modifiers = Cmd, .action = A::perform_close};
  StandardMenuItem close_x = close_w;
  close_x.key_equivalent = "x";
  const StandardMenuItem cut_x{.kind = K::cut, .title = "Cut", .key_equivalent = "x", .modifiers = Cmd,
                               .action = A::cut};
  StandardMenuItem cut_shift_x = cut_x;
  cut_shift_x.modifiers = ShiftCmd;
  // Has a title and a shortcut but nothing to do, which is an error for an item that Linux shows.
  StandardMenuItem cut_without_action = cut_x;
  cut_without_action.action = A::none;
  // Linux leaves Hide Others out, so its shortcut clashes with nothing.
  const StandardMenuItem hide_others_x{.kind = K::hide_others, .title = "Hide Others", .key_equivalent = "x",
                                       .modifiers = Cmd, .action = A::hide_other_applications};
  // An absent error means the menu is accepted. An action may appear twice if its shortcut is the
  // same, but win.close with both <Control>w and <Control>x is refused, and so is <Control>x
  // shared by win.close and win.cut. Shortcuts are compared with their modifiers, so shift with x
  // does not clash with w.
  const struct {
    std::string_view what;
    std::vector<std::vector<StandardMenuItem>> submenus;
    std::optional<std::string_view> error;
  } cases[] = {
      {"one action in two submenus", {{close_w}, {close_w}}, std::nullopt},
      {"different keys", {{close_w, cut_shift_x}}, std::nullopt},
      {"a hidden item's key", {{hide_others_x, cut_x}}, std::nullopt},
      {"one action, two keys", {{close_w}, {close_x}}, "the items of win.close have different shortcuts"},
      {"one key, two actions", {{close_x}, {cut_x}}, "the shortcut <Control>x belongs to both win.close and win.cut"},
      {"no action", {{cut_without_action}}, "the menu item \"Cut\" has no action"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AppMenu menu;
    // Each inner list becomes a submenu of its own, so a clash is found across submenus as well as
    // within one.
    for (const auto& items : c.submenus) menu.submenus.push_back(Submenu{.title = "Menu", .items = items});
    const Result<std::vector<LinuxMenuAction>> actions = linux_menu_actions(menu);
    // The result must hold a value exactly when no error is expected, and only then is its error
    // read below.
    ASSERT_EQ(actions.has_value(), !c.error.has_value());
    if (c.error) {
      EXPECT_EQ(actions.error().message, *c.error);
    }
  }
}

TEST(LinuxLabel, DoublesUnderscoresOnly) {
  // Each underscore is doubled on its own, so the three in "a__b_" become six. An ampersand stays
  // single, since the input is a title as shown, with its markers already gone.
  const struct {
    std::string_view shown;
    std::string_view label;
  } cases[] = {
      {"", ""},
      {"Quit Kestrova", "Quit Kestrova"},
      {"_", "__"},
      {"Tom_Jerry", "Tom__Jerry"},
      {"a__b_", "a____b__"},
      {"Tom & Jerry", "Tom & Jerry"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(linux_label(c.shown), c.label) << c.shown;
  }
}

// Reduces the items to their kinds in the same order, so that a list can be compared with ==
// against one written by hand.
std::vector<K> kinds_of(const std::vector<const StandardMenuItem*>& items) {
  std::vector<K> kinds;
  for (const StandardMenuItem* item : items) kinds.push_back(item->kind);
  return kinds;
}

TEST(LinuxItems, ShowsEachSubmenuWithoutHiddenItemsOrDoubledSeparators) {
  // In the first submenu, Services goes and leaves two separators side by side, which become one.
  // Hide Others goes from between Hide and a separator, so nothing else changes there. Help has no
  // items and gives an empty list.
  const std::vector<std::vector<K>> expected = {
      {K::about, K::separator, K::hide, K::separator, K::quit},
      {K::close_window},
      {K::undo, K::redo, K::separator, K::cut, K::copy, K::paste, K::select_all},
      {K::toggle_full_screen},
      {K::minimize, K::zoom, K::separator, K::close_window},
      {},
  };
  const AppMenu menu = sample_menu();
  // Fatal on a mismatch, because the loop indexes the submenus by the length of `expected`.
  ASSERT_EQ(menu.submenus.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(kinds_of(linux_items(menu.submenus[i])), expected[i]) << menu.submenus[i].title;
  }
}

TEST(LinuxItems, PointsIntoTheSubmenu) {
  const AppMenu menu = sample_menu();
  // A reference, not a copy: the pointers are compared with the storage of this very vector.
  const Submenu& app = menu.submenus.front();
  for (const StandardMenuItem* item : linux_items(app)) {
    // Together the two bounds show that linux_items() hands out pointers to the submenu's own
    // items. They hold only while the submenu lives and its vector does not reallocate.
    EXPECT_GE(item, app.items.data());
    EXPECT_LT(item, app.items.data() + app.items.size());
  }
}

TEST(LinuxItems, CollapsesSeparatorsLeftAround) {
  // A separator is shown only between two shown items, and a run of them counts as one. In copy,
  // separator, services, separator, paste, the hidden item leaves two separators together and one
  // remains. In copy, separator, hide_others, separator, nothing shown follows, so both go.
  const struct {
    std::vector<K> items;
    std::vector<K> shown;
  } cases[] = {
      {{}, {}},
      {{K::separator}, {}},
      {{K::separator, K::separator}, {}},
      {{K::services, K::separator, K::hide_others}, {}},
      {{K::separator, K::copy}, {K::copy}},
      {{K::copy, K::separator}, {K::copy}},
      {{K::separator, K::services, K::separator, K::copy}, {K::copy}},
      {{K::copy, K::separator, K::hide_others, K::separator}, {K::copy}},
      {{K::copy, K::separator, K::separator, K::paste}, {K::copy, K::separator, K::paste}},
      {{K::copy, K::separator, K::services, K::separator, K::paste}, {K::copy, K::separator, K::paste}},
      {{K::copy, K::services, K::paste}, {K::copy, K::paste}},
  };
  for (const auto& c : cases) {
    Submenu submenu;
    // Only the kind is set, as that is all these cases vary; the other fields keep their defaults.
    for (const K kind : c.items) submenu.items.push_back(StandardMenuItem{.kind = kind});
    EXPECT_EQ(kinds_of(linux_items(submenu)), c.shown) << ::testing::PrintToString(c.items);
  }
}

}  // namespace
}  // namespace kestrova::menu
