// Hands a URL to the desktop: runs the launcher (xdg-open) or a named
// application with the URL as its one argument.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrova::opener {

// The desktop's "open this with the default handler" program.
inline constexpr std::string_view DefaultLauncher = "/usr/bin/xdg-open";

// Schemes whose URLs go to the desktop's default handlers.
inline constexpr std::array<std::string_view, 4> HandOffSchemes = {"http", "https", "mailto", "tel"};

// Takes the result of one open_url, exactly once.
using OpenDone = std::function<void(Status)>;

// Runs one program per request and waits for it away from the caller's
// thread. Holds nothing but the launcher path, so one instance may serve
// several threads at once.
class ExternalOpener {
 public:
  // `launcher` must be an absolute path; open_url refuses to run anything else.
  explicit ExternalOpener(std::string launcher = std::string(DefaultLauncher));

  const std::string& launcher() const noexcept { return launcher_; }

  // Runs the launcher, or `application` (an absolute path) when given, with
  // `target` as its only argument, byte for byte. Standard input and output
  // go to /dev/null; environment and working directory are this process's.
  // Starts the program and returns: `done` is told, on a thread of its own,
  // when the program has exited and been reaped (success for status 0). A
  // refusal or a program that cannot start is told to `done` before
  // open_url returns, on the caller's thread.
  void open_url(std::string_view target, std::optional<std::string_view> application, OpenDone done) const;

 private:
  std::string launcher_;
};

}  // namespace kestrova::opener
