/*
 * Works out which entries of a context menu stay. One function judges a single item by its action;
 * the other walks the menu once, asks the first about each item and places the separators itself.
 * The result is a list of flags parallel to the entries, which are left unchanged.
 */
#include "shell/web_view/context_menu.h"

namespace kestrova::shell {

bool context_menu_keeps(ContextMenuAction action) {
  switch (action) {
    case ContextMenuAction::open_link_in_new_window:
    case ContextMenuAction::open_image_in_new_window:
    case ContextMenuAction::open_frame_in_new_window:
    case ContextMenuAction::open_media_in_new_window:
    case ContextMenuAction::download_linked_file:
    case ContextMenuAction::download_image:
    case ContextMenuAction::download_media:
    case ContextMenuAction::inspect_element: return false;
    case ContextMenuAction::open_link:
    case ContextMenuAction::copy_link:
    case ContextMenuAction::copy_image:
    case ContextMenuAction::copy_image_address:
    case ContextMenuAction::copy_media_address:
    case ContextMenuAction::media_controls:
    case ContextMenuAction::go_back:
    case ContextMenuAction::go_forward:
    case ContextMenuAction::stop:
    case ContextMenuAction::reload:
    case ContextMenuAction::editing:
    case ContextMenuAction::spelling:
    case ContextMenuAction::text_style:
    case ContextMenuAction::look_up:
    case ContextMenuAction::other: return true;
  }
  // Reached only by a value outside the enumerators, which is kept as other is.
  return true;
}

std::vector<bool> kept_context_menu_entries(std::span<const ContextMenuEntry> entries) {
  std::vector<bool> kept(entries.size(), false);
  // The first separator since the last kept item, which the next kept item
  // keeps; none before the first kept item.
  constexpr std::size_t None = static_cast<std::size_t>(-1);
  std::size_t gap = None;
  bool item_before = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!entries[i]) {
      if (item_before && gap == None) gap = i;
      continue;
    }
    // A dropped item leaves gap alone, so the separators on both sides of it count as one run.
    if (!context_menu_keeps(*entries[i])) continue;
    // Copy link, separator, download image, separator, reload, separator keeps entries 0, 1 and 4:
    // the last separator has no kept item after it to set its flag.
    if (gap != None) kept[gap] = true;
    gap = None;
    kept[i] = true;
    item_before = true;
  }
  return kept;
}

}  // namespace kestrova::shell
