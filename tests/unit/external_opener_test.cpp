#include "opener/external_opener.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recording_launcher.h"

namespace kestrova::opener {
namespace {

using test::RecordingLauncher;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ExternalOpenerTest : public ::testing::Test {
 protected:
  // Every call must have waited for what it started: no child, not even a
  // zombie, may be left once open_url returns.
  void TearDown() override {
    int status = 0;
    const pid_t reaped = waitpid(-1, &status, WNOHANG);
    const int error = errno;
    EXPECT_TRUE(reaped == 0 || (reaped == -1 && error == ECHILD)) << "left behind: pid " << reaped;
  }

  RecordingLauncher launcher_;
  const std::string path_ = RecordingLauncher::path();
  ExternalOpener opener_{path_};
};

TEST(ExternalOpenerDefaults, UsesXdgOpenByAbsolutePath) {
  EXPECT_EQ(DefaultLauncher, "/usr/bin/xdg-open");
  EXPECT_EQ(ExternalOpener().launcher(), DefaultLauncher);
}

TEST_F(ExternalOpenerTest, RunsOneLaunchPerCallInOrderWithTheTargetAsOneArgumentByteForByte) {
  const std::filesystem::path dir = launcher_.directory();
  const std::filesystem::path victim = dir / "victim";
  std::ofstream(victim) << "still here";
  const std::string pwned = (dir / "pwned").string();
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
    const Status status = opener_.open_url(target);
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
      saved_[i] = fcntl(i, F_DUPFD_CLOEXEC, 3);
      dup2(fd, i);
    }
    close(fd);
    leaked_ = open(file.c_str(), O_RDONLY);  // deliberately not close-on-exec
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, &saved_mask_);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved_pipe_);
  }
  ~UntidyProcessState() {
    sigaction(SIGPIPE, &saved_pipe_, nullptr);
    sigprocmask(SIG_SETMASK, &saved_mask_, nullptr);
    close(leaked_);
    for (int i = 0; i < 3; ++i) {
      dup2(saved_[i], i);
      close(saved_[i]);
    }
  }
  UntidyProcessState(const UntidyProcessState&) = delete;
  UntidyProcessState& operator=(const UntidyProcessState&) = delete;

 private:
  int saved_[3];
  int leaked_;
  sigset_t saved_mask_;
  struct sigaction saved_pipe_;
};

TEST_F(ExternalOpenerTest, StartsTheProgramOnDevNullWithNoOtherDescriptorsAndDefaultSignals) {
  bool opened = false;
  {
    const UntidyProcessState untidy(launcher_.directory() / "stdio");
    opened = static_cast<bool>(opener_.open_url("https://example.com/"));
  }
  ASSERT_TRUE(opened);
  const auto records = launcher_.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].stdio_is_null, "111");
  EXPECT_EQ(records[0].other_descriptors, 0);
  EXPECT_TRUE(records[0].default_signals);
}

TEST_F(ExternalOpenerTest, ReportsAnUnsuccessfulExitWithTheCommandLine) {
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
    const Status status = opener_.open_url("https://example.com/a b");
    ASSERT_FALSE(status) << c.exit;
    EXPECT_EQ(status.error().message, c.message);
  }
  EXPECT_EQ(launcher_.records().size(), std::size(cases));
}

TEST_F(ExternalOpenerTest, ReportsAProgramThatCannotStartWithTheSystemsReason) {
  const std::filesystem::path not_executable = launcher_.directory() / "plain-file";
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
    const Status status = ExternalOpener(c.program).open_url("https://example.com/");
    ASSERT_FALSE(status) << c.program;
    EXPECT_EQ(status.error().message, "could not start " + c.program + ": " + std::strerror(c.error));
  }
}

TEST_F(ExternalOpenerTest, RefusesBeforeStartingAnything) {
  const std::string dash = "refusing to open a target that begins with \"-\"";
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
    const ExternalOpener opener(c.launcher);
    const Status status = c.application ? opener.open_url(c.target, *c.application) : opener.open_url(c.target);
    ASSERT_FALSE(status) << c.target;
    EXPECT_EQ(status.error().message, c.message);
  }
  EXPECT_THAT(launcher_.records(), IsEmpty());
}

TEST_F(ExternalOpenerTest, RunsTheGivenApplicationInsteadOfTheLauncher) {
  const ExternalOpener opener("/nonexistent/kestrova/launcher");
  const Status status = opener.open_url("mailto:a@b.example?subject=x%20y", path_);
  ASSERT_TRUE(status) << status.error().message;
  const auto records = launcher_.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_THAT(records[0].argv, ElementsAre(path_, "mailto:a@b.example?subject=x%20y"));
}

}  // namespace
}  // namespace kestrova::opener
