/*
 * Writes prefixed lines to standard error; fatal aborts after writing one, so destructors and exit
 * handlers do not run.
 */
#include "core/report.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kestrova::core {

void report(std::string_view message) {
  std::string line = "kestrova: ";
  line.append(message);
  line.push_back('\n');
  [[maybe_unused]] const auto written = write(STDERR_FILENO, line.data(), line.size());
}

void fatal(std::string_view message) {
  report(message);
  std::abort();
}

}  // namespace kestrova::core
