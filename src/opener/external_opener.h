// Hands a URL to the desktop: runs its launcher (xdg-open, macOS's open) on
// the URL, or has a named application open it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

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

// Runs one program per request and waits for it away from the caller's
// thread. Holds nothing but the launcher path, so one instance may serve
// several threads at once.
class ExternalOpener {
 public:
  // `launcher` must be an absolute path; open_url refuses to run anything else.
  explicit ExternalOpener(std::string launcher = std::string(DefaultLauncher),
                          LauncherStyle style = HostLauncherStyle);

  const std::string& launcher() const noexcept { return launcher_; }

  // Runs launch_command's program on `target`, opened by `application` when
  // given. Standard input and output go to /dev/null; environment and
  // working directory are this process's.
  // Starts the program and returns: `done` is told, on a thread of its own,
  // when the program has exited and been reaped (success for status 0). A
  // refusal or a program that cannot start is told to `done` before
  // open_url returns, on the caller's thread.
  void open_url(std::string_view target, std::optional<std::string_view> application, OpenDone done) const;

 private:
  std::string launcher_;
  LauncherStyle style_;
};

}  // namespace kestrova::opener
