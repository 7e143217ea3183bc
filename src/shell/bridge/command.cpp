/*
 * Adapts plain functions to the command interface and reads typed arguments out of request bodies.
 * The readers return errors as values, which `immediate` turns into failure replies.
 */
#include "shell/bridge/command.h"

#include <limits>

namespace kestrova::shell {

Command immediate(std::function<Result<nlohmann::json>(const CommandCall&)> run) {
  return [run = std::move(run)](const CommandCall& call, Respond respond) {
    auto value = run(call);
    respond(value ? Reply::success(std::move(*value)) : Reply::failure(value.error().message));
  };
}

Result<nlohmann::json> object_args(const PageBody& args) {
  const auto* json = std::get_if<nlohmann::json>(&args);
  if (!json || !json->is_object()) return Error{"invalid args: expected a JSON object"};
  return *json;
}

std::optional<std::uint32_t> u32_of(const nlohmann::json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  // The JSON library stores signed and unsigned integers apart, and a parsed non-negative integer
  // is unsigned. So 4294967296 fails the upper bound and -1 the sign test, while 1.0 is a float
  // and was refused above.
  if (value.is_number_unsigned() ? value.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()
                                 : value.get<std::int64_t>() < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(value.get<std::uint64_t>());
}

Result<std::string> text_arg(const PageBody& args, std::string_view name) {
  auto object = object_args(args);
  if (!object) return object.error();
  const auto found = object->find(name);
  if (found == object->end() || !found->is_string()) {
    return Error{"invalid args: " + std::string(name) + " must be a string"};
  }
  return found->get<std::string>();
}

}  // namespace kestrova::shell
