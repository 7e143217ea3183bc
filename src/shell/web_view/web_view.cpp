#include "shell/web_view/web_view.h"

#include <algorithm>
#include <utility>

#include "assets/local_content.h"
#include "core/report.h"
#include "shell/bridge/script_message.h"

namespace kestrova::shell {
namespace {

FileDropRelay::Emit emitter(const std::shared_ptr<WebViewHost>& host, std::string label) {
  return [host, label = std::move(label)](std::string_view event, const nlohmann::json& payload) {
    host->emit_to_pages(label, event, payload);
  };
}

}  // namespace

WebView::WebView(std::shared_ptr<WebViewHost> host, std::weak_ptr<BridgeHost> bridge, std::string label,
                 const core::Url& start_url)
    : host_(std::move(host)),
      bridge_(std::move(bridge)),
      label_(std::move(label)),
      window_origin_(assets::window_origin(start_url)),
      recovery_(start_url),
      drops_(emitter(host_, label_)) {}

std::vector<std::string> WebView::page_scripts() const {
  const auto bridge = bridge_.lock();
  if (!bridge) return {};
  return bridge->page_scripts(label_);
}

NavigationAnswer WebView::navigation(std::string_view address, NavigationTarget target,
                                    NavigationInitiator initiator) const {
  const auto handler = host_->navigation_handler(label_);
  if (!handler) return {.act = NavigationAnswer::Act::refuse};
  return decide_navigation(address, target, initiator, *handler);
}

void WebView::page_committed(std::string_view url) {
  // A new page has none of the old page's listeners or pending answers.
  committed_url_ = url;
  if (const auto bridge = bridge_.lock()) bridge->events().forget_page(label_);
  report_page_load(loads_.committed(), url);
  if (std::exchange(page_committed_once_, true)) return;
  for (auto& script : std::exchange(scripts_for_first_page_, {})) run_script(std::move(script));
}

void WebView::run_script(std::string script) {
  if (!page_committed_once_) return scripts_for_first_page_.push_back(std::move(script));
  if (native_) native_->run_script(std::move(script));
}

void WebView::page_finished(std::string_view url) { report_page_load(loads_.finished(), url); }

void WebView::content_process_ended(ProcessEnd why) {
  const auto answer = recovery_.ended(why, committed_url_, ContentProcessRecovery::Clock::now());
  Status shown = Ok{};
  if (native_ && answer.address) {
    switch (answer.act) {
      case ProcessEndAnswer::Act::reload: shown = native_->load(*answer.address); break;
      case ProcessEndAnswer::Act::show_notice:
        shown = native_->load_html(process_end_notice(*answer.address), *answer.address);
        break;
      case ProcessEndAnswer::Act::nothing: break;
    }
  }
  const std::string line = shown ? answer.report : recovery_.not_shown(why, answer, shown.error().message);
  if (!line.empty()) core::report(line);
}

void WebView::report_page_load(std::optional<PageLoadPhase> phase, std::string_view url) {
  if (!phase) return;
  auto parsed = core::parse_url(url);
  if (!parsed) return;
  host_->page_load(PageLoadProgress{label_, *phase, std::move(*parsed)});
}

std::function<void(std::string)> WebView::script_runner() {
  return [weak = weak_from_this()](std::string script) {
    on_main_thread([weak, script = std::move(script)]() mutable {
      const auto web_view = weak.lock();
      if (web_view) web_view->run_script(std::move(script));
    });
  };
}

void WebView::script_message(const std::optional<std::string>& text, std::string_view active_url) {
  receive_message(text, script_message_url(committed_url_, active_url));
}

void WebView::frame_script_message(const std::optional<std::string>& text, const MessageFrame& frame) {
  if (const auto url = message_frame_url(frame)) receive_message(text, *url);
}

void WebView::receive_message(const std::optional<std::string>& text, std::string_view page_url) {
  const auto bridge = bridge_.lock();
  if (!bridge) return;
  receive_script_message(text, page_url, bridge->source(label_), bridge->handler(), script_runner());
}

void serve_local_content(const WebView* web_view, std::string_view url, SchemeTask& task) {
  const auto bridge = web_view ? web_view->bridge_.lock() : nullptr;
  if (!bridge) return task.fail(UnboundWebViewReason);
  task.finish(assets::serve_local_request(bridge->settings().assets, url, web_view->window_origin_));
}

PendingPageRequest::PendingPageRequest(std::weak_ptr<BridgeHost> bridge, const std::shared_ptr<WebView>& web_view,
                                       core::HttpRequest head, SchemeResponder respond)
    : bridge_(std::move(bridge)),
      web_view_(web_view),
      label_(web_view->label()),
      request_(std::move(head)),
      respond_(std::move(respond)) {}

std::size_t PendingPageRequest::wanted() const {
  constexpr std::size_t Chunk = 64 * 1024;
  const std::size_t read = request_.body.size();
  return read > MaxPageRequestBytes ? 0 : std::min(Chunk, MaxPageRequestBytes + 1 - read);
}

bool PendingPageRequest::add_body(std::string_view bytes) {
  body_given_ = true;
  request_.body.append(bytes);
  return bytes.empty() || request_.body.size() > MaxPageRequestBytes;
}

void PendingPageRequest::serve() && {
  // The responder goes unanswered, and fails the request, when it goes.
  SchemeResponder respond = std::move(respond_);
  const auto bridge = bridge_.lock();
  if (!bridge) return;
  if (!body_as_sent(request_.headers, body_given_ ? std::optional(request_.body.size()) : std::nullopt)) return;
  std::optional<RequestSource> source;
  if (web_view_.lock()) source.emplace(bridge->source(label_));
  serve_request_scheme(std::move(request_), source, bridge->handler(), std::move(respond));
}

std::optional<PendingPageRequest> receive_page_request(const std::shared_ptr<WebView>& web_view,
                                                       core::HttpRequest head, std::shared_ptr<SchemeTask> task) {
  auto bridge = web_view ? web_view->bridge_.lock() : nullptr;
  if (!bridge) {
    task->fail(UnboundWebViewReason);
    return std::nullopt;
  }
  const std::weak_ptr<WebView> weak = web_view;
  SchemeResponder respond(
      [weak, task](core::HttpResponse response) {
        on_main_thread([weak, task, response = std::move(response)] {
          if (weak.lock()) task->finish(response);
        });
      },
      [weak, task] {
        on_main_thread([weak, task] {
          if (weak.lock()) task->fail("the host does not answer this request");
        });
      });
  if (settle_by_head(head, bridge->source(web_view->label()), bridge->handler(), respond)) return std::nullopt;
  return PendingPageRequest(bridge, web_view, std::move(head), std::move(respond));
}

}  // namespace kestrova::shell
