/*
 * Turns a failed hand-off into a window notice, one at a time. The callback made for an address
 * builds the notice on the thread that reports the result, then posts it to the main thread, where
 * state shared by the copies decides whether it is shown.
 */
#include "app/hand_off_notice.h"

#include <utility>

namespace kestrova::app {

std::optional<shell::WindowNotice> hand_off_notice(std::string_view address, const Status& result) {
  if (result || !opener::launcher_failed(result.error())) return std::nullopt;
  // A serialised URL is ASCII: the cut never splits a character.
  std::string shown(address.substr(0, ShownAddressLength));
  // An address of exactly 2000 bytes stays whole; one of 2001 loses its last byte and gains the
  // ellipsis.
  if (address.size() > ShownAddressLength) shown += "\u2026";
  return shell::WindowNotice{
      .text = std::string(HandOffFailedText), .detail = std::move(shown), .close_after = HandOffNoticeTime};
}

struct HandOffFailures::Window {
  shell::WeakAppHandle app;
  std::string label;
  bool notice_shown = false;
};

HandOffFailures::HandOffFailures(const shell::AppHandle& app, std::string label)
    : window_(std::make_shared<Window>(Window{shell::WeakAppHandle(app), std::move(label)})) {}

opener::OpenDone HandOffFailures::operator()(std::string address) const {
  return [window = window_, address = std::move(address)](const Status& result) {
    auto notice = hand_off_notice(address, result);
    if (!notice) return;
    shell::on_main_thread([window, notice = std::move(*notice)] {
      if (window->notice_shown) return;
      auto app = window->app.lock();
      if (!app) return;
      const std::weak_ptr<Window> weak = window;
      // If showing fails, the flag stays false, so the next failure tries again.
      window->notice_shown = static_cast<bool>(app->show_notice(window->label, notice, [weak] {
        if (const auto closed = weak.lock()) closed->notice_shown = false;
      }));
    });
  };
}

}  // namespace kestrova::app
