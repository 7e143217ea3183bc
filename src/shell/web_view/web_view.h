// The shell's side of one web view: the window and origin it serves, and the
// answer to everything its engine asks, from navigations and page loads to
// page requests, pointer buttons, drags and key presses.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/http.h"
#include "core/url.h"
#include "shell/bridge/bridge_host.h"
#include "shell/bridge/request_scheme.h"
#include "shell/bridge/script_message.h"
#include "shell/platform.h"
#include "shell/web_view/content_process.h"
#include "shell/web_view/file_drop.h"
#include "shell/web_view/key_routing.h"
#include "shell/web_view/load_failure.h"
#include "shell/web_view/page_dialogs.h"
#include "shell/web_view/side_button.h"
#include "shell/web_view/web_content.h"
#include "shell/web_view/web_view_host.h"

namespace kestrova::shell {

class PendingPageRequest;

// The backend makes the native web view for it (Platform::make_window),
// attaches that view's NativeWebView, keeps it exactly as long as the native
// web view lives (GTK: object data; macOS: an instance variable), and turns
// each engine callback into one call here. A weak reference to it therefore
// tells whether its web view is still there. Main thread only.
class WebView : public std::enable_shared_from_this<WebView> {
 public:
  // The web view of the window `label`, made to show `start_url`, for the
  // application `host` and its page bridge `bridge`.
  WebView(std::shared_ptr<WebViewHost> host, std::weak_ptr<BridgeHost> bridge, std::string label,
          const core::Url& start_url);

  const std::string& label() const { return label_; }

  // The scripts every main-frame page gets at document start, in order.
  std::vector<std::string> page_scripts() const;

  void attach(std::unique_ptr<NativeWebView> native) { native_ = std::move(native); }
  // Nothing until attached.
  NativeWebView* native() const { return native_.get(); }

  // What becomes of a navigation the engine submits: decide_navigation with
  // the handler of the window, found when asked (the handler may close the
  // window); refused when the window is gone.
  NavigationAnswer navigation(std::string_view address, NavigationTarget target,
                              NavigationInitiator initiator) const;

  // The engine committed the page at `url`: the bridge forgets the old
  // page's listeners, and the page-load hook hears `started`.
  void page_committed(std::string_view url);
  // The page finished loading; the hook hears `finished` unless it failed.
  void page_finished(std::string_view url);
  // The main frame's load of `failing_url` failed for `kind`, as the engine
  // says in `reason`: the shell's notice in place of the page, and a retry by
  // itself where one can help (LoadFailureRecovery), with one line on
  // standard error for each kind. True when the shell shows its notice, so
  // the engine is to show nothing of its own.
  bool page_failed(LoadFailure kind, std::string_view failing_url, std::string_view reason);
  // The desktop reports whether the network is available.
  void network_changed(bool available);

  // The engine's process for the page ended: the page is loaded again, or
  // the notice shown when it keeps ending (ContentProcessRecovery), with
  // one line on standard error; nothing when the application ended it.
  void content_process_ended(ProcessEnd why);

  // Runs `script` in the page the web view shows. One handed over before
  // the first page exists waits for that page's commit, as it would
  // otherwise run in the empty document the first page replaces.
  void run_script(std::string script);

  // A message posted to the script-message handler. The web view is loading
  // `active_url` now; the engine does not tell which frame posted it
  // (script_message_url).
  void script_message(const PostedMessage& message, std::string_view active_url);
  // The same, posted by `frame`, and judged as that frame's
  // (message_frame_url).
  void frame_script_message(const PostedMessage& message, const MessageFrame& frame);

  // The page asks for a dialog of `kind` with `message` (a prompt's
  // `default_text`), from `page_url`, at `now`: the content to show, after
  // which the backend tells dialog_answered; or nothing, and the backend
  // answers unshown_answer(kind) at once: the page reached its bound
  // (DialogBound), or a dialog of its is open already.
  std::optional<DialogContent> dialog_asked(DialogKind kind, std::string_view message,
                                            std::string_view default_text, std::string_view page_url,
                                            DialogBound::Clock::time_point now);
  // The shown dialog was answered at `now`: `accepted` is its OK (Leave
  // Page). The answer to the question before leaving is also the answer to
  // a close or Quit that waits on it, which the application then hears.
  void dialog_answered(bool accepted, DialogBound::Clock::time_point now);

  // The window is asked to close (its close button, Close Window, Quit):
  // true when it may close at once. Otherwise the page is asked first
  // (NativeWebView::try_close), or its open question before leaving
  // answers, and the application hears the outcome (WebViewHost's
  // close_agreed or close_refused).
  bool close_requested();
  // The engine says the page asked by try_close lets itself be closed.
  // Unasked, as after the page's own window.close(), nothing happens.
  void page_agreed_to_close();

  // Side buttons and the click that activates the window.
  PointerButtons& pointer_buttons() { return pointer_buttons_; }
  // Drags, told to the pages' listeners as file-drop events.
  FileDropRelay& drops() { return drops_; }
  // Key presses offered to the page before the window's shortcuts.
  OfferedKeys& offered_keys() { return offered_keys_; }

 private:
  friend void serve_local_content(const WebView* web_view, std::string_view url, SchemeTask& task);
  friend std::optional<PendingPageRequest> receive_page_request(const std::shared_ptr<WebView>& web_view,
                                                                core::HttpRequest head,
                                                                std::shared_ptr<SchemeTask> task);

  void report_page_load(std::optional<PageLoadPhase> phase, std::string_view url);
  // Tells the application whether the page lets itself be left, for the
  // close or Quit that asked it.
  void tell_close(bool agreed);
  // Loads the page a failure's notice stands for again, if there is one.
  void try_again(const std::optional<core::Url>& address);
  // A script message judged as one from the page at `page_url`.
  void receive_message(const PostedMessage& message, std::string_view page_url);
  // Runs `script` in the page the web view shows when it is ready, from any
  // thread, if the web view is still there.
  std::function<void(std::string)> script_runner();

  std::shared_ptr<WebViewHost> host_;
  std::weak_ptr<BridgeHost> bridge_;
  std::string label_;
  // Of the URL the web view was made with; later navigation does not change it.
  std::string window_origin_;
  // The page the web view last committed to.
  std::string committed_url_;
  bool page_committed_once_ = false;
  std::vector<std::string> scripts_for_first_page_;
  std::unique_ptr<NativeWebView> native_;
  PageLoadTracker loads_;
  // The messages of all its pages and their frames, which the engine does
  // not always tell apart.
  MessageBudget message_budget_;
  ContentProcessRecovery recovery_;
  LoadFailureRecovery load_failures_;
  // The notice of a failed load was the last page the engine was asked to show.
  bool notice_asked_ = false;
  std::unique_ptr<Timer> retry_timer_;
  DialogBound dialog_bound_;
  std::optional<DialogKind> open_dialog_;
  // try_close went out: the page's answer, or its question, is awaited.
  bool asking_page_ = false;
  // A close came while the question before leaving was open.
  bool close_awaits_question_ = false;
  PointerButtons pointer_buttons_;
  FileDropRelay drops_;
  OfferedKeys offered_keys_;
};

// Why a request from a web view the shell does not serve fails: it has no
// origin to answer for, and none is made up.
inline constexpr std::string_view UnboundWebViewReason = "no bound web view";

// A request on the local content scheme from `web_view` (nullptr: a web view
// the shell does not serve, which fails), finished at once.
void serve_local_content(const WebView* web_view, std::string_view url, SchemeTask& task);

// A page request on the request scheme, from its arrival until its body has
// been read. Its answer, or its failure when it goes unanswered (a wrong
// key, a command that drops its answer, a body that is not the page's,
// this object dropped unserved), reaches the engine on the main thread, and
// only while the web view lives: a web view that goes takes its requests
// with it.
class PendingPageRequest {
 public:
  // How many bytes of the body to read next: a chunk at most, and no more
  // than one byte past the limit, enough to refuse the body.
  std::size_t wanted() const;
  // Adds bytes read; true when the body is complete: `bytes` is empty (the
  // end) or the body is past the limit.
  bool add_body(std::string_view bytes);
  // Serves the request with the body added so far, none when nothing was
  // added (the engine gave no body), if that is the body the page sent
  // (body_as_sent). Otherwise the request fails, so that the page's
  // transport turns to the message handler: a body the engine dropped is
  // never served as an empty one, which would run the command with
  // arguments the page did not send.
  void serve() &&;

 private:
  friend std::optional<PendingPageRequest> receive_page_request(const std::shared_ptr<WebView>& web_view,
                                                                core::HttpRequest head,
                                                                std::shared_ptr<SchemeTask> task);
  PendingPageRequest(std::weak_ptr<BridgeHost> bridge, const std::shared_ptr<WebView>& web_view,
                     core::HttpRequest head, SchemeResponder respond);

  std::weak_ptr<BridgeHost> bridge_;
  std::weak_ptr<WebView> web_view_;
  std::string label_;
  core::HttpRequest request_;
  bool body_given_ = false;
  SchemeResponder respond_;
};

// A request on the request scheme arrives from `web_view` with its method,
// URL and headers. Nothing when the shell does not serve the web view
// (nullptr): the request has failed; nothing too when its head settles it
// (settle_by_head), and its body is never read. Otherwise the backend reads
// the body into the result (at once where it has it whole) and serves it.
std::optional<PendingPageRequest> receive_page_request(const std::shared_ptr<WebView>& web_view,
                                                       core::HttpRequest head, std::shared_ptr<SchemeTask> task);

}  // namespace kestrova::shell
