// What the engine's context menu keeps: its items that cannot work in a
// window that opens no other window and saves no file are taken out.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace kestrova::shell {

// What an item of the engine's context menu does, as far as the shell tells
// items apart; each backend turns its engine's items into these.
enum class ContextMenuAction {
  open_link,
  open_link_in_new_window,
  download_linked_file,
  copy_link,
  open_image_in_new_window,
  download_image,
  copy_image,
  copy_image_address,
  open_frame_in_new_window,
  open_media_in_new_window,
  download_media,
  copy_media_address,
  media_controls,  // play, pause, mute, loop, controls, full screen
  go_back,
  go_forward,
  stop,
  reload,
  editing,   // cut, copy, paste, delete, select all, input methods, emoji
  spelling,  // guesses, ignore, learn
  text_style,
  look_up,  // the system's dictionary, web search, sharing, speech, translation
  inspect_element,
  other,  // an item the backend does not know: the engine's own, kept
};

// Whether the menu keeps an item. Out: the items that open another window
// (the app has one, and opens no other), that save a file (the app saves
// none: downloads are cancelled) and the inspector's (there is none). Every
// other item stays as the engine made it.
bool context_menu_keeps(ContextMenuAction action);

// An entry of a menu, in order: an item, or nothing for a separator.
using ContextMenuEntry = std::optional<ContextMenuAction>;

// Which of `entries` stay, one flag each: the items context_menu_keeps, and
// the separators still between two kept items, one for each gap, so no
// separator is left at either end or beside another.
std::vector<bool> kept_context_menu_entries(std::span<const ContextMenuEntry> entries);

}  // namespace kestrova::shell
