// Hands a URL to the desktop: runs the launcher (xdg-open) or a named
// application with the URL as its one argument.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace kestrova::opener {

// The desktop's "open this with the default handler" program.
inline constexpr std::string_view DefaultLauncher = "/usr/bin/xdg-open";

// Schemes whose URLs go to the desktop's default handlers.
inline constexpr std::array<std::string_view, 4> HandOffSchemes = {"http", "https", "mailto", "tel"};

// Runs one program per request and waits for it. Holds nothing but the
// launcher path, so one instance may serve several threads at once.
class ExternalOpener {
 public:
  // `launcher` must be an absolute path; open_url refuses to run anything else.
  explicit ExternalOpener(std::string launcher = std::string(DefaultLauncher));

  const std::string& launcher() const noexcept { return launcher_; }

  // Runs the launcher, or `application` (an absolute path) when given, with
  // `target` as its only argument, byte for byte. Standard input and output
  // go to /dev/null; environment and working directory are this process's.
  // Blocks until the program exits and succeeds when it exits with status 0.
  Status open_url(std::string_view target,
                  std::optional<std::string_view> application = std::nullopt) const;

 private:
  std::string launcher_;
};

}  // namespace kestrova::opener
