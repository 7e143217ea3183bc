#include "shell/web_view/user_languages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace kestrova::shell {
namespace {

// A locale name "language[_territory][.codeset][@modifier]", as far as a
// language tag or a dictionary name needs it.
struct Locale {
  std::string language;   // lower case
  std::string script;     // from a script modifier ("@latin"), or empty
  std::string territory;  // upper case, or empty
  bool operator==(const Locale&) const = default;
};

// The most locales taken from the variable, the first ones named: far more
// than a desktop's language settings write (a few), and few enough that
// pages are told at most 32 languages (Accept-Language under a kilobyte)
// and the engine looks for at most 32 dictionaries. The lists built from
// them are then small whatever the value's length.
constexpr std::size_t MostLocales = 16;

// The C and POSIX locales name no language; desktops then speak English.
Locale english() { return {"en", "", "US"}; }

// The modifiers of the system's locales that name a script (sr_RS@latin).
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> ScriptModifiers = {{
    {"latin", "Latn"},
    {"cyrillic", "Cyrl"},
    {"devanagari", "Deva"},
}};

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool all_letters(std::string_view text) { return std::all_of(text.begin(), text.end(), is_letter); }
bool all_digits(std::string_view text) { return std::all_of(text.begin(), text.end(), is_digit); }

std::string with_case(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Nothing for a name that is no locale ("german", "en_", "de_DEU").
std::optional<Locale> parse_locale(std::string_view name) {
  std::string_view modifier;
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  if (const auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name == "C" || name == "POSIX") return english();
  std::string_view territory;
  const auto underscore = name.find('_');
  if (underscore != std::string_view::npos) {
    territory = name.substr(underscore + 1);
    name = name.substr(0, underscore);
    // A region is two letters or a UN M.49 number (es_419).
    const bool region = (territory.size() == 2 && all_letters(territory)) ||
                        (territory.size() == 3 && all_digits(territory));
    if (!region) return std::nullopt;
  }
  if (name.size() < 2 || name.size() > 3 || !all_letters(name)) return std::nullopt;
  Locale locale{with_case(name, false), "", with_case(territory, true)};
  for (const auto& [word, script] : ScriptModifiers) {
    if (modifier == word) locale.script = script;
  }
  return locale;
}

// The locales of the first variable set and not empty, in its order, each
// once, at most MostLocales; as glib does, that value is split at colons,
// whichever variable it is.
std::vector<Locale> user_locales(const LocaleVariables& variables) {
  for (const auto* value : {&variables.language, &variables.lc_all, &variables.lc_messages, &variables.lang}) {
    if (!*value || (*value)->empty()) continue;
    std::vector<Locale> locales;
    std::string_view rest = **value;
    while (!rest.empty() && locales.size() < MostLocales) {
      const auto colon = std::min(rest.find(':'), rest.size());
      auto locale = parse_locale(rest.substr(0, colon));
      if (locale && std::find(locales.begin(), locales.end(), *locale) == locales.end()) {
        locales.push_back(std::move(*locale));
      }
      rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    if (locales.empty()) break;
    return locales;
  }
  return {english()};
}

void add_once(std::vector<std::string>& list, std::string item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

LocaleVariables locale_variables() {
  return {.language = variable("LANGUAGE"),
          .lc_all = variable("LC_ALL"),
          .lc_messages = variable("LC_MESSAGES"),
          .lang = variable("LANG")};
}

std::vector<std::string> page_languages(const LocaleVariables& variables) {
  std::vector<std::string> tags;
  for (const auto& locale : user_locales(variables)) {
    std::string tag = locale.language;
    if (!locale.script.empty()) tag += "-" + locale.script;
    if (!locale.territory.empty()) tag += "-" + locale.territory;
    add_once(tags, std::move(tag));
    add_once(tags, locale.language);
  }
  return tags;
}

std::vector<std::string> spelling_dictionaries(const LocaleVariables& variables) {
  std::vector<std::string> names;
  for (const auto& locale : user_locales(variables)) {
    if (!locale.territory.empty()) add_once(names, locale.language + "_" + locale.territory);
    add_once(names, locale.language);
  }
  return names;
}

}  // namespace kestrova::shell
