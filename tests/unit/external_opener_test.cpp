/*
 * Exercises handing a target to a desktop launcher, from building the command line to telling the
 * caller how the program ended. launch_command is checked alone, ExternalOpener by running a
 * recording program whose exit and end the tests control, and HandOffGate alone with made-up
 * times. An answer comes at once on the calling thread when nothing was started, and otherwise
 * later from a waiting thread, so the helpers collect answers through futures. With the recording
 * launcher the order matters: set the exit before the launch it is meant for, and release held
 * programs before waiting for their answers.
 */
#include "opener/external_opener.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "recording_launcher.h"

namespace kestrova::opener {
namespace {

using test::RecordingLauncher;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What open_url told, and on which thread.
struct Told {
  Status status;
  std::thread::id thread;
  std::string thread_name;
};

std::string this_thread_name() {
  // Starts as an empty string, so a lookup that writes nothing yields an empty name.
  char name[64] = "";
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// open_url's answer, which will come from whichever thread tells it.
std::future<Told> start_open(const ExternalOpener& opener, std::string_view target,
                       std::optional<std::string_view> application = std::nullopt) {
  // A promise can only be moved, while a lambda holding a shared_ptr to it can also be copied. The
  // pointer keeps the promise alive after start_open has returned, for as long as the callback
  // exists.
  auto told = std::make_shared<std::promise<Told>>();
  auto answer = told->get_future();
  opener.open_url(target, application,
                  [told](Status status) {
                    // The thread's id and name are taken inside the callback, because they must
                    // describe the thread that tells the answer and not the one that reads the
                    // future. A promise takes one value, so telling twice would throw.
                    told->set_value({std::move(status), std::this_thread::get_id(), this_thread_name()});
                  });
  return answer;
}

// open_url's answer once the program has ended.
Status open_and_wait(const ExternalOpener& opener, std::string_view target,
                     std::optional<std::string_view> application = std::nullopt) {
  // get() has no timeout, so a program that is being held keeps this call blocked until release().
  // Tests that hold the launcher use start_open directly.
  return start_open(opener, target, application).get().status;
}

// The answer of a call that started nothing: told before open_url returned,
// on the calling thread.
std::optional<Status> told_at_once(const ExternalOpener& opener, std::string_view target,
                                   std::optional<std::string_view> application = std::nullopt) {
  auto answer = start_open(opener, target, application);
  // A wait of zero seconds only asks whether the answer is already there. Returning early instead
  // of calling get() keeps the test from blocking on a program that did start after all.
  if (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    ADD_FAILURE() << target << ": not told at once";
    return std::nullopt;
  }
  auto told = answer.get();
  EXPECT_EQ(told.thread, std::this_thread::get_id()) << target;
  return std::move(told.status);
}

class ExternalOpenerTest : public ::testing::Test {
 protected:
  // Every launch must have been waited for: no child, not even a zombie,
  // may be left once open_url has told its answer.
  void TearDown() override {
    int status = 0;
    const pid_t reaped = waitpid(-1, &status, WNOHANG);
    // Copied straight away, since a later library call may overwrite errno before the expectation
    // reads it.
    const int error = errno;
    EXPECT_TRUE(reaped == 0 || (reaped == -1 && error == ECHILD)) << "left behind: pid " << reaped;
  }

  RecordingLauncher launcher_;
  // Members are constructed in the order they are declared, and opener_ is built from path_, so
  // path_ has to stay above it. The launcher comes first and is therefore destroyed last, after
  // the opener.
  const std::string path_ = RecordingLauncher::path();
  ExternalOpener opener_{path_};
};

TEST(ExternalOpenerDefaults, UsesXdgOpenByAbsolutePath) {
  // launch_command refuses a program that is not given by absolute path, so a bare "xdg-open"
  // could not serve as the default.
  EXPECT_EQ(DefaultLauncher, "/usr/bin/xdg-open");
  EXPECT_EQ(ExternalOpener().launcher(), DefaultLauncher);
}

// In the xdg_open style the target directly follows the program, and a given application replaces
// the launcher, so a leading dash would read as an option and is refused. In the open style the
// launcher stays, the application follows "-a" and may be a plain name, and "--" shields the
// target. So "--help" with "Safari" becomes /usr/bin/open -a Safari -- --help, while the xdg_open
// style refuses the same target.
TEST(LaunchCommand, FollowsTheLaunchersConventionAndRefusesWhatItWouldMisread) {
  using Command = std::vector<std::string>;
  const std::string dash = "refusing to open a target that begins with \"-\"";
  const std::string nul_target = "refusing to open a target that contains a NUL byte";
  // The NUL is appended as a character, because a string built from the literal "a\0b" would end
  // at the NUL and hold just "a".
  const std::string with_nul = std::string("a") + '\0' + "b";
  const struct {
    LauncherStyle style;
    std::string launcher;
    std::string target;
    std::optional<std::string> application;
    // The alternative held also says which outcome is due: a Command means success with exactly
    // these arguments, a string means refusal with exactly this message.
    std::variant<Command, std::string> expected;  // the command, or why not
  } cases[] = {
      {LauncherStyle::xdg_open, "/usr/bin/xdg-open", "https://a.example/", std::nullopt,
       Command{"/usr/bin/xdg-open", "https://a.example/"}},
      {LauncherStyle::xdg_open, "/usr/bin/xdg-open", "mailto:a@b.example", "/usr/bin/mailer",
       Command{"/usr/bin/mailer", "mailto:a@b.example"}},
      {LauncherStyle::xdg_open, "/usr/bin/xdg-open", "-x", std::nullopt, dash},
      {LauncherStyle::xdg_open, "/usr/bin/xdg-open", "--help", "/usr/bin/mailer", dash},
      {LauncherStyle::xdg_open, "/usr/bin/xdg-open", "x" + with_nul, std::nullopt, nul_target},
      {LauncherStyle::xdg_open, "xdg-open", "https://a.example/", std::nullopt,
       "refusing to run \"xdg-open\": not an absolute path"},
      {LauncherStyle::xdg_open, "/usr/bin/xdg-open", "https://a.example/", "mailer",
       "refusing to run \"mailer\": not an absolute path"},
      {LauncherStyle::open, "/usr/bin/open", "https://a.example/", std::nullopt,
       Command{"/usr/bin/open", "--", "https://a.example/"}},
      {LauncherStyle::open, "/usr/bin/open", "-x", std::nullopt, Command{"/usr/bin/open", "--", "-x"}},
      {LauncherStyle::open, "/usr/bin/open", "--help", "Safari", Command{"/usr/bin/open", "-a", "Safari", "--", "--help"}},
      {LauncherStyle::open, "/usr/bin/open", "tel:+1 555", "/Applications/Phone Book.app",
       Command{"/usr/bin/open", "-a", "/Applications/Phone Book.app", "--", "tel:+1 555"}},
      {LauncherStyle::open, "/usr/bin/open", "", std::nullopt, Command{"/usr/bin/open", "--", ""}},
      {LauncherStyle::open, "/usr/bin/open", with_nul, std::nullopt, nul_target},
      {LauncherStyle::open, "/usr/bin/open", "https://a.example/", with_nul,
       "refusing to open with an application name that contains a NUL byte"},
      {LauncherStyle::open, "open", "https://a.example/", "/usr/bin/mailer",
       "refusing to run \"open\": not an absolute path"},
  };
  for (const auto& c : cases) {
    const auto command = launch_command(c.style, c.launcher, c.target, c.application);
    if (const auto* expected = std::get_if<Command>(&c.expected)) {
      // Has to stop the test on failure, as the next line dereferences the result.
      ASSERT_TRUE(command) << c.target << ": " << command.error().message;
      EXPECT_EQ(*command, *expected) << c.target;
    } else {
      ASSERT_FALSE(command) << c.target;
      EXPECT_EQ(command.error().message, std::get<std::string>(c.expected)) << c.target;
    }
  }
}

TEST_F(ExternalOpenerTest, InTheStyleOfOpenTheTargetFollowsDashDashAndTheApplicationDashA) {
  const ExternalOpener opener(path_, LauncherStyle::open);
  ASSERT_TRUE(open_and_wait(opener, "-https://example.com/"));
  ASSERT_TRUE(open_and_wait(opener, "https://example.com/a b", "Safari"));
  // Applies to launches from here on. The two above have already ended, so they keep their
  // successful exit.
  launcher_.set_exit("3");
  const Status failed = open_and_wait(opener, "https://example.com/");
  ASSERT_FALSE(failed);
  // The message joins the whole command line with plain spaces, so the "--" put in for this style
  // shows up in it as well.
  EXPECT_EQ(failed.error().message, "Launcher " + path_ + " -- https://example.com/ failed with 3");
  const auto records = launcher_.records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_THAT(records[0].argv, ElementsAre(path_, "--", "-https://example.com/"));
  EXPECT_THAT(records[1].argv, ElementsAre(path_, "-a", "Safari", "--", "https://example.com/a b"));
}

TEST_F(ExternalOpenerTest, RunsOneLaunchPerCallInOrderWithTheTargetAsOneArgumentByteForByte) {
  const std::filesystem::path dir = launcher_.directory();
  const std::filesystem::path victim = dir / "victim";
  // The temporary stream is closed at the end of this statement, so the file is complete on disk
  // before the first launch.
  std::ofstream(victim) << "still here";
  const std::string pwned = (dir / "pwned").string();
  // Were any shell to read these, some would create "pwned" and one would delete "victim"; the
  // checks at the end look for both. The others cover what splitting, quoting, re-encoding or
  // formatting would alter, down to an empty target. The targets must differ from one another,
  // since one opener does not launch a recent target again.
  const std::vector<std::string> targets = {
      "https://example.com/",
      "https://example.com/a b  c ",
      "https://bücher.example/straße?q=日本",
      "bytes \xff\xfe that are not UTF-8",
      "it's \"quoted\" and \\escaped\\",
      "$(touch " + pwned + ")",
      "`touch " + pwned + "`",
      ";touch " + pwned,
      "x && touch " + pwned + " | cat > " + pwned,
      ";rm -rf x",
      "; rm -rf " + victim.string(),
      "line one\nline two\r\n",
      "tab\there",
      "%s%n%x ${HOME} * ~ ?",
      "",
  };
  for (const auto& target : targets) {
    // Waiting for each program before starting the next keeps the records in the order of the
    // targets, which the comparison by index below relies on.
    const Status status = open_and_wait(opener_, target);
    EXPECT_TRUE(status) << target << ": " << status.error().message;
  }

  const auto records = launcher_.records();
  ASSERT_EQ(records.size(), targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    EXPECT_THAT(records[i].argv, ElementsAre(path_, targets[i])) << "launch " << i;
  }
  EXPECT_FALSE(std::filesystem::exists(pwned));
  EXPECT_TRUE(std::filesystem::exists(victim));
}

// Swaps this process's stdio for a regular file, leaves one descriptor open
// without close-on-exec, blocks SIGUSR1 and ignores SIGPIPE; all undone on
// destruction. Lets a test see that the program gets none of that.
class UntidyProcessState {
 public:
  explicit UntidyProcessState(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    for (int i = 0; i < 3; ++i) {
      // Asking for number 3 or higher keeps the saved copies clear of stdio. They are
      // close-on-exec, so they cannot be mistaken for the one descriptor that is leaked on
      // purpose.
      saved_[i] = fcntl(i, F_DUPFD_CLOEXEC, 3);
      // dup2 leaves close-on-exec off on the new descriptor, so a started program would inherit
      // the regular file as its stdio unless the opener replaces it.
      dup2(fd, i);
    }
    close(fd);
    leaked_ = open(file.c_str(), O_RDONLY);  // deliberately not close-on-exec
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    // A blocked signal stays blocked and an ignored one stays ignored across exec, unlike a
    // handler, which is reset. A started program would therefore inherit both states unless they
    // are put back first.
    sigprocmask(SIG_BLOCK, &usr1, &saved_mask_);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_pipe_);
  }
  // Undoes the constructor's steps in reverse, ending with stdio.
  ~UntidyProcessState() {
    sigaction(SIGPIPE, &saved_pipe_, nullptr);
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    close(leaked_);
    for (int i = 0; i < 3; ++i) {
      // dup2 closes the regular file at this number as it puts the saved descriptor back. The
      // saved copy is then surplus and is closed, so that no descriptor outlives the object.
      dup2(saved_[i], i);
      close(saved_[i]);
    }
  }
  // A copy would restore and close the same descriptors a second time, by when the numbers might
  // belong to something else.
  UntidyProcessState(const UntidyProcessState&) = delete;
  UntidyProcessState& operator=(const UntidyProcessState&) = delete;

 private:
  int saved_[3];
  int leaked_;
  sigset_t saved_mask_;
  struct sigaction saved_pipe_;
};

TEST_F(ExternalOpenerTest, StartsTheProgramOnDevNullWithNoOtherDescriptorsAndDefaultSignals) {
  // Declared outside the block so that the result is asserted after stdio is restored; a failure
  // message written inside would go to the regular file.
  bool opened = false;
  {
    const UntidyProcessState untidy(launcher_.directory() / "stdio");
    opened = static_cast<bool>(open_and_wait(opener_, "https://example.com/"));
  }
  ASSERT_TRUE(opened);
  const auto records = launcher_.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].stdio_is_null, "111");
  // Zero is expected although leaked_ was open without close-on-exec, so inherited descriptors
  // have to be closed on the way to the program.
  EXPECT_EQ(records[0].other_descriptors, 0);
  EXPECT_TRUE(records[0].default_signals);
}

TEST_F(ExternalOpenerTest, ReportsAnUnsuccessfulExitWithTheCommandLine) {
  // An exit code is reported as a bare number and a death by signal as "signal N", so code 9 and
  // signal 9 cannot be confused.
  const struct {
    const char* exit;
    std::string message;
  } cases[] = {
      {"3", "Launcher " + path_ + " https://example.com/a b failed with 3"},
      {"1", "Launcher " + path_ + " https://example.com/a b failed with 1"},
      {"signal 9", "Launcher " + path_ + " https://example.com/a b failed with signal 9"},
      {"signal 15", "Launcher " + path_ + " https://example.com/a b failed with signal 15"},
  };
  for (const auto& c : cases) {
    launcher_.set_exit(c.exit);
    // An opener of its own for each: a repeat would not be handed off again.
    const ExternalOpener opener(path_);
    const Status status = open_and_wait(opener, "https://example.com/a b");
    ASSERT_FALSE(status) << c.exit;
    EXPECT_EQ(status.error().message, c.message);
  }
  EXPECT_EQ(launcher_.records().size(), std::size(cases));
}

TEST_F(ExternalOpenerTest, ReportsAProgramThatCannotStartWithTheSystemsReason) {
  const std::filesystem::path not_executable = launcher_.directory() / "plain-file";
  // A file made by ofstream has no execute permission, so starting it fails with EACCES despite
  // its "#!" line. A directory fails with the same error.
  std::ofstream(not_executable) << "#!/bin/sh\n";
  const struct {
    std::string program;
    int error;
  } cases[] = {
      {"/nonexistent/kestrova/launcher", ENOENT},
      {launcher_.directory().string(), EACCES},
      {not_executable.string(), EACCES},
  };
  for (const auto& c : cases) {
    // A program that cannot start is known about before open_url returns, so the answer comes on
    // the calling thread, as it does for a refusal.
    const auto status = told_at_once(ExternalOpener(c.program), "https://example.com/");
    // The outer optional says that the answer came at once, the inner Status that it was a
    // failure. Both must be checked before error() is read.
    ASSERT_TRUE(status && !*status) << c.program;
    EXPECT_EQ(status->error().message, "could not start " + c.program + ": " + std::strerror(c.error));
  }
}

TEST_F(ExternalOpenerTest, RefusesBeforeStartingAnything) {
  const std::string dash = "refusing to open a target that begins with \"-\"";
  // An application is taken whole as the path of one program and is not split at spaces, so "sh -c
  // id" is refused as a path that is not absolute. The leading dash is refused with an application
  // too, because that program would receive the target as its first argument.
  const struct {
    std::string launcher;
    std::string target;
    std::optional<std::string> application;
    std::string message;
  } cases[] = {
      {path_, "-", std::nullopt, dash},
      {path_, "--help", std::nullopt, dash},
      {path_, "--manual", path_, dash},
      {path_, "-https://example.com/", std::nullopt, dash},
      {path_, "https://example.com/" + std::string(1, '\0') + "--help", std::nullopt,
       "refusing to open a target that contains a NUL byte"},
      {"recording_launcher", "https://example.com/", std::nullopt,
       "refusing to run \"recording_launcher\": not an absolute path"},
      {"", "https://example.com/", std::nullopt, "refusing to run \"\": not an absolute path"},
      {path_, "https://example.com/", "xdg-open", "refusing to run \"xdg-open\": not an absolute path"},
      {path_, "https://example.com/", "./recording_launcher",
       "refusing to run \"./recording_launcher\": not an absolute path"},
      {path_, "https://example.com/", "sh -c id", "refusing to run \"sh -c id\": not an absolute path"},
  };
  for (const auto& c : cases) {
    const auto status = told_at_once(ExternalOpener(c.launcher), c.target, c.application);
    ASSERT_TRUE(status && !*status) << c.target;
    EXPECT_EQ(status->error().message, c.message);
  }
  EXPECT_THAT(launcher_.records(), IsEmpty());
}

TEST_F(ExternalOpenerTest, RunsTheGivenApplicationInsteadOfTheLauncher) {
  // This launcher does not exist, so the launch can succeed only if the given application is run
  // in its place.
  const ExternalOpener opener("/nonexistent/kestrova/launcher");
  const Status status = open_and_wait(opener, "mailto:a@b.example?subject=x%20y", path_);
  ASSERT_TRUE(status) << status.error().message;
  const auto records = launcher_.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_THAT(records[0].argv, ElementsAre(path_, "mailto:a@b.example?subject=x%20y"));
}

TEST_F(ExternalOpenerTest, ReturnsWhileTheProgramRunsAndTellsEachEndFromAnotherThread) {
  // From here on started programs do not end until release(), which keeps both launches open at
  // the same time.
  launcher_.hold();
  const struct {
    const char* exit;
    std::string target;
    std::optional<std::string> failure;
  } launches[] = {
      {"0", "https://example.com/first", std::nullopt},
      {"7", "https://example.com/second", "Launcher " + path_ + " https://example.com/second failed with 7"},
  };
  std::vector<std::future<Told>> answers;
  for (const auto& launch : launches) {
    // Each exit belongs to the launch that follows it: the first program must still end with 0
    // although 7 is set while it is running.
    launcher_.set_exit(launch.exit);
    answers.push_back(start_open(opener_, launch.target));
  }
  // Both programs are held: open_url returned without their answers.
  for (auto& answer : answers) EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  launcher_.release();
  // Answers are matched by index and not by arrival, so it does not matter which program ends
  // first.
  for (std::size_t i = 0; i < std::size(launches); ++i) {
    Told told = answers[i].get();
    EXPECT_NE(told.thread, std::this_thread::get_id()) << launches[i].target;
    EXPECT_EQ(told.thread_name, LauncherWaitThread) << launches[i].target;
    if (launches[i].failure) {
      ASSERT_FALSE(told.status) << launches[i].target;
      EXPECT_EQ(told.status.error().message, *launches[i].failure);
    } else {
      EXPECT_TRUE(told.status) << launches[i].target;
    }
  }
  EXPECT_EQ(launcher_.records().size(), std::size(launches));
}

TEST_F(ExternalOpenerTest, RunsAFewAtOnceQueuesAFewMoreAndLetsTheRestGoOnceEach) {
  // With two running and one waiting, targets 1 and 2 start, 3 waits, and 4 and 5 are let go. The
  // hour for repeats is far longer than the test, so no target becomes new again midway. A page
  // budget of zero does not matter, because start_open asks as the user.
  const ExternalOpener opener(path_, HostLauncherStyle,
                              {.running = 2, .waiting = 1, .repeat = std::chrono::hours(1), .page_burst = 0,
                               .page_refill = std::chrono::hours(1)});
  launcher_.hold();
  auto first = start_open(opener, "https://example.com/1");
  auto second = start_open(opener, "https://example.com/2");
  auto third = start_open(opener, "https://example.com/3");
  ::testing::internal::CaptureStderr();
  const auto fourth = told_at_once(opener, "https://example.com/4");
  const auto fifth = told_at_once(opener, "https://example.com/5");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kestrova: too many hand-offs at once; let one go\n")
      << "one line for a burst";
  ASSERT_TRUE(fourth && fifth && !*fourth && !*fifth);
  EXPECT_EQ(fourth->error().message, TooManyHandOffs);
  // Target 1 is still held, so asking again starts nothing and is told as a success. That holds
  // even with both the running and the waiting places full, where a new target would be let go.
  const auto repeat = told_at_once(opener, "https://example.com/1");
  ASSERT_TRUE(repeat);
  EXPECT_TRUE(*repeat) << "already being handed off";

  // A launch is under way before its program has written a record, so the test waits for two
  // records and does not count them straight away.
  ASSERT_EQ(launcher_.wait_for_records(2).size(), 2u);
  EXPECT_EQ(third.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "waits for a running one";
  launcher_.release();
  // The third answer can arrive only because the end of a running program starts the waiting one.
  for (auto* told : {&first, &second, &third}) EXPECT_TRUE(told->get().status);
  std::vector<std::string> targets;
  for (const auto& record : launcher_.wait_for_records(3)) targets.push_back(record.argv.back());
  // Targets 1 and 2 run side by side and may record themselves in either order.
  EXPECT_THAT(targets, ::testing::UnorderedElementsAre("https://example.com/1", "https://example.com/2",
                                                       "https://example.com/3"));
}

TEST_F(ExternalOpenerTest, TellsTheFailuresWhereTheDesktopCouldNotOpenTheTarget) {
  // What open_url itself tells for each way a hand-off can fail.
  const auto failed_exit = [&](const char* exit) {
    launcher_.set_exit(exit);
    // The temporary opener lives until the whole expression is done, so it outlasts the wait. A
    // new one for each call also has no memory of the target, which is the same every time and
    // would otherwise count as a repeat.
    return open_and_wait(ExternalOpener(path_), "tel:+441234");
  };
  const auto let_go = [&] {
    // With no place to run or wait, the very first hand-off is let go. Capturing stderr keeps the
    // line this prints out of the test's own output.
    const ExternalOpener opener(path_, HostLauncherStyle, {.running = 0, .waiting = 0, .repeat = {}});
    ::testing::internal::CaptureStderr();
    auto status = told_at_once(opener, "tel:+441234");
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(status && !*status && status->error().message == TooManyHandOffs);
    // An answer that did not come at once turns into a success here, which the ASSERT_FALSE in the
    // loop below then reports.
    return status.value_or(Ok{});
  };
  // A page's own hand-off beyond its budget.
  const auto page_spent = [&] {
    // There is room to run and to wait, so the empty budget is the one reason left for letting
    // this go.
    const ExternalOpener opener(path_, HostLauncherStyle,
                                {.running = 1, .waiting = 1, .repeat = {}, .page_burst = 0, .page_refill = {}});
    std::optional<Status> status;
    ::testing::internal::CaptureStderr();
    // Capturing a local by reference works because a hand-off over budget is told before open_url
    // returns.
    opener.open_url("tel:+441234", std::nullopt, [&](Status told) { status = std::move(told); },
                    HandOffGate::Asker::page);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(status && !*status && status->error().message == PageHandOffsSpent);
    return status.value_or(Ok{});
  };
  // The calls in these rows run while the array is being built, and braced initialisers are
  // evaluated from first to last, so each set_exit is used by its own launch before the next one
  // changes it. The last row's error is made by hand.
  const struct {
    const char* what;
    Status status;
    bool launcher_failed;
  } cases[] = {
      {"exit 3", failed_exit("3"), true},
      {"exit 1", failed_exit("1"), true},
      {"killed", failed_exit("signal 9"), true},
      {"no launcher", told_at_once(ExternalOpener("/nonexistent/kestrova/launcher"), "tel:+441234").value_or(Ok{}),
       true},
      {"refused", told_at_once(opener_, "-tel:+441234").value_or(Ok{}), false},
      {"let go", let_go(), false},
      {"the page's budget spent", page_spent(), false},
      {"its end not known", Error{"could not wait for " + path_ + ": No child processes"}, false},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.status) << c.what;
    // True is expected where the program could not start or ended badly, and false where nothing
    // was tried or the ending is unknown.
    EXPECT_EQ(launcher_failed(c.status.error()), c.launcher_failed) << c.what << ": " << c.status.error().message;
  }
}

TEST_F(ExternalOpenerTest, TheUsersHandOffsStartBeforeThePagesAndThePageHasABudget) {
  // One running place makes the order of starts visible. The budget of three covers page-1 to
  // page-3, and the hour's refill adds nothing during the test.
  const ExternalOpener opener(path_, HostLauncherStyle,
                              {.running = 1, .waiting = 3, .repeat = std::chrono::hours(1), .page_burst = 3,
                               .page_refill = std::chrono::hours(1)});
  using Asker = HandOffGate::Asker;
  launcher_.hold();
  std::vector<std::future<Told>> started;
  // start_open asks as the user, so hand-offs by the page need a helper that passes Asker::page.
  auto page_open = [&](std::string_view target) {
    auto told = std::make_shared<std::promise<Told>>();
    started.push_back(told->get_future());
    opener.open_url(target, std::nullopt,
                    [told](Status status) { told->set_value({std::move(status), std::this_thread::get_id()}); },
                    Asker::page);
  };
  page_open("https://example.com/page-1");
  // Makes sure that page-1 has recorded itself as the running one before others queue up behind
  // it.
  ASSERT_EQ(launcher_.wait_for_records(1).size(), 1u);
  page_open("https://example.com/page-2");
  page_open("https://example.com/page-3");
  // The page's budget is spent: the rest are let go, with one line.
  ::testing::internal::CaptureStderr();
  for (const auto* target : {"https://example.com/page-4", "https://example.com/page-5"}) {
    auto answer = std::make_shared<std::optional<Status>>();
    // The answer sits behind a shared pointer, so a callback that came late would still write to
    // live storage after a failed assertion had left the test.
    opener.open_url(target, std::nullopt, [answer](Status status) { *answer = std::move(status); }, Asker::page);
    ASSERT_TRUE(*answer) << target << ": told at once";
    ASSERT_FALSE(**answer) << target;
    EXPECT_EQ((*answer)->error().message, PageHandOffsSpent) << target;
  }
  // The 3 is page_burst and the 3600 s is the hour of page_refill. Two hand-offs are let go, but
  // the line appears once.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kestrova: a page asked for hand-offs by itself beyond 3 at once and one every 3600 s; letting them go "
            "until it stops\n");
  // The user's own waits too, but ahead of the page's, and whatever the page's budget.
  started.push_back(start_open(opener, "https://example.com/user"));
  launcher_.release();
  for (auto& told : started) EXPECT_TRUE(told.get().status);
  std::vector<std::string> order;
  for (const auto& record : launcher_.wait_for_records(4)) order.push_back(record.argv.back());
  // An exact order can be expected because one program runs at a time. The user's target was asked
  // for last, yet it starts as soon as page-1 ends.
  EXPECT_THAT(order, ElementsAre("https://example.com/page-1", "https://example.com/user",
                                 "https://example.com/page-2", "https://example.com/page-3"));
}

// One step of a gate's life: `target` asked for by `asker` at a time, or
// (target "") a launcher ending there, and who asked for the waiting
// hand-off that starts in its place.
struct GateStep {
  std::string target;
  HandOffGate::Asker asker;
  std::chrono::milliseconds at;
  // Read only for steps with a target. Steps that end a launcher spell it out just to reach the
  // field after it.
  HandOffGate::Admission admission = HandOffGate::Admission::start;
  // Left empty when nobody is waiting, so the step {"", User, 60ms} expects a launcher to end and
  // nothing to start.
  std::optional<HandOffGate::Asker> next = std::nullopt;
};

// The gate is taken by value because every step changes it; the steps build on one another and
// must stay in order of time.
void check_steps(HandOffGate gate, std::span<const GateStep> steps) {
  // Times are offsets from a fixed point and are passed in, so hours could go by without the test
  // sleeping.
  const HandOffGate::Clock::time_point t0{};
  for (const auto& step : steps) {
    if (step.target.empty()) {
      // finished() takes no time: it gives up a running place and returns who asked for the
      // waiting hand-off that fills it, if there is one. The step's time serves only as the
      // failure text.
      EXPECT_EQ(gate.finished(), step.next) << step.at.count();
    } else {
      EXPECT_EQ(gate.admit(step.target, step.asker, t0 + step.at), step.admission)
          << step.target << " at " << step.at.count();
    }
  }
}

using namespace std::chrono_literals;
using A = HandOffGate::Admission;
constexpr auto User = HandOffGate::Asker::user;
constexpr auto Page = HandOffGate::Asker::page;

TEST(HandOffGate, AdmitsAFewRunningAndAFewWaitingAndEachTargetOnceInAWhile) {
  // Here a and b run, c waits and d is dropped. A drop is not remembered: d at 20 ms is dropped
  // again, not called a repeat. When a launcher ends at 30 ms, c starts, which leaves room for d
  // to wait at 40 ms and start at 50 ms. The repeat time runs from the first asking and is not
  // extended by repeats, so a, asked for at 0 and 10 ms, is still a repeat at 1999 ms and starts
  // at 2000 ms.
  const GateStep steps[] = {
      {"a", User, 0ms, A::start}, {"b", User, 0ms, A::start}, {"a", User, 10ms, A::repeat},
      {"c", User, 10ms, A::wait}, {"d", User, 10ms, A::drop}, {"d", User, 20ms, A::drop},
      {"", User, 30ms, A::start, User}, {"d", User, 40ms, A::wait}, {"", User, 50ms, A::start, User},
      {"", User, 60ms}, {"e", User, 60ms, A::start}, {"", User, 70ms}, {"", User, 80ms},
      // Two seconds after it was first asked for, a target goes again.
      {"a", User, 1999ms, A::repeat}, {"a", User, 2000ms, A::start}, {"f", User, 2100ms, A::start},
      {"g", User, 2100ms, A::wait},
  };
  check_steps(HandOffGate({.running = 2, .waiting = 1, .repeat = 2s, .page_burst = 0, .page_refill = 0s}), steps);
}

TEST(HandOffGate, ThePageGetsAFewAtOnceThenOneEachRefillAndIsToldOncePerRunningOut) {
  // The first refusal after the budget runs out is budget_spent and later ones are over_budget,
  // which lets a caller report just once. One refill at 20000 ms lets p7 go, yet p8 is still
  // over_budget because the budget was not full again. After p9 at 40000 ms it needs three
  // refills, 60 s, so it is full by 100000 ms; at 120000 ms three start and q4 is budget_spent
  // anew.
  const GateStep steps[] = {
      {"p1", Page, 0ms, A::start},
      {"p2", Page, 0ms, A::start},
      {"p3", Page, 10ms, A::start},
      {"p4", Page, 10ms, A::budget_spent},
      {"p5", Page, 1000ms, A::over_budget},
      // A repeat costs nothing, spent or not.
      {"p1", Page, 1000ms, A::repeat},
      // The user's own are not the page's to spend.
      {"u1", User, 1000ms, A::start},
      {"p6", Page, 19999ms, A::over_budget},
      // One more each twenty seconds from the first spent.
      {"p7", Page, 20000ms, A::start},
      {"p8", Page, 20000ms, A::over_budget},
      {"p9", Page, 40000ms, A::start},
      // Quiet long enough for the budget to fill up again: the page has
      // stopped, and the next time it runs out is told again.
      {"q1", Page, 120000ms, A::start},
      {"q2", Page, 120000ms, A::start},
      {"q3", Page, 120000ms, A::start},
      {"q4", Page, 120000ms, A::budget_spent},
      {"q5", Page, 130000ms, A::over_budget},
  };
  // A hundred running places mean that lack of room decides nothing here, only the budget and the
  // repeats.
  check_steps(HandOffGate({.running = 100, .waiting = 8, .repeat = 2s, .page_burst = 3, .page_refill = 20s}), steps);
}

TEST(HandOffGate, TheUsersWaitingHandOffsStartFirstAndHaveRoomOfTheirOwn) {
  // Each asker has one waiting place: p2 takes the page's and p3 is dropped, while u1 still finds
  // the user's free. The first end starts u1 although p2 asked earlier, the second starts p2, and
  // the third finds nobody waiting, so u3 can start at once.
  const GateStep steps[] = {
      {"p1", Page, 0ms, A::start},
      {"p2", Page, 0ms, A::wait},
      // The page's room is full, the user's is not.
      {"p3", Page, 0ms, A::drop},
      {"u1", User, 0ms, A::wait},
      {"u2", User, 0ms, A::drop},
      {"", User, 1ms, A::start, User},
      {"", User, 2ms, A::start, Page},
      {"", User, 3ms},
      {"u3", User, 4ms, A::start},
  };
  // A budget of ten is more than the page uses, so p3 is dropped for lack of room and not for its
  // budget.
  check_steps(HandOffGate({.running = 1, .waiting = 1, .repeat = 2s, .page_burst = 10, .page_refill = 1s}), steps);
}

}  // namespace
}  // namespace kestrova::opener
