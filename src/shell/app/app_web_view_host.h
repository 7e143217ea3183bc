// The web view host of an application: the rules of its windows, found by
// label, its page-load hook, the events its bridge tells pages, and the
// pages' answers when their windows are asked to close.
#pragma once

#include "shell/app/app.h"
#include "shell/web_view/web_view_host.h"

namespace kestrova::shell {

class AppWebViewHost final : public WebViewHost {
 public:
  explicit AppWebViewHost(const AppHandle& app) : app_(app) {}

  std::optional<NavigationHandler> navigation_handler(std::string_view label) const override;
  void page_load(const PageLoadProgress& progress) override;
  void emit_to_pages(std::string_view label, std::string_view event, const nlohmann::json& payload) override;
  void close_agreed(std::string_view label) override;
  void close_refused(std::string_view label) override;

 private:
  WeakAppHandle app_;
};

}  // namespace kestrova::shell
