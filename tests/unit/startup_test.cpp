/*
 * Checks the single-line messages for start-up failures and the two ways the process stops. The
 * message functions get the variables, errno values and sandbox trial as arguments, so no display,
 * folder or namespace has to fail for real. The stopping functions end the process, so they run in
 * a child whose status and error output are checked.
 */
#include "shell/app/startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "core/report.h"

namespace kestrova::shell {
namespace {

TEST(DisplayFailure, NamesWhatWasTried) {
  // Unset and empty count as the same, so an empty variable is never named as a display that was
  // tried. With both set, both are named, Wayland first.
  const std::optional<std::string_view> unset;
  const struct {
    std::optional<std::string_view> display;
    std::optional<std::string_view> wayland_display;
    std::string message;
  } cases[] = {
      {unset, unset, "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"", "", "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {":77", unset, "cannot open display :77"},
      {":77", "", "cannot open display :77"},
      {unset, "wayland-9", "cannot open Wayland display wayland-9"},
      {"", "wayland-9", "cannot open Wayland display wayland-9"},
      {"bogus:x", "wayland-9", "cannot open Wayland display wayland-9 nor display bogus:x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_failure(c.display, c.wayland_display), c.message)
        << c.display.value_or("(unset)") << " " << c.wayland_display.value_or("(unset)");
  }
}

TEST(DataFolderFailure, NamesTheFolderAndTheReason) {
  // The reason is the C library's text for the errno, so the wording expected here is its English
  // one.
  EXPECT_EQ(data_folder_failure("/home/a/.local/share/health.kestrova.desktop", ENOTDIR),
            "cannot create the data folder /home/a/.local/share/health.kestrova.desktop: Not a directory");
  EXPECT_EQ(data_folder_failure("/x", EACCES), "cannot create the data folder /x: Permission denied");
}

TEST(SandboxFailure, NamesTheCauseAndTheRemedyOnOneLine) {
  using Step = SandboxTrial::Step;
  // A trial in which no step failed gives no message, whether default-made or spelled out.
  EXPECT_EQ(sandbox_failure({}), std::nullopt);
  EXPECT_EQ(sandbox_failure({Step::none, 0, false}), std::nullopt);
  // The text depends on the failed step, the errno and the last flag together. EPERM at the mount
  // namespace points to AppArmor when the flag is true, but gives the plain cause when it is
  // false. EINVAL at the private root means "not a mount point" either way. At the user namespace,
  // ENOSPC means a limit was reached, while EPERM and EUSERS mean it is forbidden.
  const struct {
    SandboxTrial trial;
    std::vector<std::string> says;  // the cause and the remedy, in this order
  } cases[] = {
      {{Step::user_namespace, ENOSPC, true},
       {"(No space left on device)", "user.max_user_namespaces is reached", "raise it"}},
      {{Step::user_namespace, EPERM, true},
       {"(Operation not permitted)", "user namespaces are forbidden", "allow them"}},
      {{Step::user_namespace, EUSERS, true}, {"(Too many users)", "user namespaces are forbidden"}},
      {{Step::mount_namespace, EPERM, true},
       {"restricted for this program", "kernel.apparmor_restrict_unprivileged_userns", "AppArmor profile"}},
      {{Step::private_root, EACCES, true}, {"(Permission denied)", "AppArmor profile"}},
      // Only a user namespace that the kernel made can be held back by a policy.
      {{Step::mount_namespace, EPERM, false}, {"(Operation not permitted)", "a mount namespace cannot be made"}},
      {{Step::private_root, EINVAL, false},
       {"(Invalid argument)", "not a mount point", "bind-mount the root's folder onto itself"}},
      {{Step::private_root, EINVAL, true}, {"not a mount point"}},
      {{Step::private_root, ENOMEM, false}, {"cannot be made a slave mount"}},
      {{Step::pid_namespace, ENOSPC, true}, {"(No space left on device)", "a PID namespace cannot be made"}},
      // A container's /proc with hidden parts, for a normal user or its root.
      {{Step::fresh_proc, EPERM, true},
       {"(Operation not permitted)", "a fresh /proc cannot be mounted", "hides parts of /proc",
        "outside the container", "unmask=ALL", "systempaths=unconfined"}},
      {{Step::fresh_proc, EPERM, false}, {"a fresh /proc cannot be mounted", "hides parts of /proc"}},
      {{Step::fresh_proc, ENOMEM, true}, {"(Cannot allocate memory)", "a fresh /proc cannot be mounted for them"}},
  };
  for (const auto& c : cases) {
    const auto message = sandbox_failure(c.trial);
    ASSERT_TRUE(message) << static_cast<int>(c.trial.failed) << " " << c.trial.error;
    SCOPED_TRACE(*message);
    EXPECT_TRUE(message->starts_with("cannot sandbox web pages ("));
    EXPECT_EQ(message->find('\n'), std::string::npos);
    // The search for a part starts where the last one ended, so the parts must appear in the
    // listed order and can't overlap; a remedy before its cause fails.
    std::size_t at = 0;
    for (const auto& part : c.says) {
      const auto found = message->find(part, at);
      ASSERT_NE(found, std::string::npos) << part;
      at = found + part.size();
    }
  }
}

TEST(StartupStops, TheEnvironmentsWithOneLineAndStatusOneAndFaultsByAbort) {
  // The threadsafe style runs the test program afresh for the child instead of going on from a
  // bare fork, which matters once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is anchored at both ends, so any further output on the error stream fails the
  // test. Trouble in the environment exits with 1, while a fault in the program raises SIGABRT, so
  // a caller can tell the two apart.
  EXPECT_EXIT(stop_for_environment("cannot open display :77"), ::testing::ExitedWithCode(1),
              "^kestrova: cannot open display :77\n$");
  EXPECT_EXIT(core::fatal("error while running the Kestrova app: broken"), ::testing::KilledBySignal(SIGABRT),
              "^kestrova: error while running the Kestrova app: broken\n$");
}

}  // namespace
}  // namespace kestrova::shell
