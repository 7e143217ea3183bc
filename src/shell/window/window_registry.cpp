/*
 * Keeps the window records in a map ordered by label. window and web_view both go through find, so
 * an unknown label gives a null pointer from each.
 */
#include "shell/window/window_registry.h"

namespace kestrova::shell {

Status WindowRegistry::can_add(std::string_view label) const {
  if (records_.contains(label)) return Error{"a window labelled " + std::string(label) + " already exists"};
  return Ok{};
}

void WindowRegistry::add(WindowRecord record) {
  auto label = record.label;
  // emplace leaves an existing entry as it is and drops the new record without a word, so can_add
  // has to be asked first.
  records_.emplace(std::move(label), std::move(record));
}

bool WindowRegistry::remove(std::string_view label) {
  const auto found = records_.find(label);
  if (found == records_.end()) return false;
  records_.erase(found);
  return true;
}

const WindowRecord* WindowRegistry::find(std::string_view label) const {
  const auto found = records_.find(label);
  return found == records_.end() ? nullptr : &found->second;
}

std::shared_ptr<NativeWindow> WindowRegistry::window(std::string_view label) const {
  const auto* record = find(label);
  return record ? record->window : nullptr;
}

std::shared_ptr<WebView> WindowRegistry::web_view(std::string_view label) const {
  const auto* record = find(label);
  // lock() also gives null when the record is still here but its web view is gone, so null does
  // not prove the label unknown.
  return record ? record->web_view.lock() : nullptr;
}

std::vector<std::string> WindowRegistry::labels() const {
  std::vector<std::string> labels;
  for (const auto& [label, record] : records_) labels.push_back(label);
  return labels;
}

std::vector<std::shared_ptr<NativeWindow>> WindowRegistry::windows() const {
  std::vector<std::shared_ptr<NativeWindow>> windows;
  for (const auto& [label, record] : records_) windows.push_back(record.window);
  return windows;
}

}  // namespace kestrova::shell
