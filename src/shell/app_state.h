// What the application handle refers to. The backend type is the platform's.
#pragma once

#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "shell/app.h"

namespace kestrova::shell {

struct Backend;

struct AppState {
  const settings::AppSettings* settings = nullptr;
  std::vector<Extension> extensions;
  SetupStep setup;
  std::map<std::type_index, std::shared_ptr<void>> managed;
  std::shared_ptr<Backend> backend;
};

// Backend: creates the event loop and the platform state of a new application.
Status start_backend(AppHandle& app);

}  // namespace kestrova::shell
