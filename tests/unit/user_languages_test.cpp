#include "shell/web_view/user_languages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace kestrova::shell {
namespace {

using Strings = std::vector<std::string>;

std::string shown(const LocaleVariables& v) {
  const auto one = [](const std::optional<std::string>& value) { return value ? "\"" + *value + "\"" : "unset"; };
  return "LANGUAGE=" + one(v.language) + " LC_ALL=" + one(v.lc_all) + " LC_MESSAGES=" + one(v.lc_messages) +
         " LANG=" + one(v.lang);
}

TEST(UserLanguages, FromTheLocaleAsTags) {
  const struct {
    LocaleVariables variables;
    Strings page;
    Strings dictionaries;
  } cases[] = {
      {{.lang = "de_DE.UTF-8"}, {"de-DE", "de"}, {"de_DE", "de"}},
      {{.lang = "pt_BR"}, {"pt-BR", "pt"}, {"pt_BR", "pt"}},
      {{.lang = "fr"}, {"fr"}, {"fr"}},
      {{.lang = "es_419.UTF-8"}, {"es-419", "es"}, {"es_419", "es"}},
      {{.lang = "sr_RS.UTF-8@latin"}, {"sr-Latn-RS", "sr"}, {"sr_RS", "sr"}},
      {{.lang = "de_DE@euro"}, {"de-DE", "de"}, {"de_DE", "de"}},
      {{.lang = "ast_ES.UTF-8"}, {"ast-ES", "ast"}, {"ast_ES", "ast"}},
      // Written in another case than the system's.
      {{.lang = "DE_de.utf8"}, {"de-DE", "de"}, {"de_DE", "de"}},
      // C and POSIX, the default of minimal systems and containers, are English.
      {{.lang = "C.UTF-8"}, {"en-US", "en"}, {"en_US", "en"}},
      {{.lang = "C"}, {"en-US", "en"}, {"en_US", "en"}},
      {{.lang = "POSIX"}, {"en-US", "en"}, {"en_US", "en"}},
      {{}, {"en-US", "en"}, {"en_US", "en"}},
      // Names that are no locale are skipped; nothing left is English.
      {{.lang = "german"}, {"en-US", "en"}, {"en_US", "en"}},
      {{.lang = "en_"}, {"en-US", "en"}, {"en_US", "en"}},
      {{.lang = "de_DEU"}, {"en-US", "en"}, {"en_US", "en"}},
      {{.lang = "d3_DE"}, {"en-US", "en"}, {"en_US", "en"}},
      {{.lang = "e"}, {"en-US", "en"}, {"en_US", "en"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(page_languages(c.variables), c.page) << shown(c.variables);
    EXPECT_EQ(spelling_dictionaries(c.variables), c.dictionaries) << shown(c.variables);
  }
}

TEST(UserLanguages, TheFirstVariableSetDecidesInGlibsOrder) {
  const struct {
    LocaleVariables variables;
    Strings page;
  } cases[] = {
      {{.language = "fr_FR:de", .lc_all = "it_IT.UTF-8", .lc_messages = "es_ES", .lang = "nl_NL"},
       {"fr-FR", "fr", "de"}},
      {{.lc_all = "it_IT.UTF-8", .lc_messages = "es_ES", .lang = "nl_NL"}, {"it-IT", "it"}},
      {{.lc_messages = "es_ES", .lang = "nl_NL"}, {"es-ES", "es"}},
      {{.lang = "nl_NL"}, {"nl-NL", "nl"}},
      // Set but empty counts as unset.
      {{.language = "", .lc_all = "", .lc_messages = "", .lang = "nl_NL"}, {"nl-NL", "nl"}},
      // LANGUAGE counts even over a C locale, as in glib (not as in gettext).
      {{.language = "de_AT", .lc_all = "C"}, {"de-AT", "de"}},
      // A list: each entry in order, each tag once, empty and bad entries skipped.
      {{.language = "de_AT:de_DE::klingon:en_GB:de"}, {"de-AT", "de", "de-DE", "en-GB", "en"}},
      // The variable that decides holds nothing usable: English, not the next variable.
      {{.language = ":", .lang = "de_DE.UTF-8"}, {"en-US", "en"}},
      {{.lc_all = "C.UTF-8", .lang = "de_DE.UTF-8"}, {"en-US", "en"}},
  };
  for (const auto& c : cases) EXPECT_EQ(page_languages(c.variables), c.page) << shown(c.variables);
}

TEST(UserLanguages, ALongListGivesItsFirstSixteenLocalesEachOnce) {
  constexpr std::size_t Length = 128 * 1024;
  // "aa_AA:ab_AA:...:zz_AA:aa_AB:...", every entry another locale.
  const auto letters = [](std::size_t n, char a) { return std::string{char(a + n / 26 % 26), char(a + n % 26)}; };
  std::string distinct;
  for (std::size_t i = 0; distinct.size() < Length; ++i) {
    distinct += letters(i % 676, 'a') + "_" + letters(i / 676, 'A') + ":";
  }
  Strings page, dictionaries;
  for (std::size_t i = 0; i < 16; ++i) {
    page.insert(page.end(), {letters(i, 'a') + "-AA", letters(i, 'a')});
    dictionaries.insert(dictionaries.end(), {letters(i, 'a') + "_AA", letters(i, 'a')});
  }
  EXPECT_EQ(page_languages({.language = distinct}), page);
  EXPECT_EQ(spelling_dictionaries({.language = distinct}), dictionaries);
  // The same locale again and again does not use up the sixteen.
  std::string repeated;
  while (repeated.size() < Length) repeated += "de_DE.UTF-8:de:";
  EXPECT_EQ(page_languages({.language = repeated + "fr_FR"}), (Strings{"de-DE", "de", "fr-FR", "fr"}));
}

TEST(UserLanguages, AreReadFromTheEnvironment) {
  setenv("LANGUAGE", "de_CH:fr", 1);
  setenv("LC_ALL", "it_IT", 1);
  unsetenv("LC_MESSAGES");
  setenv("LANG", "", 1);
  const auto variables = locale_variables();
  EXPECT_EQ(variables.language, "de_CH:fr");
  EXPECT_EQ(variables.lc_all, "it_IT");
  EXPECT_EQ(variables.lc_messages, std::nullopt);
  EXPECT_EQ(variables.lang, "");
}

}  // namespace
}  // namespace kestrova::shell
