/*
 * Answers activation events with stateless functions, each result depending on the arguments
 * alone.
 */
#include "menu/activation.h"

#include <utility>

namespace kestrova::menu {

ReopenAnswer on_reopen(bool has_visible_windows) {
  return ReopenAnswer{.handle_reopen = has_visible_windows};
}

std::vector<core::Url> parse_opened_urls(const std::vector<std::string>& urls) {
  std::vector<core::Url> parsed;
  for (const std::string& text : urls) {
    // The value is moved out only when parsing succeeded; a failure's error is discarded and the
    // loop goes on with the next text.
    if (Result<core::Url> url = core::parse_url(text)) parsed.push_back(std::move(*url));
  }
  return parsed;
}

bool will_continue_user_activity(std::string_view activity_type) {
  return activity_type == BrowsingWebActivityType;
}

SecondLaunchAction on_second_launch(bool window_exists) {
  return window_exists ? SecondLaunchAction::present_existing : SecondLaunchAction::none;
}

}  // namespace kestrova::menu
