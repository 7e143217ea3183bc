// The menu bar in the portal window: what it shows, its shortcuts on a real
// page with real keys, the window commands and the About dialog; and the
// engine's context menu in the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/app_window.h"
#include "support/main_loop.h"
#include "support/page.h"
#include "support/portal_app.h"
#include "support/window_manager.h"
#include "support/x11.h"

#include <gdk/gdkx.h>  // last: Xlib defines macros such as Status

namespace kestrova::testing {
namespace {

// One entry of a shown menu: its name and shortcut, or "-" for a separator.
struct Shown {
  std::string label;
  std::string accelerator;  // as gtk_accelerator_name writes it; empty for none

  // Whole vectors of entries are compared with EXPECT_EQ, which needs this equality; both the
  // label and the shortcut must match.
  friend bool operator==(const Shown&, const Shown&) = default;
  // GoogleTest prints entries through this when a comparison fails. The shortcut is bracketed only
  // when there is one: label "Zoom" with no accelerator prints as "Zoom", while "Cut" with
  // accelerator "X" would print as "Cut [X]".
  friend std::ostream& operator<<(std::ostream& out, const Shown& shown) {
    return out << shown.label << (shown.accelerator.empty() ? "" : " [" + shown.accelerator + "]");
  }
};

// Parses the text and has GTK write it out again, so expected shortcuts are spelled exactly as GTK
// names them. Comparing against a literal such as "<Control>w" would tie the test to one of
// several accepted spellings of the modifier.
std::string canonical(const char* accelerator) {
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accelerator_parse(accelerator, &key, &modifiers);
  gchar* name = gtk_accelerator_name(key, modifiers);
  // The name is a fresh allocation owned by the caller, so it is copied into a string before being
  // freed.
  std::string text = name;
  g_free(name);
  return text;
}

// An entry as the accessibility tree, and so AT-SPI, presents it.
Shown shown(GtkWidget* item) {
  // The accessible belongs to the widget and is not unreferenced here.
  AtkObject* accessible = gtk_widget_get_accessible(item);
  // Separators return before their name is read, so each compares equal to the {"-", ""} rows of
  // the expected table.
  if (atk_object_get_role(accessible) == ATK_ROLE_SEPARATOR) return {"-", ""};
  const char* name = atk_object_get_name(accessible);
  // A null name becomes an empty label, since a std::string must not be built from a null pointer.
  Shown entry{name ? name : "", ""};
  // Written "mnemonic;sequence;shortcut".
  const char* keys = ATK_IS_ACTION(accessible) ? atk_action_get_keybinding(ATK_ACTION(accessible), 0) : nullptr;
  if (keys) {
    const std::string binding = keys;
    // Takes what follows the last semicolon: "a;b;X" gives "X", and "a;b;" gives an empty
    // shortcut, which is how an item without one compares. With no semicolon at all, npos + 1
    // wraps to 0 and the whole text is kept.
    entry.accelerator = binding.substr(binding.rfind(';') + 1);
  }
  return entry;
}

// Asks the accessibility tree rather than the widget's own sensitivity. The state set comes back
// with a reference of its own, so it is released once the answer has been copied out.
bool enabled(GtkWidget* item) {
  AtkStateSet* states = atk_object_ref_state_set(gtk_widget_get_accessible(item));
  const bool is_enabled = atk_state_set_contains_state(states, ATK_STATE_ENABLED);
  g_object_unref(states);
  return is_enabled;
}

// The X11 client addresses windows by X id, which exists only once the GTK window is realized and
// so has a GDK window.
Window xid_of(GtkWindow* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window))); }

GtkAboutDialog* open_about_dialog() {
  return GTK_ABOUT_DIALOG(mapped_window_of_type(GTK_TYPE_ABOUT_DIALOG));
}

TEST(MenuBar, ShowsEachSubmenuAndItsShortcutsToAccessibility) {
  const std::string ctrl_w = canonical("<Control>w");
  const struct {
    std::string title;
    std::vector<Shown> items;
  } expected[] = {
      {"Kestrova",
       {{"About Kestrova", ""},
        {"-", ""},
        {"Hide Kestrova", canonical("<Control>h")},
        {"-", ""},
        {"Quit Kestrova", canonical("<Control>q")}}},
      {"File", {{"Close Window", ctrl_w}}},
      {"Edit",
       {{"Undo", canonical("<Control>z")},
        {"Redo", canonical("<Control><Shift>z")},
        {"-", ""},
        {"Cut", canonical("<Control>x")},
        {"Copy", canonical("<Control>c")},
        {"Paste", canonical("<Control>v")},
        {"Select All", canonical("<Control>a")}}},
      {"View", {{"Toggle Full Screen", canonical("F11")}}},
      {"Window",
       {{"Minimize", canonical("<Control>m")}, {"Zoom", ""}, {"-", ""}, {"Close Window", ctrl_w}}},
      {"Help", {}},
  };

  // The portal is declared before the app because the app is built from it, and so it also
  // outlives the app when the test ends.
  TestPortal portal;
  portal.add_page("/login", "<!doctype html><title>Login</title>");
  PortalApp app(portal);
  ASSERT_TRUE(app.window());
  GtkWidget* menu_bar = menu_bar_of(app.window());
  ASSERT_TRUE(menu_bar) << "the portal window shows no menu bar";
  ASSERT_TRUE(gtk_widget_get_mapped(menu_bar));
  EXPECT_EQ(atk_object_get_role(gtk_widget_get_accessible(menu_bar)), ATK_ROLE_MENU_BAR);
  const std::vector<GtkWidget*> submenus = children_of(menu_bar);
  // This must stop the test on a mismatch, because the loop below uses the same index for both the
  // menu and the expected table.
  ASSERT_EQ(submenus.size(), std::size(expected));
  for (std::size_t i = 0; i < submenus.size(); ++i) {
    SCOPED_TRACE(expected[i].title);
    EXPECT_EQ(shown(submenus[i]), (Shown{expected[i].title, ""}));
    EXPECT_TRUE(enabled(submenus[i]));
    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(submenus[i]));
    ASSERT_TRUE(submenu);
    std::vector<Shown> items;
    for (GtkWidget* item : children_of(submenu)) {
      // Hidden items are left out, so the table lists only what a user can see; the empty Help
      // list means no visible items, though the submenu itself must exist.
      if (!gtk_widget_get_visible(item)) continue;
      items.push_back(shown(item));
      // Separators are exempt from the enabled check, as they cannot be chosen.
      EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(item) || enabled(item)) << items.back();
    }
    EXPECT_EQ(items, expected[i].items);
  }
}

// A page with two text fields that counts the clipboard events it sees.
constexpr const char* TwoFieldsPage =
    "<!doctype html><title>Notes</title>"
    "<input id=a value='Kestrova note'><input id=b>"
    "<script>window.seen = {copy: 0, paste: 0, cut: 0};"
    "for (const type of ['copy', 'paste', 'cut']) addEventListener(type, () => seen[type]++, true);</script>";

// One step of editing the two fields: a script that sets it up, or an edit
// given by its shortcut and its Edit item, with the effect the page shows.
struct EditStep {
  // A setup row fills only this field. An edit row leaves it null and fills the other three, and
  // the test tells the two kinds apart by that null.
  const char* script;
  const char* keys;
  const char* item;
  const char* effect;
};

// The rows build on one another: Copy needs the selection made before it, Paste needs the copied
// text, Undo empties the second field, Redo fills it again, and Cut needs that text selected. Rows
// cannot be reordered or dropped alone.
constexpr EditStep CopyPasteUndoRedoCut[] = {
    {"a.focus()", nullptr, nullptr, nullptr},
    {nullptr, "ctrl+a", "Select All", "a.selectionStart === 0 && a.selectionEnd === a.value.length"},
    {nullptr, "ctrl+c", "Copy", "seen.copy === 1"},
    {"b.focus()", nullptr, nullptr, nullptr},
    {nullptr, "ctrl+v", "Paste", "b.value === 'Kestrova note'"},
    {nullptr, "ctrl+z", "Undo", "b.value === ''"},
    {nullptr, "ctrl+shift+z", "Redo", "b.value === 'Kestrova note'"},
    {nullptr, "ctrl+a", "Select All", "b.selectionStart === 0 && b.selectionEnd === b.value.length"},
    {nullptr, "ctrl+x", "Cut", "b.value === '' && seen.cut === 1"},
};

// Edits with real keys while the page has focus (WebKit takes Ctrl+A/C/V/X
// in a text field itself, the menu Ctrl+Z and Ctrl+Shift+Z), or with the
// Edit items.
class Editing : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter is true for real key presses and false for activating the Edit items.
  bool by_keys() const { return GetParam(); }
};

TEST_P(Editing, CopiesPastesUndoesRedoesAndCutsBetweenTwoFields) {
  TestPortal portal;
  portal.add_page("/login", TwoFieldsPage);
  PortalApp app(portal);
  ASSERT_TRUE(app.web_view());
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  // As after a click into the page: keys go to the web view.
  gtk_widget_grab_focus(GTK_WIDGET(app.web_view()));
  X11Client x11;
  for (const EditStep& step : CopyPasteUndoRedoCut) {
    if (step.script) {
      ASSERT_TRUE(evaluate_json(app.web_view(), step.script)) << step.script;
      continue;
    }
    SCOPED_TRACE(by_keys() ? step.keys : step.item);
    if (by_keys()) {
      x11.press_keys(xid_of(app.window()), step.keys);
    } else {
      GtkMenuItem* item = menu_item(app.window(), {"Edit", step.item});
      ASSERT_TRUE(item);
      gtk_menu_item_activate(item);
    }
    // The page handles an edit asynchronously, so each effect must be seen before the next step;
    // otherwise Copy could run before Select All had taken hold.
    ASSERT_TRUE(wait_for_condition(app.web_view(), step.effect)) << "not seen: " << step.effect;
  }
  // Each edit acted once, whoever took it.
  EXPECT_EQ(evaluate_json(app.web_view(), "[a.value, seen.copy, seen.paste, seen.cut]"),
            R"(["Kestrova note",1,1,1])");
}

INSTANTIATE_TEST_SUITE_P(KeysAndItems, Editing, ::testing::Values(true, false),
                         [](const auto& test) { return test.param ? "ByKeys" : "ByEditItems"; });

// The File and the Window submenu each have a Close Window item.
class CloseWindowItem : public ::testing::TestWithParam<const char*> {};

TEST_P(CloseWindowItem, ClosesTheWindowAsItsCloseButtonDoes) {
  TestPortal portal;
  portal.add_page("/login", "<!doctype html><title>Login</title>");
  PortalApp app(portal);
  ASSERT_TRUE(app.window());
  // Counted as it is emitted: the app's own handler holds the window while
  // it asks the page, so no handler connected after it hears the event.
  struct Count {
    GtkWindow* window;
    int delete_events = 0;
  } count{app.window()};
  const guint delete_event = g_signal_lookup("delete-event", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(
      delete_event, 0,
      [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
        auto& seen = *static_cast<Count*>(data);
        if (g_value_get_object(&values[0]) == seen.window) ++seen.delete_events;
        return TRUE;
      },
      &count, nullptr);
  GtkMenuItem* item = menu_item(app.window(), {GetParam(), "Close Window"});
  ASSERT_TRUE(item);
  gtk_menu_item_activate(item);
  EXPECT_TRUE(wait_until([&] { return app.window() == nullptr; }));
  g_signal_remove_emission_hook(delete_event, hook);
  EXPECT_EQ(count.delete_events, 1);
}

INSTANTIATE_TEST_SUITE_P(FileAndWindow, CloseWindowItem, ::testing::Values("File", "Window"));

TEST(AboutItem, ShowsOneDialogWithNameAndVersionOnly) {
  TestPortal portal;
  portal.add_page("/login", "<!doctype html><title>Login</title>");
  PortalApp app(portal);
  ASSERT_TRUE(app.window());
  GtkMenuItem* about = menu_item(app.window(), {"Kestrova", "About Kestrova"});
  ASSERT_TRUE(about);
  gtk_menu_item_activate(about);
  GtkAboutDialog* dialog = nullptr;
  // The assignment inside the condition keeps the dialog that ended the wait, for the checks
  // below.
  ASSERT_TRUE(wait_until([&] { return (dialog = open_about_dialog()) != nullptr; }));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "About Kestrova");
  EXPECT_STREQ(gtk_about_dialog_get_program_name(dialog), "Kestrova");
  EXPECT_STREQ(gtk_about_dialog_get_version(dialog), "0.1.0");
  EXPECT_EQ(gtk_about_dialog_get_copyright(dialog), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_comments(dialog), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_website(dialog), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_license(dialog), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_authors(dialog), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_documenters(dialog), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_artists(dialog), nullptr);
  EXPECT_EQ(gtk_about_dialog_get_translator_credits(dialog), nullptr);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), app.window());
  // It is not one of the application's windows: it never holds the app open.
  EXPECT_EQ(gtk_window_get_application(GTK_WINDOW(dialog)), nullptr);

  // Chosen again, the same dialog comes forward.
  gtk_menu_item_activate(about);
  // The same pointer shows the dialog was reused, and the lookup itself fails the test if two are
  // mapped.
  EXPECT_EQ(open_about_dialog(), dialog);

  // Sends the response GTK gives when a dialog is closed through its window frame.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
  EXPECT_TRUE(wait_until([] { return open_about_dialog() == nullptr; }));
}

// The context menu on screen, or nullptr.
GtkWidget* shown_context_menu() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* l = toplevels; l; l = l->next) {
    GtkWidget* child = GTK_IS_BIN(l->data) ? gtk_bin_get_child(GTK_BIN(l->data)) : nullptr;
    if (gtk_widget_get_mapped(GTK_WIDGET(l->data)) && child && GTK_IS_MENU(child)) found = child;
  }
  g_list_free(toplevels);
  return found;
}

std::vector<Shown> shown_items(GtkWidget* menu) {
  std::vector<Shown> items;
  for (GtkWidget* item : children_of(menu)) {
    if (gtk_widget_get_visible(item)) items.push_back(shown(item));
  }
  return items;
}

// The engine's context menu, as the accessibility tree presents it, of a
// link, an image, a linked image, the page and a text field with a word
// spelt wrong: no item that would open a window or save a file, and every
// other item, spelling included.
TEST(ContextMenu, OffersNoNewWindowAndNoDownloadAndKeepsTheRest) {
  const struct {
    const char* selector;
    // A text field's menu starts with the spelling's guesses for its word,
    // which depend on the dictionary: at least one, then these.
    bool guesses_first;
    std::vector<Shown> items;
  } cases[] = {
      {"#link", false, {{"Open Link", ""}, {"Copy Link Location", ""}}},
      {"#image", false, {{"Copy Image", ""}, {"Copy Image Address", ""}}},
      {"#linked img",
       false,
       {{"Open Link", ""}, {"Copy Link Location", ""}, {"-", ""}, {"Copy Image", ""}, {"Copy Image Address", ""}}},
      {"#text", false, {{"Back", ""}, {"Forward", ""}, {"Stop", ""}, {"Reload", ""}}},
      {"#field",
       true,
       {{"-", ""},
        {"Ignore Spelling", ""},
        {"Learn Spelling", ""},
        {"-", ""},
        {"Cut", ""},
        {"Copy", ""},
        {"Paste", ""},
        {"Delete", ""},
        {"-", ""},
        {"Select All", ""},
        {"Insert Emoji", ""},
        {"-", ""},
        {"Insert Unicode Control Character", ""}}},
  };
  TestPortal portal;
  portal.add_page("/image.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='80'>"
                  "<rect width='120' height='80' fill='teal'/></svg>",
                  "image/svg+xml");
  portal.add_page("/login",
                  "<!doctype html><title>Menus</title><style>a, img, p, input { display: block; margin: 10px }</style>"
                  "<a id=link href='/other'>Another page</a><img id=image src='/image.svg'>"
                  "<a id=linked href='/other'><img src='/image.svg'></a><p id=text>Some text</p>"
                  "<input id=field value='recieve' spellcheck=true>");
  PortalApp app(portal);
  ASSERT_TRUE(app.web_view());
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  // Spelling is checked in a field the user is in.
  ASSERT_TRUE(evaluate_json(app.web_view(), "field.focus()"));
  X11Client x11;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    ASSERT_TRUE(click_element(x11, app.web_view(), c.selector, 3));
    GtkWidget* menu = nullptr;
    ASSERT_TRUE(wait_until([&] { return (menu = shown_context_menu()) != nullptr; }));
    std::vector<Shown> items = shown_items(menu);
    if (c.guesses_first) {
      const auto first_separator = std::find(items.begin(), items.end(), Shown{"-", ""});
      EXPECT_NE(first_separator, items.begin()) << "no spelling guesses";
      items.erase(items.begin(), first_separator);
    }
    EXPECT_EQ(items, c.items);
    gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    ASSERT_TRUE(wait_until([] { return shown_context_menu() == nullptr; }));
  }
}

TEST(WindowCommands, ChangeTheWindowStateAndBack) {
  // Under X11 it is the window manager that carries out full screen, maximize and minimize
  // requests, so it must be running before the app's window is opened.
  WindowManager window_manager;
  ASSERT_TRUE(window_manager.wait_until_running()) << "openbox did not start (scripts/setup.sh installs it)";
  TestPortal portal;
  portal.add_page("/login", "<!doctype html><title>Login</title><input id=field autofocus>");
  PortalApp app(portal);
  ASSERT_TRUE(app.window());
  ASSERT_TRUE(wait_for_load(app.web_view(), portal.url("/login")));
  gtk_widget_grab_focus(GTK_WIDGET(app.web_view()));
  X11Client x11;

  using Do = std::function<void()>;
  // The window is looked up when the command runs, not when the table is built. The combination is
  // kept as a bare pointer, which is fine for the string literals passed here.
  const auto keys = [&](const char* combination) -> Do {
    return [&x11, &app, combination] { x11.press_keys(xid_of(app.window()), combination); };
  };
  const auto item = [&](std::vector<std::string> path) -> Do {
    // The path is copied into the closure because the parameter is gone by the time the command
    // runs. A failed ASSERT_TRUE leaves only this closure; the test then goes on to its state
    // checks.
    return [&app, path] {
      GtkMenuItem* found = menu_item(app.window(), path);
      ASSERT_TRUE(found);
      gtk_menu_item_activate(found);
    };
  };
  // Undoes the two minimizing commands, since a minimized window does not have the focus needed to
  // receive the shortcut again.
  const Do present = [&app] { gtk_window_present(app.window()); };
  const struct {
    const char* what;
    Do command;
    GdkWindowState state;
    Do undo;
  } cases[] = {
      {"F11", keys("F11"), GDK_WINDOW_STATE_FULLSCREEN, keys("F11")},
      {"View > Toggle Full Screen", item({"View", "Toggle Full Screen"}), GDK_WINDOW_STATE_FULLSCREEN,
       item({"View", "Toggle Full Screen"})},
      {"Window > Zoom", item({"Window", "Zoom"}), GDK_WINDOW_STATE_MAXIMIZED, item({"Window", "Zoom"})},
      {"Ctrl+M", keys("ctrl+m"), GDK_WINDOW_STATE_ICONIFIED, present},
      {"Ctrl+H", keys("ctrl+h"), GDK_WINDOW_STATE_ICONIFIED, present},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one window, so each starts only once it is active again after the last; a
    // key sent earlier could miss it.
    ASSERT_TRUE(wait_until([&] { return gtk_window_is_active(app.window()); }));
    c.command();
    // State changes arrive later as window events, so both entering and leaving are polled. For
    // Ctrl+M, the iconified state must first appear and then clear after the window is presented.
    EXPECT_TRUE(wait_until([&] { return has_state(app.window(), c.state); })) << "not entered";
    c.undo();
    EXPECT_TRUE(wait_until([&] { return !has_state(app.window(), c.state); })) << "not left";
  }
}

}  // namespace
}  // namespace kestrova::testing
