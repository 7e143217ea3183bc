/*
 * Supplies the words of a page's dialogs, the answers the page gets back, and the limit on dialogs
 * in quick succession. A dialog that DialogBound::admit() lets through takes its content from
 * dialog_content() and its result from shown_answer(), and answered() must then be called, since
 * the next admit() measures from that time. For one held back, unshown_answer() stands in.
 */
#include "shell/web_view/page_dialogs.h"

#include "core/url.h"

namespace kestrova::shell {
namespace {

constexpr std::string_view Ok = "OK";
constexpr std::string_view Cancel = "Cancel";
constexpr std::string_view LeaveHeading = "Leave this page?";
constexpr std::string_view LeaveMessage = "What you entered on it may not be saved.";
constexpr std::string_view Leave = "Leave Page";
constexpr std::string_view Stay = "Stay on Page";

std::string heading_for(std::string_view page_url) {
  const auto url = core::parse_url(page_url);
  if (!url || !url->host || url->host->empty()) return "This page says";
  return url->host_text() + " says";
}

// `message`, cut after MaxShownMessage code points of its UTF-8.
std::string shown_message(std::string_view message) {
  std::size_t points = 0;
  for (std::size_t at = 0; at < message.size(); ++at) {
    // A byte that does not continue a sequence starts the next code point.
    if ((static_cast<unsigned char>(message[at]) & 0xC0) == 0x80) continue;
    // The count is tested at the start of a code point, so the cut never splits a UTF-8 sequence.
    // A message of exactly 1000 is returned whole; with 1001 the cut falls before the last and the
    // ellipsis follows.
    if (points++ == MaxShownMessage) return std::string(message.substr(0, at)) + "\u2026";
  }
  return std::string(message);
}

}  // namespace

DialogAnswer unshown_answer(DialogKind kind) {
  return {.confirmed = kind == DialogKind::alert || kind == DialogKind::before_unload, .text = std::nullopt};
}

DialogAnswer shown_answer(DialogKind kind, bool accepted, std::string_view field) {
  // An accepted prompt left empty gives an empty string, which stays distinct from the null of a
  // cancelled one.
  if (kind == DialogKind::prompt && accepted) return {.confirmed = true, .text = std::string(field)};
  return {.confirmed = accepted, .text = std::nullopt};
}

DialogContent dialog_content(DialogKind kind, std::string_view message, std::string_view default_text,
                             std::string_view page_url) {
  switch (kind) {
    case DialogKind::alert:
      return {.heading = heading_for(page_url), .message = shown_message(message), .accept = std::string(Ok)};
    case DialogKind::confirm:
      return {.heading = heading_for(page_url),
              .message = shown_message(message),
              .accept = std::string(Ok),
              .cancel = std::string(Cancel)};
    case DialogKind::prompt:
      return {.heading = heading_for(page_url),
              .message = shown_message(message),
              .accept = std::string(Ok),
              .cancel = std::string(Cancel),
              .field = std::string(default_text)};
    case DialogKind::before_unload:
      return {.heading = std::string(LeaveHeading),
              .message = std::string(LeaveMessage),
              .accept = std::string(Leave),
              .cancel = std::string(Stay)};
  }
  return {};
}

DialogBound::Admission DialogBound::admit(Clock::time_point now) {
  if (closed_) return Admission::unshown;
  const bool follows = last_answer_ && now - *last_answer_ < SuccessionGap;
  // With each dialog opening 1 s after the last answer the count runs 1, 2, 3, and the fourth
  // closes the bound. A gap of exactly 3 s already starts again at 1.
  in_succession_ = follows ? in_succession_ + 1 : 1;
  if (in_succession_ <= MaxInSuccession) return Admission::shown;
  closed_ = true;
  return Admission::unshown_first;
}

void DialogBound::answered(Clock::time_point now) { last_answer_ = now; }

// Besides the count, this lifts `closed_`, which nothing else resets.
void DialogBound::page_changed() { *this = DialogBound{}; }

CloseAnswer close_answer(std::optional<DialogKind> open_dialog) {
  if (!open_dialog) return CloseAnswer::ask_page;
  return *open_dialog == DialogKind::before_unload ? CloseAnswer::await_question : CloseAnswer::close_now;
}

}  // namespace kestrova::shell
