// What a web view needs of the application that made it: its window's
// navigation rule, the hook told of page loads, the listeners of the events
// told to its pages, and what became of a close its page was asked about.
// The application implements it (app/).
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/web_view/web_content.h"

namespace kestrova::shell {

// Main thread only.
class WebViewHost {
 public:
  virtual ~WebViewHost() = default;

  // The navigation rule of the window `label`; nothing when the window is gone.
  virtual std::optional<NavigationHandler> navigation_handler(std::string_view label) const = 0;
  // A page of a web view started or finished loading.
  virtual void page_load(const PageLoadProgress& progress) = 0;
  // Tells the pages of the web view `label` the event `event`.
  virtual void emit_to_pages(std::string_view label, std::string_view event, const nlohmann::json& payload) = 0;
  // The page of the web view `label`, asked before its window closes, lets
  // itself be left: the close or Quit asked goes ahead.
  virtual void close_agreed(std::string_view label) = 0;
  // Its user chose to stay on the page: the close or Quit asked is off.
  virtual void close_refused(std::string_view label) = 0;
};

}  // namespace kestrova::shell
