#include "shell/bridge/commands/app_commands.h"

#include "shell/app.h"

namespace kestrova::shell {
namespace {

Command answer(std::function<nlohmann::json(const settings::AppSettings&)> value) {
  return immediate([value = std::move(value)](const CommandCall& call) -> Result<nlohmann::json> {
    return value(call.app.settings());
  });
}

}  // namespace

CommandTable app_commands() {
  return {
      {"name", answer([](const settings::AppSettings& s) { return s.product_name; })},
      {"version", answer([](const settings::AppSettings& s) { return s.version; })},
      {"identifier", answer([](const settings::AppSettings& s) { return s.identifier; })},
      {"shell_version", answer([](const settings::AppSettings&) { return ShellVersion; })},
      {"bundle_type", answer([](const settings::AppSettings&) { return nullptr; })},
      {"supports_multiple_windows", answer([](const settings::AppSettings&) { return true; })},
  };
}

}  // namespace kestrova::shell
