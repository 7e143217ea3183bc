/*
 * Answers one web view's engine by passing its notices to the application host, the page bridge
 * and the objects that decide on load failures, ended processes and dialogs. The bridge is held
 * weakly: once it is gone, messages are dropped and requests fail. page_committed ties the calls
 * together, as it records the URL that later messages and process endings are judged by and
 * releases the scripts that waited for a page. Page requests take their own path, from
 * receive_page_request through the reading of the body to PendingPageRequest::serve.
 */
#include "shell/web_view/web_view.h"

#include <algorithm>
#include <utility>

#include "assets/local_content.h"
#include "core/report.h"
#include "shell/bridge/script_message.h"

namespace kestrova::shell {
namespace {

// The returned function shares ownership of the host and has its own copy of the label, so it
// needs nothing from the WebView that made it.
FileDropRelay::Emit emitter(const std::shared_ptr<WebViewHost>& host, std::string label) {
  return [host, label = std::move(label)](std::string_view event, const nlohmann::json& payload) {
    host->emit_to_pages(label, event, payload);
  };
}

}  // namespace

// Members are initialised in the order the header declares them, so host_ and label_ are ready
// when drops_ is built from them. Declaring drops_ before them would hand emitter members not yet
// constructed.
WebView::WebView(std::shared_ptr<WebViewHost> host, std::weak_ptr<BridgeHost> bridge, std::string label,
                 const core::Url& start_url)
    : host_(std::move(host)),
      bridge_(std::move(bridge)),
      label_(std::move(label)),
      window_origin_(assets::window_origin(start_url)),
      recovery_(start_url),
      load_failures_(start_url),
      drops_(emitter(host_, label_)) {}

std::vector<std::string> WebView::page_scripts() const {
  const auto bridge = bridge_.lock();
  if (!bridge) return {};
  return bridge->page_scripts(label_);
}

NavigationAnswer WebView::navigation(std::string_view address, NavigationTarget target,
                                    NavigationInitiator initiator) const {
  const auto handler = host_->navigation_handler(label_);
  // Two absences differ here: no handler at all refuses, while an empty function inside it reaches
  // decide_navigation, which then loads the address.
  if (!handler) return {.act = NavigationAnswer::Act::refuse};
  return decide_navigation(address, target, initiator, *handler);
}

void WebView::page_committed(std::string_view url) {
  // A new page has none of the old page's listeners or pending answers.
  committed_url_ = url;
  // Taking the flag here makes one commit at most count as the notice's. This call must precede
  // retry_due, which has to judge the state after the commit.
  load_failures_.committed(url, std::exchange(notice_asked_, false));
  if (!load_failures_.retry_due()) retry_timer_.reset();
  dialog_bound_.page_changed();
  if (const auto bridge = bridge_.lock()) bridge->events().forget_page(label_);
  report_page_load(loads_.committed(), url);
  // The flag is set before the waiting scripts run, so run_script hands them to native_ instead of
  // queueing them again. The queue is emptied in the same step, and later commits stop here.
  if (std::exchange(page_committed_once_, true)) return;
  for (auto& script : std::exchange(scripts_for_first_page_, {})) run_script(std::move(script));
}

void WebView::run_script(std::string script) {
  if (!page_committed_once_) return scripts_for_first_page_.push_back(std::move(script));
  if (native_) native_->run_script(std::move(script));
}

void WebView::page_finished(std::string_view url) { report_page_load(loads_.finished(), url); }

bool WebView::page_failed(LoadFailure kind, std::string_view failing_url, std::string_view reason) {
  // Recorded before any return, so the finish that follows is not reported even where the engine
  // shows its own error.
  loads_.failed();
  const auto answer = load_failures_.failed(kind, failing_url, reason);
  if (answer.act == LoadFailureAnswer::Act::engine_default || !native_) return false;
  // This failure's answer sets the next retry, if any.
  retry_timer_.reset();
  if (answer.act == LoadFailureAnswer::Act::show_notice) {
    // The engine may show the notice without asking the window's rule
    // (load_html): it is asked here, as for any page.
    const std::string address = answer.address->href();
    // Only a plain load counts as permission; load_in_window and ask_frame are treated as
    // refusals.
    const bool allowed =
        navigation(address, NavigationTarget::main_frame, NavigationInitiator::page).act == NavigationAnswer::Act::load;
    const Status shown = allowed ? native_->load_html(answer.notice, *answer.address)
                                 : Error{"the window's navigation rule refuses " + address};
    if (!shown) {
      core::report(load_failures_.not_shown(answer, shown.error().message));
      // Leaves before notice_asked_ and the timer are set: with no notice shown, no later commit
      // is taken for one and no retry is scheduled.
      return false;
    }
    notice_asked_ = true;
  }
  if (!answer.report.empty()) core::report(answer.report);
  if (answer.retry_after) {
    // The address is asked for when the timer fires, not when it is set, so a retry no longer due
    // by then loads nothing.
    retry_timer_ = start_timer(*answer.retry_after, [weak = weak_from_this()] {
      if (const auto web_view = weak.lock()) web_view->try_again(web_view->load_failures_.retry_due());
    });
  }
  return true;
}

void WebView::network_changed(bool available) { try_again(load_failures_.network_reported(available)); }

// Timer and network reports both end here, and either one drops the waiting timer, so a network
// report does not leave a second load of the page pending.
void WebView::try_again(const std::optional<core::Url>& address) {
  if (!address || !native_) return;
  // The load's own failure, if it fails, sets the next retry.
  retry_timer_.reset();
  if (const Status loaded = native_->load(*address); !loaded) {
    core::report("a page could not be loaded again: " + loaded.error().message);
  }
}

void WebView::content_process_ended(ProcessEnd why) {
  const auto answer = recovery_.ended(why, committed_url_, ContentProcessRecovery::Clock::now());
  // Starts as success, so an answer with nothing to load still reports its own line; only a failed
  // load replaces that line with not_shown's.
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

std::optional<DialogContent> WebView::dialog_asked(DialogKind kind, std::string_view message,
                                                   std::string_view default_text, std::string_view page_url,
                                                   DialogBound::Clock::time_point now) {
  // Turned away before admit is called, so a request made while a dialog is open does not count
  // toward the bound.
  if (open_dialog_) return std::nullopt;
  // The question before leaving skips the bound here and in dialog_answered alike, so it is
  // neither stopped by it nor counted in it.
  if (kind != DialogKind::before_unload) {
    const auto admission = dialog_bound_.admit(now);
    if (admission == DialogBound::Admission::unshown_first) core::report(DialogBound::Report);
    if (admission != DialogBound::Admission::shown) return std::nullopt;
  }
  open_dialog_ = kind;
  return dialog_content(kind, message, default_text, page_url);
}

void WebView::dialog_answered(bool accepted, DialogBound::Clock::time_point now) {
  // Taking the kind out makes a repeated answer do nothing.
  const auto kind = std::exchange(open_dialog_, std::nullopt);
  if (!kind) return;
  if (*kind != DialogKind::before_unload) return dialog_bound_.answered(now);
  // Both flags are taken before the test: inside the condition, a true first one would leave the
  // second set for a later, unrelated question. When neither is set, the question came from
  // something other than a close, and the application hears nothing.
  const bool asked = std::exchange(asking_page_, false);
  const bool awaited = std::exchange(close_awaits_question_, false);
  if (asked || awaited) tell_close(accepted);
}

bool WebView::close_requested() {
  switch (close_answer(open_dialog_)) {
    case CloseAnswer::close_now: return true;
    case CloseAnswer::await_question: close_awaits_question_ = true; return false;
    case CloseAnswer::ask_page: break;
  }
  // With no native view, or when try_close returns false, no answer is awaited and the window may
  // close at once.
  asking_page_ = native_ && native_->try_close();
  return !asking_page_;
}

void WebView::page_agreed_to_close() {
  // If dialog_answered has already settled this close, the flag is clear and the application is
  // not told twice.
  if (std::exchange(asking_page_, false)) tell_close(true);
}

void WebView::tell_close(bool agreed) {
  // Copies: the application may close the window, and this web view with it.
  const auto host = host_;
  const std::string label = label_;
  if (agreed) {
    host->close_agreed(label);
  } else {
    host->close_refused(label);
  }
}

void WebView::report_page_load(std::optional<PageLoadPhase> phase, std::string_view url) {
  if (!phase) return;
  auto parsed = core::parse_url(url);
  if (!parsed) return;
  host_->page_load(PageLoadProgress{label_, *phase, std::move(*parsed)});
}

std::function<void(std::string)> WebView::script_runner() {
  return [weak = weak_from_this()](std::string script) {
    // The weak pointer is locked only on the main thread, so no other thread can come to hold the
    // last reference and destroy the web view there.
    on_main_thread([weak, script = std::move(script)]() mutable {
      const auto web_view = weak.lock();
      if (web_view) web_view->run_script(std::move(script));
    });
  };
}

void WebView::script_message(const PostedMessage& message, std::string_view active_url) {
  receive_message(message, script_message_url(committed_url_, active_url));
}

void WebView::frame_script_message(const PostedMessage& message, const MessageFrame& frame) {
  // A message whose frame yields no URL is dropped, not judged by the main page's address.
  if (const auto url = message_frame_url(frame)) receive_message(message, *url);
}

void WebView::receive_message(const PostedMessage& message, std::string_view page_url) {
  const auto bridge = bridge_.lock();
  if (!bridge) return;
  receive_script_message(message, page_url, message_budget_, MessageBudget::Clock::now(), bridge->source(label_),
                         bridge->handler(), script_runner());
}

void serve_local_content(const WebView* web_view, std::string_view url, SchemeTask& task) {
  const auto bridge = web_view ? web_view->bridge_.lock() : nullptr;
  if (!bridge) return task.fail(UnboundWebViewReason);
  task.finish(assets::serve_local_request(bridge->settings().assets, url, web_view->window_origin_));
}

// web_view must not be null, as its label is read here; receive_page_request ensures that. The
// label is copied because the web view may be gone by the time of serve.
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
  // With 10 bytes left under the limit this asks for 11, or a chunk if that is less; at the limit
  // it asks for 1. Testing for an exceeded limit first keeps the unsigned subtraction from
  // wrapping.
  return read > MaxPageRequestBytes ? 0 : std::min(Chunk, MaxPageRequestBytes + 1 - read);
}

bool PendingPageRequest::add_body(std::string_view bytes) {
  // Set even for empty bytes: a body of length zero differs from no body at all when serve calls
  // body_as_sent.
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
  // Moves the request away, so the check of its headers and body size has to come first.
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
  // Both callbacks keep the task alive but not the web view, and look for the web view when they
  // run on the main thread, so one that goes after the post is still noticed.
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
