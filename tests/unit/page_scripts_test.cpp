/*
 * Checks the scripts placed in a page. render_script() fills named placeholders with JSON and
 * fails as a whole when one cannot be filled; page_script_set() uses such values to build an
 * ordered list in which the bridge's scripts surround those of the extensions. The tests address
 * scripts by index, so adding or moving one means changing the marks, the counts and the indexes
 * together.
 */
#include "shell/bridge/page_scripts.h"

#include <gtest/gtest.h>

#include "opener/opener_extension.h"
#include "shell/bridge/bridge_names.h"

namespace kestrova::shell {
namespace {

const InvokeKey Key = InvokeKey::from_bytes({7, 7, 7, 7, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});

// The JSON encoding brings its own quotes and escapes, so a source writes a placeholder bare: a"b
// becomes "a\"b" and nullptr becomes null. Names may hold single underscores, as a_b shows, but
// capitals are not accepted. An unknown or unclosed name fails the rendering instead of being left
// in the script.
TEST(RenderScript, FillsPlaceholdersWithJson) {
  const ScriptValues values = {{"name", "a\"b"}, {"flag", false}, {"n", 3}, {"a_b", nullptr}};
  const struct {
    std::string_view source;
    std::optional<std::string> rendered;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"x = __TEMPLATE_name__;", "x = \"a\\\"b\";"},
      {"[__TEMPLATE_flag__,__TEMPLATE_n__]", "[false,3]"},
      {"f(__TEMPLATE_a_b__)", "f(null)"},
      {"__TEMPLATE_name____TEMPLATE_n__", std::nullopt},  // no separation: not a name
      {"__TEMPLATE_missing__", std::nullopt},
      {"__TEMPLATE_name", std::nullopt},
      {"__TEMPLATE_Name__", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto rendered = render_script(c.source, values);
    // Turned into an optional so that only success and the text are compared, not the wording of
    // the error.
    EXPECT_EQ(rendered ? std::optional(*rendered) : std::nullopt, c.rendered) << c.source;
  }
}

TEST(PageScriptSet, HoldsTheBridgeThenTheExtensionsInOrder) {
  // The opener places none: the engine's own new-window navigation reaches
  // the window's rule.
  const auto opener = opener::opener_extension();
  // The empty script is passed on below and must add no entry: two extension scripts go in, yet
  // the set has 10 entries, one more than the 9 it has without extensions.
  EXPECT_EQ(opener.page_script, "");
  const auto set = page_script_set({.key = Key,
                                    .window_label = "main",
                                    .webview_label = "main",
                                    .freeze_object_prototype = false,
                                    .extension_scripts = {"// An extension's script.", opener.page_script}});
  ASSERT_TRUE(set) << set.error().message;
  // The loop and the fixed indexes below rely on this size, so a mismatch stops the test before
  // anything is read out of range.
  ASSERT_EQ(set->size(), 10u);
  // Each script starts with a comment that names its place.
  const std::string_view marks[] = {"window.ipc", "presence flag", "transport", "labels", "bridge core",
                                    "An extension's script", "path separator", "Forgetting a listener",
                                    "Drag regions", "window.print"};
  for (std::size_t i = 0; i < set->size(); ++i) {
    const auto& script = (*set)[i];
    EXPECT_NE(script.find(marks[i]), std::string::npos) << i << ": " << script.substr(0, 120);
    // A placeholder left over would reach the page as an undefined identifier.
    EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos) << i;
    EXPECT_EQ(script.find(Key.text()) != std::string::npos, i == 2) << "only the transport knows the key: " << i;
    // From the extension's script at index 5 onwards each script begins inside a function of its
    // own, which keeps its declarations out of the page's global scope. The five before it do not
    // start that way.
    EXPECT_EQ(script.starts_with("(function () { "), i >= 5) << i;
  }
  EXPECT_NE((*set)[0].find("\"ipc\""), std::string::npos);
  EXPECT_NE((*set)[1].find(std::string("\"") + std::string(PresenceFlagName) + "\""), std::string::npos);
  EXPECT_NE((*set)[2].find(std::string("\"") + std::string(KeyHeader) + "\""), std::string::npos);
  EXPECT_NE((*set)[3].find("window: \"main\", webview: \"main\""), std::string::npos);
  EXPECT_NE((*set)[4].find("if (false) Object.freeze(Object.prototype)"), std::string::npos);
  EXPECT_NE((*set)[6].find("sep: \"/\""), std::string::npos);
  EXPECT_NE((*set)[8].find(std::string("\"") + std::string(DragRegionAttribute) + "\""), std::string::npos);
}

// Labels must not be able to end the string they are placed in: the quote becomes \" and the
// newline \n. The text </script> stays as it is, since JSON has no need to escape a slash.
TEST(PageScriptSet, LabelsAndSettingsAreEncodedNotSpliced) {
  const auto set = page_script_set(
      {.key = Key, .window_label = "a\"b</script>", .webview_label = "w\n", .freeze_object_prototype = true});
  ASSERT_TRUE(set);
  ASSERT_EQ(set->size(), 9u);  // no extension of the application
  EXPECT_NE((*set)[3].find("window: \"a\\\"b</script>\", webview: \"w\\n\""), std::string::npos) << (*set)[3];
  EXPECT_NE((*set)[4].find("if (true) Object.freeze(Object.prototype)"), std::string::npos);
}

}  // namespace
}  // namespace kestrova::shell
