// What the application handle refers to. The backend type is the platform's.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "shell/app.h"

namespace kestrova::shell {

struct Backend;

struct AppState {
  const settings::AppSettings* settings = nullptr;
  std::vector<Extension> extensions;
  SetupStep setup;
  // The key every page request must carry, made before the shell is built.
  std::optional<InvokeKey> invoke_key;
  CommandTable app_commands;
  PageLoadHandler page_load;
  std::map<std::type_index, std::shared_ptr<void>> managed;
  std::shared_ptr<Backend> backend;
  // Delivers an event (name, JSON payload) to the listeners that pages of the
  // web view `label` registered through the page bridge; unset until the
  // bridge is installed.
  std::function<void(std::string_view label, std::string_view event, const nlohmann::json& payload)>
      emit_to_pages;
};

// Backend: creates the event loop and the platform state of a new application.
Status start_backend(AppHandle& app);

}  // namespace kestrova::shell
