// The user's languages as the desktop gives them: which languages pages are
// told the user reads, and which spelling dictionaries check what they type.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrova::shell {

// The locale variables that name the user's languages, in the order glib
// reads them: LANGUAGE (a colon-separated list), LC_ALL, LC_MESSAGES, LANG.
// The first one set and not empty decides; none: the C locale.
struct LocaleVariables {
  std::optional<std::string> language;
  std::optional<std::string> lc_all;
  std::optional<std::string> lc_messages;
  std::optional<std::string> lang;
};

// The variables as this process's environment has them.
LocaleVariables locale_variables();

// The page's languages (navigator.languages, Accept-Language), most wanted
// first, from the first 16 locales named: each locale's BCP 47 tag
// ("de_AT.UTF-8" gives "de-AT"), then its language alone ("de"), each once.
// The C and POSIX locales mean English, "en-US"; a name that is no locale is
// skipped; when nothing is left, "en-US".
std::vector<std::string> page_languages(const LocaleVariables& variables);

// The spelling dictionaries to ask for, in the form spelling checkers name
// them ("de_AT", then "de"), most wanted first; the C and POSIX locales mean
// "en_US". Only those installed are used.
std::vector<std::string> spelling_dictionaries(const LocaleVariables& variables);

}  // namespace kestrova::shell
