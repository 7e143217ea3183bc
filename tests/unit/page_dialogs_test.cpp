/*
 * Checks the decisions behind a page's dialogs without opening a window: the answer the page gets,
 * the words shown, how many dialogs may follow one another, and what closing does while one is
 * open. Most tests are tables of inputs and expected values passed to free functions. DialogBound
 * is the part with state: admit() decides on a dialog, answered() records when the user was done
 * with it, and page_changed() clears the count. Time is passed in by the caller, so the tests move
 * a `now` of their own and never sleep.
 */
#include "shell/web_view/page_dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kestrova::shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Labels the kind in failure messages. The switch has no default, so a compiler that warns about
// unhandled enumerators can point here when a kind is added; the "?" is reached only by a value
// outside the listed kinds.
std::string name(DialogKind kind) {
  switch (kind) {
    case DialogKind::alert: return "alert";
    case DialogKind::confirm: return "confirm";
    case DialogKind::prompt: return "prompt";
    case DialogKind::before_unload: return "before_unload";
  }
  return "?";
}

// An alert and the question before leaving come back confirmed, so the page carries on or is left;
// a confirm comes back refused, and a prompt refused with no text, which the page can tell from an
// empty one.
TEST(Dialogs, NotShownTheyAreAnsweredAsIfDismissed) {
  const struct {
    DialogKind kind;
    DialogAnswer expected;
  } cases[] = {
      {DialogKind::alert, {.confirmed = true, .text = std::nullopt}},
      {DialogKind::confirm, {.confirmed = false, .text = std::nullopt}},
      {DialogKind::prompt, {.confirmed = false, .text = std::nullopt}},
      {DialogKind::before_unload, {.confirmed = true, .text = std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(unshown_answer(c.kind), c.expected) << name(c.kind);
}

// Text comes back only from an accepted prompt: "Ada" typed and then cancelled yields nullopt.
// Unlike the unshown case, a shown alert that is not accepted reports confirmed = false.
TEST(Dialogs, ShownTheyGiveThePageWhatTheUserChose) {
  const struct {
    DialogKind kind;
    bool accepted;
    const char* field;
    DialogAnswer expected;
  } cases[] = {
      {DialogKind::alert, true, "", {.confirmed = true, .text = std::nullopt}},
      {DialogKind::alert, false, "", {.confirmed = false, .text = std::nullopt}},
      {DialogKind::confirm, true, "", {.confirmed = true, .text = std::nullopt}},
      {DialogKind::confirm, false, "", {.confirmed = false, .text = std::nullopt}},
      {DialogKind::prompt, true, "Ada", {.confirmed = true, .text = "Ada"}},
      // An emptied field is an empty text, not null.
      {DialogKind::prompt, true, "", {.confirmed = true, .text = ""}},
      {DialogKind::prompt, false, "Ada", {.confirmed = false, .text = std::nullopt}},
      {DialogKind::before_unload, true, "", {.confirmed = true, .text = std::nullopt}},
      {DialogKind::before_unload, false, "", {.confirmed = false, .text = std::nullopt}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_answer(c.kind, c.accepted, c.field), c.expected) << name(c.kind) << " " << c.accepted;
  }
}

// The heading names the host, with the port where the URL states one ("portal.example:8443 says"),
// and leaves out path and query. A URL without a host, or text that is no URL, falls back to "This
// page says". For before_unload the page's message must appear nowhere in the result.
TEST(Dialogs, ShowThePagesHostAndMessageAndForLeavingOnlyTheAppsOwnWords) {
  const struct {
    DialogKind kind;
    const char* message;
    const char* default_text;
    const char* page_url;
    // Members a case does not name keep their defaults, so the alerts also check that no cancel
    // label and no field are set.
    DialogContent expected;
  } cases[] = {
      {DialogKind::alert, "Your session ends in 2 minutes", "", "https://portal.example/visits?id=7",
       {.heading = "portal.example says", .message = "Your session ends in 2 minutes", .accept = "OK"}},
      {DialogKind::confirm, "Cancel this appointment?", "", "https://portal.example:8443/a",
       {.heading = "portal.example:8443 says",
        .message = "Cancel this appointment?",
        .accept = "OK",
        .cancel = "Cancel"}},
      {DialogKind::prompt, "Your name?", "Ada", "https://portal.example/",
       {.heading = "portal.example says",
        .message = "Your name?",
        .accept = "OK",
        .cancel = "Cancel",
        .field = "Ada"}},
      // The message is the page's text, markup and all, as it is.
      {DialogKind::alert, "<b>bold</b> & more\nsecond line", "", "kestrova://localhost/",
       {.heading = "localhost says", .message = "<b>bold</b> & more\nsecond line", .accept = "OK"}},
      {DialogKind::alert, "hi", "", "about:blank", {.heading = "This page says", .message = "hi", .accept = "OK"}},
      {DialogKind::alert, "hi", "", "not a url", {.heading = "This page says", .message = "hi", .accept = "OK"}},
      {DialogKind::before_unload, "Press Leave Page to keep your message", "", "https://portal.example/write",
       {.heading = "Leave this page?",
        .message = "What you entered on it may not be saved.",
        .accept = "Leave Page",
        .cancel = "Stay on Page"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dialog_content(c.kind, c.message, c.default_text, c.page_url), c.expected)
        << name(c.kind) << " " << c.message;
  }
}

// `count` copies of `unit`.
std::string repeated(std::string_view unit, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

// The limit counts characters, not bytes: `max` copies of a four-byte character take 4 * max bytes
// and still pass whole, while one more character is enough for a cut. Cutting by bytes could split
// a character and leave ill-formed UTF-8.
TEST(Dialogs, ALongMessageIsCutAtACharacterBoundaryTheFieldIsNot) {
  // The ellipsis comes on top of the limit, so a cut message is max + 1 characters long, and a
  // message of exactly `max` gets none.
  const std::string ellipsis = "\u2026";
  const std::size_t max = MaxShownMessage;
  const struct {
    const char* what;
    std::string message;
    std::string shown;
  } cases[] = {
      {"short", "Your session ends in 2 minutes", "Your session ends in 2 minutes"},
      {"exactly the most", repeated("x", max), repeated("x", max)},
      {"one more", repeated("x", max + 1), repeated("x", max) + ellipsis},
      {"ten million", repeated("x", 10'000'000), repeated("x", max) + ellipsis},
      {"two-byte characters", repeated("\u00e9", max + 1), repeated("\u00e9", max) + ellipsis},
      {"four-byte characters", repeated("\U0001F600", max + 5), repeated("\U0001F600", max) + ellipsis},
      {"exactly the most, four-byte", repeated("\U0001F600", max), repeated("\U0001F600", max)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dialog_content(DialogKind::alert, c.message, "", "https://p.example/").message, c.shown);
    EXPECT_EQ(dialog_content(DialogKind::confirm, c.message, "", "https://p.example/").message, c.shown);
    // The same long text goes in as message and as default, so one call shows the first being cut
    // and the second left whole.
    const auto prompt = dialog_content(DialogKind::prompt, c.message, c.message, "https://p.example/");
    EXPECT_EQ(prompt.message, c.shown);
    // What the user may send back is the page's own default, whole.
    EXPECT_EQ(prompt.field, c.message);
  }
}

// One dialog asked for `after` the answer to the one before (nothing: the
// page's first), and answered `taking` later.
struct Asked {
  std::optional<milliseconds> after;
  milliseconds taking;
  // What admit() must return. For anything but `shown` the loop below ignores `taking`, because no
  // user answers a dialog that was not shown.
  DialogBound::Admission expected;
};

// A dialog belongs to the running succession when it comes less than 3 s after the last answer.
// With gaps of 2999 ms the first three are shown; a gap of exactly 3 s then starts a new count, so
// three more are shown before the next gets unshown_first. That value marks the first refusal and
// `unshown` the later ones, and once refusing has begun even a pause of 60 s does not end it.
TEST(DialogBound, ShowsThreeDialogsInSuccessionThenNoneMoreOfThatPage) {
  using A = DialogBound::Admission;
  const struct {
    const char* what;
    std::vector<Asked> dialogs;
  } cases[] = {
      {"a loop, answered quickly",
       {{std::nullopt, milliseconds(300), A::shown},
        {milliseconds(0), milliseconds(300), A::shown},
        {milliseconds(0), milliseconds(300), A::shown},
        {milliseconds(0), milliseconds(0), A::unshown_first},
        {milliseconds(0), milliseconds(0), A::unshown},
        // Later, after a pause, the page's dialogs stay unshown.
        {seconds(60), milliseconds(0), A::unshown}}},
      {"a loop whose user reads each dialog for a minute: the page's own pause is what counts",
       {{std::nullopt, seconds(60), A::shown},
        {milliseconds(10), seconds(60), A::shown},
        {milliseconds(10), seconds(60), A::shown},
        {milliseconds(10), seconds(60), A::unshown_first}}},
      {"dialogs with time for other things between them",
       {{std::nullopt, milliseconds(500), A::shown},
        {seconds(3), milliseconds(500), A::shown},
        {seconds(5), milliseconds(500), A::shown},
        {seconds(10), milliseconds(500), A::shown},
        {seconds(4), milliseconds(500), A::shown}}},
      {"just under the gap follows, just at it does not",
       {{std::nullopt, milliseconds(100), A::shown},
        {milliseconds(2999), milliseconds(100), A::shown},
        {milliseconds(2999), milliseconds(100), A::shown},
        {seconds(3), milliseconds(100), A::shown},
        {milliseconds(2999), milliseconds(100), A::shown},
        {milliseconds(2999), milliseconds(100), A::shown},
        {milliseconds(2999), milliseconds(100), A::unshown_first}}},
      {"a pause starts a new succession",
       {{std::nullopt, milliseconds(100), A::shown},
        {milliseconds(100), milliseconds(100), A::shown},
        {seconds(4), milliseconds(100), A::shown},
        {milliseconds(100), milliseconds(100), A::shown},
        {milliseconds(100), milliseconds(100), A::shown},
        {milliseconds(100), milliseconds(100), A::unshown_first}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DialogBound bound;
    DialogBound::Clock::time_point now{};
    int index = 0;
    for (const auto& dialog : c.dialogs) {
      // A page's first dialog has no answer before it, so the time stays where the clock's epoch
      // put it.
      now += dialog.after.value_or(milliseconds(0));
      const auto admission = bound.admit(now);
      EXPECT_EQ(admission, dialog.expected) << "dialog " << index++;
      if (admission != A::shown) continue;
      now += dialog.taking;
      // The next gap is counted from here, not from admit(). In the case with a minute per dialog,
      // the calls to admit() lie 60.01 s apart, yet they count as one succession because the page
      // itself waited only 10 ms.
      bound.answered(now);
    }
  }
}

// The time stands still throughout, so no pause can reset the count and only page_changed()
// explains why dialogs are shown again.
TEST(DialogBound, ANewPageStartsAfresh) {
  using A = DialogBound::Admission;
  DialogBound bound;
  DialogBound::Clock::time_point now{};
  for (int i = 0; i < DialogBound::MaxInSuccession; ++i) {
    ASSERT_EQ(bound.admit(now), A::shown);
    bound.answered(now);
  }
  // Asserted rather than expected: unless the first page has used up its dialogs, the second half
  // would pass without proving a reset.
  ASSERT_EQ(bound.admit(now), A::unshown_first);
  bound.page_changed();
  for (int i = 0; i < DialogBound::MaxInSuccession; ++i) {
    EXPECT_EQ(bound.admit(now), A::shown) << i;
    bound.answered(now);
  }
  // The new page gets the full allowance and no more, and its first refusal is again reported as a
  // first one.
  EXPECT_EQ(bound.admit(now), A::unshown_first);
}

// A page held up by an alert, confirm or prompt cannot answer a question about closing, so the
// window closes at once. If the open dialog is itself the question about leaving, its answer is
// awaited instead of a second one being asked.
TEST(Closing, AsksThePageUnlessItWaitsOnADialog) {
  const struct {
    std::optional<DialogKind> open;
    CloseAnswer expected;
  } cases[] = {
      {std::nullopt, CloseAnswer::ask_page},
      {DialogKind::alert, CloseAnswer::close_now},
      {DialogKind::confirm, CloseAnswer::close_now},
      {DialogKind::prompt, CloseAnswer::close_now},
      {DialogKind::before_unload, CloseAnswer::await_question},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(close_answer(c.open), c.expected) << (c.open ? name(*c.open) : "none");
  }
}

}  // namespace
}  // namespace kestrova::shell
