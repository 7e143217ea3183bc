// One web view's side of the shell: navigations, page loads, page requests
// on both routes, and the liveness of their answers.
#include "shell/web_view/web_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "fake_platform.h"
#include "settings/app_settings.h"
#include "shell/app/app_bridge.h"
#include "shell/app/app_state.h"
#include "shell/bridge/bridge_names.h"
#include "shell/bridge/page_request.h"
#include "text_message.h"

namespace kestrova::shell {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view Portal = "https://portal.example/login";
constexpr std::string_view LocalPage = "kestrova://localhost/index.html";
// The start of a script that answers a page. The tests append the callback id and the JSON value,
// as in (11, "late").
const std::string Callback = "window[\"__KESTROVA_INTERNALS__\"].run_callback";

// Finishes a request by writing down how.
class RecordingTask final : public SchemeTask {
 public:
  // The log is held by reference and must outlive the task, which may be finished long after the
  // test handed it over.
  explicit RecordingTask(std::vector<std::string>& log) : log_(log) {}
  void finish(const core::HttpResponse& response) override {
    log_.push_back(std::to_string(response.status) + " " + response.body);
  }
  void fail(std::string_view reason) override { log_.push_back("failed: " + std::string(reason)); }

 private:
  std::vector<std::string>& log_;
};

// The application with one window "main" on the portal, whose navigation
// handler lets the portal's pages load, and an application command "keep"
// that keeps its answer for the test to give.
class WebViewTest : public ::testing::Test {
 protected:
  // The order matters: the window is made by the setup callback, so the web view can be looked up
  // only after the application is built and activated.
  WebViewTest() {
    Builder builder;
    // A second "keep" replaces the answer kept before, which is then dropped without having been
    // given.
    builder.commands({{"keep", [this](const CommandCall&, Respond respond) { kept_ = std::move(respond); }}});
    builder.setup([this](AppHandle& app) {
      return app.create_window(portal_window("main", std::string(Portal), [this](const NavigationRequest& request) {
        asked_.push_back(request.url.href());
        // Closes the window from inside its own handler, so the caller of the handler must cope
        // with the window going during the call.
        if (close_when_asked_) fake_window(handle(), "main").close();
        return NavigationAnswer{.act = request.url.host == "portal.example" ? NavigationAnswer::Act::load
                                                                              : NavigationAnswer::Act::refuse};
      }));
    });
    app_.emplace(std::move(*builder.build(settings::app_settings())));
    activated(handle());
    view_ = handle().internals().windows.web_view("main");
  }

  AppHandle& handle() { return app_->handle(); }
  std::vector<std::string>& scripts() { return fake_web_view(handle(), "main").scripts; }

  // The web view goes with its window; the test lets go of it too.
  void close_window() {
    // Two owners have to let go: the window, and the test's own view_. Closing the window alone
    // leaves the web view alive, which some tests use to call it without a window.
    fake_window(handle(), "main").close();
    view_.reset();
  }

  // A command message as the page posts it. An answer comes back to callback 11 on success and to
  // 22 on an error, so the number in a script shows which way the command went.
  json message(std::string cmd) {
    return {{"cmd", std::move(cmd)},
            {"callback", 11},
            {"error", 22},
            {"payload", json::object()},
            {std::string(KeyField), handle_key()}};
  }
  std::string handle_key() { return handle().internals().invoke_key->text(); }

  // The same call on the request route. The key must stay the first header, because the wrong-key
  // case replaces headers.front(). Here the answer goes to the request's task and not into a
  // script.
  core::HttpRequest post(std::string command, std::string origin = "kestrova://localhost") {
    return {"POST",
            "ipc://localhost/" + command,
            {{std::string(KeyHeader), handle_key()},
             {"Origin", std::move(origin)},
             {std::string(CallbackHeader), "1"},
             {std::string(ErrorHeader), "2"},
             {"Content-Type", "application/json"}},
            ""};
  }

  // Gives nothing back when the head alone settled the request; its outcome is then in finished_,
  // at the latest once the posted tasks have run. Otherwise the caller adds the body and calls
  // serve().
  std::optional<PendingPageRequest> receive(core::HttpRequest head) {
    return receive_page_request(view_, std::move(head), std::make_shared<RecordingTask>(finished_));
  }

  std::optional<App> app_;
  // A shared owner, so a test can hold the web view beyond its window or let it go at a chosen
  // moment.
  std::shared_ptr<WebView> view_;
  std::vector<std::string> asked_;
  bool close_when_asked_ = false;
  // Empty until a "keep" command runs, so it also shows whether the command ran at all.
  Respond kept_;
  std::vector<std::string> finished_;
};

TEST_F(WebViewTest, NavigationsAreDecidedByTheWindowsHandlerWhileTheWindowIsThere) {
  asked_.clear();
  const struct {
    std::string address;
    bool allowed;
  } cases[] = {
      {"https://portal.example/next", true},
      {"https://elsewhere.example/", false},
      // The parser rejects these: refused without asking the window.
      {"https://exa mple.com/", false},
      {"", false},
  };
  const auto allowed = [&](std::string_view address) {
    // Anything other than load counts as refused here, since the handler answers with load or
    // refuse.
    return view_->navigation(address, NavigationTarget::main_frame, NavigationInitiator::user_link).act ==
           NavigationAnswer::Act::load;
  };
  for (const auto& c : cases) EXPECT_EQ(allowed(c.address), c.allowed) << c.address;
  // The two addresses that do not parse are missing from the list: the handler never saw them.
  EXPECT_THAT(asked_, ElementsAre("https://portal.example/next", "https://elsewhere.example/"));

  // A handler that closes its own window while it decides.
  close_when_asked_ = true;
  // The handler's answer still stands although its window was gone by the time it returned.
  EXPECT_TRUE(allowed("https://portal.example/bye"));
  EXPECT_EQ(handle().internals().windows.find("main"), nullptr);
  EXPECT_FALSE(allowed("https://portal.example/next")) << "no window, no navigation";
  // The three are next, elsewhere and bye. The last navigation is refused without a question, as
  // there is no window left to ask.
  EXPECT_EQ(asked_.size(), 3u);
}

TEST_F(WebViewTest, PageLoadsAreToldToTheHookAndANewPageDropsTheOldPagesListeners) {
  std::vector<std::string> told;
  handle().internals().page_load = [&](AppHandle&, const PageLoadProgress& progress) {
    told.push_back(progress.label + (progress.phase == PageLoadPhase::started ? " started " : " finished ") +
                   progress.url.href());
  };
  auto& events = bridge_host(handle()).events();
  // A listener left by the old page. The commit below must remove it, or events would go to a
  // callback of a page that is no longer there.
  events.listen("main", "file-drop:drop", 5);
  ASSERT_EQ(events.listener_count(), 1u);

  view_->page_committed("https://portal.example/one");
  EXPECT_EQ(events.listener_count(), 0u);
  view_->page_finished("https://portal.example/one");
  view_->page_committed("https://portal.example/archive.zip");
  // False leaves this failure to the engine, but it is still noted: the finish that follows is not
  // told to the hook.
  EXPECT_FALSE(view_->page_failed(LoadFailure::other, "https://portal.example/archive.zip", "interrupted"));
  view_->page_finished("https://portal.example/archive.zip");
  // An address that does not parse cannot be put into a progress notice, so the hook hears
  // nothing.
  view_->page_committed("not a URL");
  EXPECT_THAT(told, ElementsAre("main started https://portal.example/one", "main finished https://portal.example/one",
                                "main started https://portal.example/archive.zip"));
}

TEST_F(WebViewTest, AnEndedContentProcessBringsThePageBackThenShowsTheNoticeEachWithOneLine) {
  auto& log = fake_platform(handle()).log;
  view_->page_committed("https://portal.example/messages");
  // Drops what setting up and the commit have logged, so that the list below starts with the first
  // crash.
  log.clear();
  ::testing::internal::CaptureStderr();
  // One crash more than the reloads allowed: with the three expected here, crashes one to three
  // load the page again and the fourth shows the notice.
  for (int end = 0; end < ContentProcessRecovery::MaxReloads + 1; ++end) view_->content_process_ended(ProcessEnd::crashed);
  // An end that the host itself brought about is no crash: it adds neither a line nor a load to
  // the expectations below.
  view_->content_process_ended(ProcessEnd::ended_by_host);
  const auto lines = ::testing::internal::GetCapturedStderr();
  const std::string reloaded = "kestrova: the web process of the page crashed; the page is loaded again\n";
  EXPECT_EQ(lines, reloaded + reloaded + reloaded +
                       "kestrova: the web process of the page crashed; it ended too often, so the window shows a "
                       "notice instead of the page\n");
  // The reloads go to the page that was committed last, but the notice is shown under the window's
  // start address.
  EXPECT_THAT(log, ElementsAre("load main https://portal.example/messages", "load main https://portal.example/messages",
                               "load main https://portal.example/messages", "html main " + std::string(Portal)));
  EXPECT_THAT(fake_web_view(handle(), "main").pages_shown,
              ElementsAre(process_end_notice(*core::parse_url(Portal))));
}

TEST_F(WebViewTest, APageTheEngineCannotLoadAgainIsReportedAndLeavesTheReloadsUncounted) {
  auto& web_view = fake_web_view(handle(), "main");
  auto& log = fake_platform(handle()).log;
  const std::string shown = "https://portal.example/a|b";
  view_->page_committed(shown);
  // The fake engine turns down the addresses in this list, so the reload fails before it gets into
  // the log.
  web_view.refused = {shown};
  log.clear();
  ::testing::internal::CaptureStderr();
  // As many crashes as there are reloads. If refused attempts were counted, the next crash would
  // already bring the notice.
  for (int end = 0; end < ContentProcessRecovery::MaxReloads; ++end) view_->content_process_ended(ProcessEnd::crashed);
  const std::string not_loaded =
      "kestrova: the web process of the page crashed; the page could not be loaded again: the engine refuses " +
      shown + "\n";
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), not_loaded + not_loaded + not_loaded);
  EXPECT_THAT(log, IsEmpty());

  // None was counted: the reloads are all still there before the notice.
  web_view.refused.clear();
  // The full row is still there: three loads, then the notice on the fourth crash.
  for (int end = 0; end < ContentProcessRecovery::MaxReloads + 1; ++end) view_->content_process_ended(ProcessEnd::crashed);
  EXPECT_THAT(log, ElementsAre("load main " + shown, "load main " + shown, "load main " + shown,
                               "html main " + std::string(Portal)));

  // A notice the engine cannot show is reported the same way.
  web_view.refused = {std::string(Portal)};
  ::testing::internal::CaptureStderr();
  // The reloads are used up, so this crash goes straight to the notice, whose address the engine
  // now refuses.
  view_->content_process_ended(ProcessEnd::crashed);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kestrova: the web process of the page crashed; it ended too often, and the notice could not be shown: "
            "the engine refuses " + std::string(Portal) + "\n");
}

// One page goes through the whole cycle: notice, timed retry, retry when the network returns, and
// success. The wait doubles with each failure in a row, from 2 to 4 to 8 seconds, and a retry made
// because of the network does not set it back.
TEST_F(WebViewTest, AFailedLoadShowsTheNoticeAskedOfTheRuleAndTriesAgainOnTheBackoffAndOnTheNetworksReturn) {
  using std::chrono::seconds;
  auto& log = fake_platform(handle()).log;
  const std::string visit = "https://portal.example/visit";
  view_->page_committed(std::string(Portal));
  // Puts the network in a known state first, so that the changes further down are real ones. What
  // this logs is cleared before the count starts.
  view_->network_changed(true);
  log.clear();
  asked_.clear();
  ::testing::internal::CaptureStderr();

  // The notice, once the rule allows its address; the engine shows nothing of its own.
  EXPECT_TRUE(view_->page_failed(LoadFailure::refused, visit, "Connection refused"));
  // The notice is shown under the address that failed, so the window's rule is asked about that
  // address first.
  EXPECT_THAT(asked_, ElementsAre(visit));
  EXPECT_THAT(log, ElementsAre("html main " + visit));
  EXPECT_THAT(pending_timers(), ElementsAre(seconds(2)));
  // This is the commit of the notice itself, not of the page. It must not count as success: the
  // timer set above has to survive it, as the next step shows.
  view_->page_committed(visit);

  // Its time comes: the page is loaded again (the engine asks the rule), and fails again.
  ASSERT_TRUE(run_first_timer());
  EXPECT_THAT(log, ElementsAre("html main " + visit, "load main " + visit));
  // True again, so the engine shows nothing of its own, but the notice is not loaded a second
  // time.
  EXPECT_TRUE(view_->page_failed(LoadFailure::refused, visit, "Connection refused"));
  EXPECT_THAT(pending_timers(), ElementsAre(seconds(4)));
  EXPECT_EQ(log.size(), 2u) << "the notice is kept as it is";

  // The network goes and comes back: at once, and the backoff waits for that load's outcome.
  view_->network_changed(false);
  // Losing the network starts no load; only its return does.
  EXPECT_EQ(log.size(), 2u);
  view_->network_changed(true);
  EXPECT_EQ(log.back(), "load main " + visit);
  // A load is already under way, so a timer left running could start a second one beside it.
  EXPECT_THAT(pending_timers(), IsEmpty());
  EXPECT_TRUE(view_->page_failed(LoadFailure::refused, visit, "Connection refused"));
  EXPECT_THAT(pending_timers(), ElementsAre(seconds(8)));

  // The page comes: nothing more is tried.
  view_->page_committed(visit);
  // No failure came between the retry and this commit, so it is the page itself and ends the
  // cycle.
  EXPECT_THAT(pending_timers(), IsEmpty());
  view_->network_changed(false);
  view_->network_changed(true);
  // One notice and two loads. The network going and coming back adds no load once the page is
  // there.
  EXPECT_EQ(log.size(), 3u);
  // Three failures give one line: the retries that fail while the notice stands are not reported
  // again.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kestrova: a page could not be loaded: the connection was refused (Connection refused); the window shows "
            "a notice and tries again by itself\n");
}

TEST_F(WebViewTest, ACertificateNoticeIsNeverRetriedAndOtherFailuresAreTheEngines) {
  auto& log = fake_platform(handle()).log;
  const std::string visit = "https://portal.example/visit";
  log.clear();
  // The network is taken down first, so that its return below is a change that would start a retry
  // if one were due.
  view_->network_changed(false);
  EXPECT_TRUE(view_->page_failed(LoadFailure::certificate, visit, "unknown authority"));
  view_->page_committed(visit);
  view_->network_changed(true);
  EXPECT_THAT(pending_timers(), IsEmpty());
  // False hands the failure back to the engine, and the log shows no second notice.
  EXPECT_FALSE(view_->page_failed(LoadFailure::other, visit, "cancelled"));
  EXPECT_THAT(log, ElementsAre("html main " + visit));
}

// A notice needs two consents, the window's rule for its address and then the engine's. Without
// either, page_failed returns false and a line on stderr names the one that refused.
TEST_F(WebViewTest, ANoticeTheRuleOrTheEngineRefusesLeavesTheFailureToTheEngineWithALine) {
  auto& log = fake_platform(handle()).log;
  ::testing::internal::CaptureStderr();
  // Not a page of the portal: the start page's notice, which the engine refuses here.
  asked_.clear();
  fake_web_view(handle(), "main").refused = {std::string(Portal)};
  EXPECT_FALSE(view_->page_failed(LoadFailure::timed_out, "https://elsewhere.example/", ""));
  // The address that failed is never put to the rule; the start page's address takes its place.
  EXPECT_THAT(asked_, ElementsAre(std::string(Portal)));
  // With its window gone, the web view has no rule that allows anything.
  fake_window(handle(), "main").close();
  log.clear();
  // A portal page, so the notice would go under its own address. The rule that allows it went with
  // the window, and the refusal comes before anything reaches the engine.
  EXPECT_FALSE(view_->page_failed(LoadFailure::timed_out, "https://portal.example/visit", ""));
  EXPECT_THAT(log, IsEmpty());
  EXPECT_THAT(pending_timers(), IsEmpty());
  // The failures came with an empty detail, so no brackets follow the reason as they do after "the
  // connection was refused".
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kestrova: a page could not be loaded: the host did not answer in time; the notice could not be shown: "
            "the engine refuses " +
                std::string(Portal) +
                "\n"
                "kestrova: a page could not be loaded: the host did not answer in time; the notice could not be shown: "
                "the window's navigation rule refuses https://portal.example/visit\n");
}

TEST_F(WebViewTest, ARetryDueAfterTheWebViewWentDoesNothing) {
  // Leaves a retry waiting, which the rest of the test needs. The commit after it is the notice's
  // and keeps that retry.
  ASSERT_TRUE(view_->page_failed(LoadFailure::refused, std::string(Portal), ""));
  view_->page_committed(std::string(Portal));
  close_window();
  EXPECT_THAT(pending_timers(), IsEmpty()) << "the timer goes with its web view";
  // False means there was no timer to run, so nothing can call into the web view that has gone.
  EXPECT_FALSE(run_first_timer());
}

TEST_F(WebViewTest, ScriptsHandedOverBeforeTheFirstPageRunInItInOrder) {
  std::vector<std::string> order;
  handle().internals().page_load = [&](AppHandle&, const PageLoadProgress&) { order.push_back("started"); };
  PageHost& host = bridge_host(handle()).page_host();
  // Before the first commit there is no page to run a script, so the web view has to hold it back.
  // Running it at once would lose it.
  host.run_script("main", "one()");
  host.run_script("main", "two()");
  EXPECT_THAT(scripts(), IsEmpty()) << "no page to run them in yet";

  view_->page_committed(Portal);
  order.insert(order.end(), scripts().begin(), scripts().end());
  EXPECT_THAT(order, ElementsAre("started", "one()", "two()"));

  // Once run, they are forgotten; later scripts go straight to the page.
  host.run_script("main", "three()");
  // A second commit must not run the held scripts again: each of the three appears once in the
  // list.
  view_->page_committed("https://portal.example/next");
  EXPECT_THAT(scripts(), ElementsAre("one()", "two()", "three()"));
}

// Whether a command is allowed depends on the address that comes with the message, not on the page
// committed last.
TEST_F(WebViewTest, ScriptMessagesAreJudgedByThePageAndAnsweredInIt) {
  scripts().clear();
  view_->page_committed(Portal);
  view_->script_message(TextMessage(message("plugin:app|version").dump()), Portal);
  view_->script_message(TextMessage("{not json"), Portal);
  view_->script_message(TextMessage(), Portal);
  // Three messages, two scripts: the refusal goes to error callback 22, the text that is not JSON
  // becomes a console error in the page, and the empty message gets no reply.
  ASSERT_EQ(scripts().size(), 2u);
  EXPECT_EQ(scripts()[0], Callback + "(22, \"Command plugin:app|version not allowed by ACL\")");
  EXPECT_TRUE(scripts()[1].starts_with("console.error(")) << scripts()[1];

  // The local page committed, a portal page loading: judged as the portal's.
  scripts().clear();
  // The local page may run this command, as the next test shows. The message comes with the
  // portal's address, though, and is refused on that account.
  view_->page_committed(LocalPage);
  view_->script_message(TextMessage(message("plugin:app|version").dump()), Portal);
  ASSERT_EQ(scripts().size(), 1u);
  EXPECT_EQ(scripts()[0], Callback + "(22, \"Command plugin:app|version not allowed by ACL\")");
}

TEST_F(WebViewTest, AScriptMessageFromAFrameIsJudgedAsThatFramesNotThePages) {
  view_->page_committed(LocalPage);
  scripts().clear();
  const MessageFrame local{std::string(LocalPage), "kestrova", "localhost", 0};
  const MessageFrame remote_frame{"https://elsewhere.example/frame", "https", "elsewhere.example", 0};
  // The address names the local page, but the origin is empty, so the address alone must not give
  // this frame the local page's rights.
  const MessageFrame sandboxed{std::string(LocalPage), "", "", 0};
  view_->frame_script_message(TextMessage(message("plugin:app|version").dump()), local);
  view_->frame_script_message(TextMessage(message("plugin:app|version").dump()), remote_frame);
  view_->frame_script_message(TextMessage(message("plugin:app|version").dump()), sandboxed);
  // Three messages give two scripts: the local frame's version at callback 11, then one refusal at
  // 22. One of the other two frames gets no answer at all.
  EXPECT_THAT(scripts(), ElementsAre(Callback + "(11, \"0.1.0\")",
                                     Callback + "(22, \"Command plugin:app|version not allowed by ACL\")"));
}

TEST_F(WebViewTest, AnAnswerFromAnyThreadReachesThePageOnlyWhileTheWebViewLives) {
  view_->page_committed(LocalPage);
  scripts().clear();
  view_->script_message(TextMessage(message("keep").dump()), LocalPage);
  ASSERT_TRUE(kept_);
  // The exchange moves the answer into the thread and leaves kept_ empty for the next round. The
  // join makes sure the answer was given before the check below.
  std::thread([respond = std::exchange(kept_, nullptr)] { respond(Reply::success("late")); }).join();
  EXPECT_THAT(scripts(), IsEmpty()) << "not before the main thread runs it";
  // Giving the answer only posts a task; the script runs once the main thread gets to it.
  run_posted_tasks();
  EXPECT_THAT(scripts(), ElementsAre(Callback + "(11, \"late\")"));

  view_->script_message(TextMessage(message("keep").dump()), LocalPage);
  ASSERT_TRUE(kept_);
  std::weak_ptr<WebView> gone = view_;
  close_window();
  // The unanswered command is still held in kept_, so this also shows that a waiting answer does
  // not keep the web view alive.
  ASSERT_TRUE(gone.expired());
  fake_platform(handle()).log.clear();
  // The answer finds its web view gone and is dropped without a trace in the platform's log.
  kept_(Reply::success("too late"));
  kept_ = nullptr;
  EXPECT_THAT(fake_platform(handle()).log, IsEmpty());
}

TEST_F(WebViewTest, LocalContentIsServedForTheWebViewsOriginAndRefusedToOthers) {
  RecordingTask task(finished_);
  // Without a web view there is no origin to serve the content for, so the task fails and gets no
  // response.
  serve_local_content(nullptr, "kestrova://localhost/", task);
  EXPECT_THAT(finished_, ElementsAre("failed: no bound web view"));

  // RecordingTask writes down the status and body only; this test needs the headers as well.
  struct Finished final : SchemeTask {
    core::HttpResponse response;
    void finish(const core::HttpResponse& r) override { response = r; }
    void fail(std::string_view) override { ADD_FAILURE() << "failed"; }
  } served;
  serve_local_content(view_.get(), "kestrova://localhost/", served);
  EXPECT_EQ(served.response.status, 200);
  // The allowed origin is that of the window's address, with the path /login left out.
  EXPECT_EQ(core::find_header(served.response.headers, "Access-Control-Allow-Origin"), "https://portal.example");
}

TEST_F(WebViewTest, PageRequestsFromNoServedWebViewFailAtOnce) {
  // Nothing comes back to add a body to, and the task has already failed by the time the call
  // returns.
  EXPECT_FALSE(receive_page_request(nullptr, post("keep"), std::make_shared<RecordingTask>(finished_)));
  EXPECT_THAT(finished_, ElementsAre("failed: no bound web view"));
}

// add_body returns true once no more is wanted, either because the limit was passed or because an
// empty chunk marked the end. wanted() is at most 64 KiB and shrinks near the limit to what is
// left plus one byte.
TEST_F(WebViewTest, APageRequestsBodyIsReadInChunksToOneBytePastTheLimit) {
  auto pending = receive(post("keep"));
  ASSERT_TRUE(pending);
  EXPECT_EQ(pending->wanted(), 64u * 1024);
  EXPECT_FALSE(pending->add_body(std::string(MaxPageRequestBytes - 10, ' ')));
  // Ten bytes are left up to the limit, and one more is needed to tell a body of exactly that size
  // from one that is too large.
  EXPECT_EQ(pending->wanted(), 11u);
  EXPECT_FALSE(pending->add_body(std::string(10, ' ')));
  EXPECT_EQ(pending->wanted(), 1u);
  EXPECT_TRUE(pending->add_body("x")) << "one past the limit is enough to refuse it";
  std::move(*pending).serve();
  EXPECT_THAT(finished_, ElementsAre("500 " + too_large_text("request body")));

  finished_.clear();
  auto small = receive(post("plugin:app|version"));
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->add_body("{}"));
  // Without this empty chunk, the request would count as still being read.
  EXPECT_TRUE(small->add_body("")) << "the end";
  std::move(*small).serve();
  run_posted_tasks();
  EXPECT_THAT(finished_, ElementsAre("200 \"0.1.0\""));
}

TEST_F(WebViewTest, APageRequestsHeadSettlesAllItCanAndOnlyTheRestWaitsForItsBody) {
  auto wrong_key = post("keep");
  // Relies on post() putting the key header first.
  wrong_key.headers.front().second = "made-up";
  auto options = post("keep");
  options.method = "OPTIONS";
  const struct {
    std::string name;
    core::HttpRequest head;
    // What the head alone brings about. A refused command is still a 200 with the reason as its
    // body, while a wrong key makes the task fail without any response.
    std::vector<std::string> finished;  // empty: the body is wanted
  } cases[] = {
      {"a command the page may not run", post("plugin:app|version", std::string(Portal)),
       {"200 \"Command plugin:app|version not allowed by ACL\""}},
      {"a malformed head", post("keep", "not a url"), {"500 Origin header is not a valid URL"}},
      {"OPTIONS", options, {"200 "}},
      {"a wrong key", wrong_key, {"failed: the host does not answer this request"}},
      {"a command the page may run", post("keep"), {}},
  };
  ::testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    finished_.clear();
    auto pending = receive(c.head);
    run_posted_tasks();
    // A pending request is there exactly when nothing was finished. It lives to the end of the
    // round, so the failure it leaves when dropped unserved comes after these checks and is
    // cleared by the next round.
    EXPECT_EQ(pending.has_value(), c.finished.empty()) << c.name;
    EXPECT_EQ(finished_, c.finished) << c.name;
  }
  ::testing::internal::GetCapturedStderr();
}

// The stated length tells an empty body from a lost one. With "0" stated, no body at all is fine;
// with "3" stated and "{}" given, one byte is missing and the request fails. If nothing is stated,
// an empty body that was given counts, but none given does not.
TEST_F(WebViewTest, ARequestWhoseBodyTheEngineDroppedFailsAndRunsNothingWhileAnEmptyOneRuns) {
  const struct {
    std::string name;
    std::optional<std::string> stated_length;
    std::optional<std::string> body;  // nothing: the engine gave none
    bool runs;
  } cases[] = {
      {"stated empty, none given", "0", std::nullopt, true},
      {"stated empty, an empty one given", "0", "", true},
      {"stated, given whole", "2", "{}", true},
      {"stated, none given: dropped", "2", std::nullopt, false},
      {"stated, given cut short", "3", "{}", false},
      {"not stated, none given", std::nullopt, std::nullopt, false},
      {"not stated, an empty one given", std::nullopt, "", true},
  };
  for (const auto& c : cases) {
    // The last case's request goes unanswered, and fails, before this one.
    kept_ = nullptr;
    // Run before finished_ is cleared, or the failure of the last round's request would show up in
    // this round's list.
    run_posted_tasks();
    finished_.clear();
    auto head = post("keep");
    if (c.stated_length) head.headers.emplace_back(std::string(BodyLengthHeader), *c.stated_length);
    auto pending = receive(head);
    ASSERT_TRUE(pending) << c.name;
    // Without a body, add_body is not called at all, not even for the end: that is how an engine
    // that gave none looks to serve().
    if (c.body) {
      pending->add_body(*c.body);
      pending->add_body("");
    }
    std::move(*pending).serve();
    run_posted_tasks();
    EXPECT_EQ(static_cast<bool>(kept_), c.runs) << c.name;
    EXPECT_EQ(finished_, c.runs ? std::vector<std::string>{}
                                : std::vector<std::string>{"failed: the host does not answer this request"})
        << c.name;
  }
  // Let go here while finished_ is still there: that member is declared later and so is destroyed
  // first.
  kept_ = nullptr;
}

TEST_F(WebViewTest, APageRequestsAnswerOrFailureReachesTheEngineOnlyWhileTheWebViewLives) {
  // Answered later, from another thread.
  auto pending = receive(post("keep"));
  pending->add_body("");
  std::move(*pending).serve();
  ASSERT_TRUE(kept_);
  std::thread([respond = std::exchange(kept_, nullptr)] { respond(Reply::success("late")); }).join();
  // The thread has already answered, but the task is finished only when the main thread runs what
  // was posted.
  EXPECT_THAT(finished_, IsEmpty());
  run_posted_tasks();
  EXPECT_THAT(finished_, ElementsAre("200 \"late\""));

  // Never served: the engine is told to let it go.
  finished_.clear();
  {
    // The request is dropped at the end of this block without serve(), and its destructor must
    // still fail the task, so the engine is not left waiting.
    auto never_served = receive(post("keep"));
    ASSERT_TRUE(never_served);
  }
  EXPECT_THAT(finished_, ElementsAre("failed: the host does not answer this request"));

  // The web view goes first: nothing reaches the engine, answer or failure.
  finished_.clear();
  // Two requests outlive the web view: one served and waiting for its answer, the other never
  // served.
  auto answered = receive(post("keep"));
  answered->add_body("");
  std::move(*answered).serve();
  auto unserved = receive(post("keep"));
  close_window();
  kept_(Reply::success("too late"));
  kept_ = nullptr;
  // The same drop that failed the task above is silent now, because the web view has gone.
  unserved.reset();
  EXPECT_THAT(finished_, IsEmpty());
}

TEST_F(WebViewTest, APageRequestServedAfterItsWebViewWentIsAnsweredToNoOne) {
  auto pending = receive(post("keep"));
  pending->add_body("");
  close_window();
  // Serving must check again that the web view is there: it was when the head was accepted, but it
  // went before the body was served.
  std::move(*pending).serve();
  EXPECT_FALSE(kept_) << "no command runs for a web view that has gone";
  EXPECT_THAT(finished_, IsEmpty());
}

TEST_F(WebViewTest, DragsAreToldThroughTheHookOfTheMomentWithTheLabel) {
  std::vector<std::string> emitted;
  // Set long after the web view was made. It is still the one called, so the hook is looked up at
  // the time of the event and not kept from the start.
  handle().internals().emit_to_pages = [&](std::string_view label, std::string_view event, const json& payload) {
    emitted.push_back(std::string(label) + " " + std::string(event) + " " + payload.dump());
  };
  // The first motion of a drag is told as an enter, and its position is cut to whole numbers: 3.5
  // arrives as 3.
  EXPECT_EQ(view_->drops().motion(1, 3.5, 4, false), FileDropActs{});
  // The drop needs an act from the platform side, finish_drop, where the motion asked for none.
  EXPECT_EQ(view_->drops().drop(1, 5, 6), (FileDropActs{.finish_drop = true}));
  EXPECT_THAT(emitted, ElementsAre("main file-drop:enter {\"paths\":[],\"position\":{\"x\":3,\"y\":4}}",
                                   "main file-drop:drop {\"paths\":[],\"position\":{\"x\":5,\"y\":6}}"));
}

TEST_F(WebViewTest, PageScriptsCarryTheLabelAndTheKey) {
  const auto scripts = view_->page_scripts();
  ASSERT_GE(scripts.size(), 6u);
  // Looks for the text in all the scripts, so the test does not depend on which one carries it or
  // on their order.
  const auto has = [&](std::string_view text) {
    return std::any_of(scripts.begin(), scripts.end(), [&](const std::string& s) { return s.find(text) != s.npos; });
  };
  EXPECT_TRUE(has(handle_key()));
  // The label is looked for with its quotes, as a string literal in the script, so a bare "main"
  // inside another word does not match.
  EXPECT_TRUE(has("\"main\""));
}

}  // namespace
}  // namespace kestrova::shell
