// A page host for unit tests: fixed windows and monitors, and a record of
// what commands asked of it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/bridge/page_host.h"

namespace kestrova::shell {

// Queries answer from the public fields, which a test fills beforehand. Requests are appended to
// the lists and succeed even for a label that is not in windows.
class FakePageHost : public PageHost {
 public:
  // The transparent comparison lets find take a string_view without building a string. Being a
  // map, it also makes window_labels come out sorted.
  std::map<std::string, WindowInfo, std::less<>> windows;
  std::vector<MonitorInfo> screens;
  std::optional<Point> cursor;
  std::vector<std::pair<std::string, std::string>> scripts;  // label, script
  std::vector<std::string> maximize_toggles;
  std::vector<std::string> drags;
  std::vector<std::pair<std::string, Respond>> prints;

  std::vector<std::string> window_labels() const override {
    std::vector<std::string> labels;
    for (const auto& [label, info] : windows) labels.push_back(label);
    return labels;
  }
  std::optional<WindowInfo> window_info(std::string_view label) const override {
    const auto found = windows.find(label);
    if (found == windows.end()) return std::nullopt;
    return found->second;
  }
  std::vector<MonitorInfo> monitors() const override { return screens; }
  std::optional<Point> cursor_position() const override { return cursor; }
  Status toggle_maximize(std::string_view label) override {
    maximize_toggles.emplace_back(label);
    return Ok{};
  }
  Status start_dragging(std::string_view label) override {
    drags.emplace_back(label);
    return Ok{};
  }
  // The responder is kept uncalled, so the print stays unfinished until the test invokes it from
  // prints.
  void print(std::string_view label, Respond respond) override { prints.emplace_back(label, std::move(respond)); }
  void run_script(std::string_view label, std::string script) override {
    scripts.emplace_back(label, std::move(script));
  }
};

// Records the answers a request gets.
struct Answers {
  std::vector<Reply> replies;
  Respond respond() {
    // The callback holds a pointer to this object, so the Answers must stay in place and outlive
    // each responder it hands out.
    return [this](Reply reply) { replies.push_back(std::move(reply)); };
  }
};

}  // namespace kestrova::shell
