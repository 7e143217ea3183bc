// The application's windows by label. Each window has one web view, which
// shares its label.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "shell/platform.h"
#include "shell/web_view/web_content.h"

namespace kestrova::shell {

struct WindowRecord {
  std::string label;
  NavigationHandler on_navigation;
  std::shared_ptr<NativeWindow> window;
  // Held weakly: the native web view owns it, and may outlive the window's
  // record by a moment.
  std::weak_ptr<WebView> web_view;
};

// Main thread only.
class WindowRegistry {
 public:
  // Whether a window labelled `label` may be added: labels are unique.
  Status can_add(std::string_view label) const;
  // Adds `record`, which can_add allowed.
  void add(WindowRecord record);
  // Forgets the window `label`; false when there is none.
  bool remove(std::string_view label);

  // The window `label`, or nullptr. Valid until the registry changes.
  const WindowRecord* find(std::string_view label) const;
  std::shared_ptr<NativeWindow> window(std::string_view label) const;
  std::shared_ptr<WebView> web_view(std::string_view label) const;

  bool empty() const { return records_.empty(); }
  // In label order.
  std::vector<std::string> labels() const;
  // Every window, in label order, held for the caller: a window's own acts
  // may remove it from the registry.
  std::vector<std::shared_ptr<NativeWindow>> windows() const;

 private:
  std::map<std::string, WindowRecord, std::less<>> records_;
};

}  // namespace kestrova::shell
