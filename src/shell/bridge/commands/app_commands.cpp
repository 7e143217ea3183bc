/*
 * Answers each command with a value fixed when the table is built, so a later change to `settings`
 * does not show.
 */
#include "shell/bridge/commands/app_commands.h"

namespace kestrova::shell {
namespace {

// The closure owns the value and returns a copy, so the command can run repeatedly.
Command answer(nlohmann::json value) {
  return immediate([value = std::move(value)](const CommandCall&) -> Result<nlohmann::json> { return value; });
}

}  // namespace

CommandTable app_commands(const settings::AppSettings& settings) {
  return {
      {"name", answer(settings.product_name)},
      {"version", answer(settings.version)},
      {"identifier", answer(settings.identifier)},
      {"shell_version", answer(ShellVersion)},
      {"bundle_type", answer(nullptr)},
      {"supports_multiple_windows", answer(true)},
  };
}

}  // namespace kestrova::shell
