/*
 * Checks which entries of a context menu survive filtering. context_menu_keeps judges a single
 * action, while kept_context_menu_entries takes a whole menu and returns one flag per entry in the
 * same order. The second function also decides about separators, which depend on what is kept on
 * either side of them, so the menus in its test are whole ones.
 */
#include "shell/web_view/context_menu.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrova::shell {
namespace {

using A = ContextMenuAction;

TEST(ContextMenu, TakesOutWhatOpensAnotherWindowSavesAFileOrInspects) {
  const struct {
    A action;
    bool kept;
  } cases[] = {
      {A::open_link, true},
      {A::open_link_in_new_window, false},
      {A::download_linked_file, false},
      {A::copy_link, true},
      {A::open_image_in_new_window, false},
      {A::download_image, false},
      {A::copy_image, true},
      {A::copy_image_address, true},
      {A::open_frame_in_new_window, false},
      {A::open_media_in_new_window, false},
      {A::download_media, false},
      {A::copy_media_address, true},
      {A::media_controls, true},
      {A::go_back, true},
      {A::go_forward, true},
      {A::stop, true},
      {A::reload, true},
      {A::editing, true},
      {A::spelling, true},
      {A::text_style, true},
      {A::look_up, true},
      {A::inspect_element, false},
      {A::other, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(context_menu_keeps(c.action), c.kept) << static_cast<int>(c.action);
  }
}

TEST(ContextMenu, KeepsOneSeparatorBetweenKeptItemsAndNoneAtTheEnds) {
  // An entry without an action is a separator. A::other is different: it is an item, it is kept,
  // and it counts as a neighbour for separators.
  const ContextMenuEntry separator = std::nullopt;
  // Of the separators between two kept items, the first is kept. In "two gaps become one" the
  // download between the separators goes, which leaves them side by side, so the second goes too:
  // true, true, false, false, true. In "a video" the last separator goes because only a dropped
  // download follows it.
  const struct {
    const char* what;
    std::vector<ContextMenuEntry> entries;
    std::vector<bool> kept;
  } cases[] = {
      {"a link",
       {A::open_link, A::open_link_in_new_window, A::download_linked_file, A::copy_link},
       {true, false, false, true}},
      {"an image", {A::open_image_in_new_window, A::download_image, A::copy_image, A::copy_image_address},
       {false, false, true, true}},
      {"a linked image",
       {A::open_link, A::open_link_in_new_window, A::download_linked_file, A::copy_link, separator,
        A::open_image_in_new_window, A::download_image, A::copy_image, A::copy_image_address},
       {true, false, false, true, true, false, false, true, true}},
      {"a video",
       {A::open_media_in_new_window, A::copy_media_address, separator, A::media_controls, separator,
        A::download_media},
       {false, true, true, true, false, false}},
      {"nothing kept before the separator", {A::open_frame_in_new_window, separator, A::reload},
       {false, false, true}},
      {"nothing kept after it", {A::copy_image, separator, A::download_image}, {true, false, false}},
      {"two gaps become one", {A::editing, separator, A::download_image, separator, A::spelling},
       {true, true, false, false, true}},
      {"separators in a row", {separator, separator, A::editing, separator, separator, A::editing, separator},
       {false, false, true, true, false, true, false}},
      {"the page", {A::go_back, A::go_forward, A::reload, separator, A::inspect_element},
       {true, true, true, false, false}},
      {"an item the backend does not know", {A::other, separator, A::open_link_in_new_window}, {true, false, false}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    // Comparing whole vectors checks the length too, so an empty menu must give an empty result.
    EXPECT_EQ(kept_context_menu_entries(c.entries), c.kept) << c.what;
  }
}

}  // namespace
}  // namespace kestrova::shell
