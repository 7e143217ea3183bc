// Events from the host to listeners that pages registered through the
// "event" command family. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/bridge/command.h"
#include "shell/bridge/page_host.h"

namespace kestrova::shell {

// Event names: letters, digits, "-", "/", ":" and "_", at least one.
bool is_event_name(std::string_view name);

class EventHub {
 public:
  explicit EventHub(PageHost& host) : host_(host) {}

  // Registers the page callback `callback` of the page in web view `label`
  // as a listener for `event`, in the page too; returns the listener's id.
  std::uint32_t listen(std::string_view label, std::string_view event, std::uint32_t callback);
  void unlisten(std::string_view label, std::string_view event, std::uint32_t id);
  // Delivers `event` with `payload` to its listeners in every page.
  void emit(std::string_view event, const nlohmann::json& payload);
  // Delivers `event` with `payload` to its listeners in the page of web view `label`.
  void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload);
  // The page of web view `label` was replaced, and its listeners with it.
  void forget_page(std::string_view label);

  std::size_t listener_count() const { return listeners_.size(); }

 private:
  struct Listener {
    std::string label;
    std::string event;
    std::uint32_t id;
  };
  void deliver(const std::string* label, std::string_view event, const nlohmann::json& payload);

  PageHost& host_;
  std::vector<Listener> listeners_;
  std::uint32_t next_id_ = 1;
};

// listen, unlisten, emit and emit_to, on `hub`.
CommandTable event_commands(EventHub& hub);

}  // namespace kestrova::shell
