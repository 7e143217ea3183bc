// A page's dialogs: what a JavaScript alert, confirm or prompt and the
// question before a page with unsaved work is left show the user, what a
// page gets for one it is not shown, the bound that keeps a page from
// trapping its user with dialog after dialog, and what asking a window to
// close does while the page shows one. Plain decisions; the platform
// backends show the dialogs.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::shell {

// before_unload: the page's beforeunload handler asks before it is left.
enum class DialogKind { alert, confirm, prompt, before_unload };

// What the page gets back.
struct DialogAnswer {
  bool confirmed = false;           // confirm: OK; before_unload: leave
  std::optional<std::string> text;  // a prompt's value; nothing is null
  friend bool operator==(const DialogAnswer&, const DialogAnswer&) = default;
};

// The answer to a dialog that is not shown, as if the user had dismissed
// it: an alert acknowledged, a confirm and a prompt cancelled; a question
// before leaving that cannot be asked lets the page go, as the engine does
// when it has no one to ask.
DialogAnswer unshown_answer(DialogKind kind);

// The answer of a shown dialog: `accepted` is its OK (Leave Page) button or
// Return, otherwise its Cancel (Stay on Page) button, Escape or its
// closing; `field` what its text field held.
DialogAnswer shown_answer(DialogKind kind, bool accepted, std::string_view field);

// What a dialog shows: a heading, the message, the button that accepts it
// (Return) and the one that cancels it (Escape), and for a prompt a text
// field holding the page's default text.
struct DialogContent {
  std::string heading;
  std::string message;
  std::string accept;
  std::optional<std::string> cancel;  // none for an alert: it has one button
  std::optional<std::string> field;
  friend bool operator==(const DialogContent&, const DialogContent&) = default;
};

// The most of a page's message a dialog shows, in characters (code
// points); a longer one is cut there and ends in an ellipsis. A thousand
// characters are some seventeen lines of a dialog, more than an honest
// page's message needs, and take the toolkit a few milliseconds to lay
// out; the window waits while it does, and a page's message can be of any
// length (WebKitGTK's own dialog took 30 s for 10 million characters).
inline constexpr std::size_t MaxShownMessage = 1000;

// The dialog the page at `page_url` asks for with `message` (a prompt's
// `default_text`). The heading names the page's host, so the user can tell
// the page's words from the app's. The question before leaving shows the
// app's own words, never the page's: browsers stopped showing a page's
// text there because pages used it to mislead.
DialogContent dialog_content(DialogKind kind, std::string_view message, std::string_view default_text,
                             std::string_view page_url);

// The bound on one page's alerts, confirms and prompts. A dialog that
// opens within SuccessionGap of the answer to the one before follows it;
// the user had no time to do anything else. Up to MaxInSuccession such
// dialogs are shown; the next ends it: it and every later dialog of the
// same page are answered unshown (unshown_answer), and one line on
// standard error says so. A new page starts afresh. The question before
// leaving is never bounded: answered unshown it would keep the user on
// the page, and the engine asks it only once per attempt to leave.
class DialogBound {
 public:
  using Clock = std::chrono::steady_clock;
  // An honest page asks once, or twice in a row (a confirm, then an alert
  // with the outcome), rarely three times; a fourth dialog before the user
  // had three seconds for anything else is a loop. Three seconds is what
  // Firefox waits before it offers to stop a page's dialogs.
  static constexpr int MaxInSuccession = 3;
  static constexpr Clock::duration SuccessionGap = std::chrono::seconds(3);

  // The line for standard error when the bound is reached.
  static constexpr std::string_view Report =
      "a page opened dialog after dialog; its further dialogs are answered as cancelled without being shown";

  enum class Admission {
    shown,
    unshown,
    unshown_first,  // the dialog that reached the bound: the line is written
  };
  // Whether a dialog the page asks for at `now` is shown.
  Admission admit(Clock::time_point now);
  // The shown dialog was answered at `now`.
  void answered(Clock::time_point now);
  // A new page was committed.
  void page_changed();

 private:
  int in_succession_ = 0;
  std::optional<Clock::time_point> last_answer_;
  bool closed_ = false;
};

// What asking a window to close (its close button, Close Window, Quit) does,
// given the dialog its page shows, if any.
enum class CloseAnswer {
  ask_page,        // the page is asked, as leaving it asks (beforeunload)
  close_now,       // the window closes at once
  await_question,  // the open question before leaving answers this request too
};
// A page waiting on its alert, confirm or prompt cannot be asked, and the
// user must be able to leave a page that keeps opening them: the window
// closes at once, and the dialog is answered as dismissed.
CloseAnswer close_answer(std::optional<DialogKind> open_dialog);

}  // namespace kestrova::shell
