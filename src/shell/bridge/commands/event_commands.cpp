/*
 * Keeps the host's list of page listeners and sends events to them as scripts. "listen" adds an
 * entry here and has the page record its callback under the same id; emit and emit_to then pick
 * entries by event and label and run one script per page, naming the ids to call. The commands
 * check their arguments before touching the hub, which they hold by reference, so it must outlive
 * the table. listen and unlisten act for the calling web view, whatever its arguments say.
 */
#include "shell/bridge/commands/event_hub.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "shell/bridge/page_call.h"

namespace kestrova::shell {
namespace {

Result<std::string> event_arg(const PageBody& args) {
  auto event = text_arg(args, "event");
  if (!event) return event.error();
  if (!is_event_name(*event)) return Error{"invalid args: event names are letters, digits, -, /, : and _"};
  return event;
}

Result<std::uint32_t> id_arg(const PageBody& args, std::string_view name) {
  const auto object = object_args(args);
  if (!object) return object.error();
  const auto value = object->find(name);
  // A missing field and one of the wrong kind both end as nullopt, and so in the same error.
  const auto id = value == object->end() ? std::nullopt : u32_of(*value);
  if (!id) return Error{"invalid args: " + std::string(name) + " must be an unsigned 32-bit integer"};
  return *id;
}

// The target of emit_to: a label, or an object with one.
Result<std::string> target_arg(const PageBody& args) {
  const auto object = object_args(args);
  if (!object) return object.error();
  const auto target = object->find("target");
  if (target != object->end()) {
    if (target->is_string()) return target->get<std::string>();
    if (target->is_object()) {
      const auto label = target->find("label");
      if (label != target->end() && label->is_string()) return label->get<std::string>();
    }
  }
  return Error{"invalid args: target must be a label or an object with one"};
}

// The payload of emit and emit_to, read where it lies rather than copied.
const nlohmann::json& payload_arg(const PageBody& args) {
  // Being static, this null outlives the call and can be returned by reference. In the other case
  // the reference points into `args`, which must stay alive until the event is delivered.
  static const nlohmann::json none;
  const auto* json = std::get_if<nlohmann::json>(&args);
  if (!json || !json->is_object()) return none;
  const auto payload = json->find("payload");
  return payload == json->end() ? none : *payload;
}

}  // namespace

bool is_event_name(std::string_view name) {
  // all_of is true for an empty range, hence the separate test for emptiness. "app:ready-1"
  // passes; "app ready" fails on the space.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
  });
}

std::uint32_t EventHub::listen(std::string_view label, std::string_view event, std::uint32_t callback) {
  // One counter serves all pages, so two listeners get different ids even for the same event and
  // callback, short of the 32-bit counter wrapping.
  const auto id = next_id_++;
  listeners_.push_back({std::string(label), std::string(event), id});
  // The page receives the id together with its callback number. The host keeps only the id, which
  // is all that deliver later sends.
  host_.run_script(label, bridge_call("add_listener", {js_literal(event), std::to_string(id), std::to_string(callback)}));
  return id;
}

void EventHub::unlisten(std::string_view label, std::string_view event, std::uint32_t id) {
  // Label, event and id must all match, so a page that passes another page's id removes nothing.
  // An unknown id is not an error.
  std::erase_if(listeners_, [&](const Listener& l) { return l.label == label && l.event == event && l.id == id; });
}

void EventHub::emit(std::string_view event, const nlohmann::json& payload) { deliver(nullptr, event, payload); }

void EventHub::emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) {
  // deliver takes a pointer so that null can stand for every page; this copy gives it a string to
  // point at during the call.
  const std::string target(label);
  deliver(&target, event, payload);
}

void EventHub::forget_page(std::string_view label) {
  // next_id_ is not reset, so the next page's listeners do not reuse the ids just dropped.
  std::erase_if(listeners_, [&](const Listener& l) { return l.label == label; });
}

void EventHub::deliver(const std::string* label, std::string_view event, const nlohmann::json& payload) {
  // One script per page, naming that page's listeners of the event.
  std::map<std::string, nlohmann::json> ids_by_page;
  // Groups the matching ids by page. With listeners main/tick/1, side/tick/2 and main/tick/3,
  // emitting "tick" yields main: [1, 3] and side: [2], thus two scripts; emit_to "side" yields the
  // second alone.
  for (const auto& listener : listeners_) {
    if (listener.event != event || (label && listener.label != *label)) continue;
    auto& ids = ids_by_page[listener.label];
    if (ids.is_null()) ids = nlohmann::json::array();
    ids.push_back(listener.id);
  }
  // Without a match the payload is not even serialised.
  if (ids_by_page.empty()) return;
  // The payload is written once, where it lies, for every page's call.
  const std::string data = "{\"event\":" + js_literal(event) + ",\"payload\":" + js_literal(payload) + "}";
  for (const auto& [page, ids] : ids_by_page) {
    host_.run_script(page, bridge_call("deliver_event", {data, js_literal(ids)}));
  }
}

CommandTable event_commands(EventHub& hub) {
  return {
      {"listen", immediate([&hub](const CommandCall& call) -> Result<nlohmann::json> {
         const auto event = event_arg(call.args);
         if (!event) return event.error();
         const auto handler = id_arg(call.args, "handler");
         if (!handler) return handler.error();
         return nlohmann::json(hub.listen(call.webview_label, *event, *handler));
       })},
      {"unlisten", immediate([&hub](const CommandCall& call) -> Result<nlohmann::json> {
         const auto event = event_arg(call.args);
         if (!event) return event.error();
         const auto id = id_arg(call.args, "event_id");
         if (!id) return id.error();
         hub.unlisten(call.webview_label, *event, *id);
         return nlohmann::json();
       })},
      {"emit", immediate([&hub](const CommandCall& call) -> Result<nlohmann::json> {
         const auto event = event_arg(call.args);
         if (!event) return event.error();
         hub.emit(*event, payload_arg(call.args));
         return nlohmann::json();
       })},
      {"emit_to", immediate([&hub](const CommandCall& call) -> Result<nlohmann::json> {
         const auto event = event_arg(call.args);
         if (!event) return event.error();
         const auto target = target_arg(call.args);
         if (!target) return target.error();
         // A label that no listener carries is no failure: the command answers null either way.
         hub.emit_to(*target, *event, payload_arg(call.args));
         return nlohmann::json();
       })},
  };
}

}  // namespace kestrova::shell
