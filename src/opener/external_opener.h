// Hands a URL to the desktop: runs its launcher (xdg-open, macOS's open) on
// the URL, or has a named application open it.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "opener/hand_off_gate.h"

namespace kestrova::opener {

// How a launcher takes its target. xdg-open takes the target alone and reads
// no "--", and a named application is run on the target itself; macOS's open
// takes "--" before the target and "-a" with the application to open it.
enum class LauncherStyle { xdg_open, open };

// The desktop's "open this with the default handler" program.
#ifdef __APPLE__
inline constexpr LauncherStyle HostLauncherStyle = LauncherStyle::open;
inline constexpr std::string_view DefaultLauncher = "/usr/bin/open";
#else
inline constexpr LauncherStyle HostLauncherStyle = LauncherStyle::xdg_open;
inline constexpr std::string_view DefaultLauncher = "/usr/bin/xdg-open";
#endif

// Schemes whose URLs go to the desktop's default handlers.
inline constexpr std::array<std::string_view, 4> HandOffSchemes = {"http", "https", "mailto", "tel"};

// The command that opens `target`: the program to run, an absolute path,
// then its arguments, the target always one of them, byte for byte. Without
// `application` the program is `launcher`. With one, xdg_open runs the
// application (an absolute path) on the target, and open gives it to the
// launcher with "-a". Refused: a target or name holding a NUL byte (an
// argument ends there), a program that is not an absolute path, and for
// xdg_open a target beginning with "-", which it would read as an option.
Result<std::vector<std::string>> launch_command(LauncherStyle style, std::string_view launcher,
                                                std::string_view target,
                                                std::optional<std::string_view> application);

// Takes the result of one open_url, exactly once.
using OpenDone = std::function<void(Status)>;

// The name of the threads that wait for a launcher and then tell its
// result, so that a look at the app's threads tells them apart.
inline constexpr const char* LauncherWaitThread = "hand-off wait";

// Why a hand-off was let go: too many were asked for at once, or the page
// asked for more by itself than it may.
inline constexpr std::string_view TooManyHandOffs = "too many hand-offs at once";
inline constexpr std::string_view PageHandOffsSpent = "too many hand-offs without the user";

// Whether a failure open_url told means that the desktop could not open the
// target: its launcher could not be started, or ended other than with
// status 0. Not for a target refused before anything ran, a hand-off let go
// (TooManyHandOffs), nor a launcher whose end could not be waited for, which
// may have opened it.
bool launcher_failed(const Error& error);

// Runs one program per request, within the bounds of a HandOffGate, and
// waits for it away from the caller's thread; the caller's thread never
// waits for a launcher. May serve several threads at once.
class ExternalOpener {
 public:
  // `launcher` must be an absolute path; open_url refuses to run anything else.
  explicit ExternalOpener(std::string launcher = std::string(DefaultLauncher),
                          LauncherStyle style = HostLauncherStyle,
                          HandOffGate::Limits limits = HandOffGate::DefaultLimits);

  const std::string& launcher() const noexcept { return launcher_; }

  // Runs launch_command's program on `target`, opened by `application` when
  // given. Standard input and output go to /dev/null; environment and
  // working directory are this process's.
  // Starts the program, or queues it behind the running ones (the user's
  // before the page's), and returns: `done` is told, on a thread that waits
  // for it, when the program has exited and been reaped (success for status
  // 0). A refusal, a program that cannot start, a repeat of a target being
  // handed off (success), a hand-off let go as one too many
  // (TooManyHandOffs, with a line on standard error at most once a second)
  // and one of the page's beyond its budget (PageHandOffsSpent, with a line
  // when the budget runs out) are told to `done` at once.
  void open_url(std::string_view target, std::optional<std::string_view> application, OpenDone done,
                HandOffGate::Asker asker = HandOffGate::Asker::user) const;

 private:
  struct State;
  // Starts `command` with a thread to wait for it.
  static void launch(const std::shared_ptr<State>& state, std::vector<std::string> command, OpenDone done);
  // A launcher ended, or never started: the next waiting one starts.
  static void ended(const std::shared_ptr<State>& state);

  std::string launcher_;
  LauncherStyle style_;
  std::shared_ptr<State> state_;
};

}  // namespace kestrova::opener
