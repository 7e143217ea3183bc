// What the application handle refers to.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "shell/app/app.h"
#include "shell/platform.h"
#include "shell/window/window_registry.h"

namespace kestrova::shell {

struct AppState {
  const settings::AppSettings* settings = nullptr;
  std::vector<Extension> extensions;
  SetupStep setup;
  // The key every page request must carry, made before the shell is built.
  std::optional<InvokeKey> invoke_key;
  CommandTable app_commands;
  PageLoadHandler page_load;
  std::map<std::type_index, std::shared_ptr<void>> managed;
  // The backend's; goes after the windows.
  std::shared_ptr<Platform> platform;
  WindowRegistry windows;
  // Hears the run events while the loop runs.
  RunEventHandler handler;
  // The platform reported the launch; later activations are second launches.
  bool launched = false;
  // Windows asked to close whose pages have not answered yet.
  std::set<std::string, std::less<>> closing;
  // While a Quit waits on pages to agree: the windows whose pages have not.
  std::optional<std::set<std::string, std::less<>>> quit_waits_on;
  // Delivers an event (name, JSON payload) to the listeners that pages of the
  // web view `label` registered through the page bridge; unset until the
  // bridge is made.
  std::function<void(std::string_view label, std::string_view event, const nlohmann::json& payload)>
      emit_to_pages;
};

// Backend: creates the event loop and the platform state of a new
// application, and sets its `platform`.
Status start_backend(AppHandle& app);

}  // namespace kestrova::shell
