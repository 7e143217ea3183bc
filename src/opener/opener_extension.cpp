/*
 * Lets a page ask for a URL to be opened outside the application. The command runs the page's
 * arguments through page_open_target: a refusal is answered at once, while an accepted target goes
 * to the opener, whose callback sends the answer later.
 */
#include "opener/opener_extension.h"

#include <algorithm>
#include <memory>

#include "core/url.h"
#include "opener/hand_off_target.h"

namespace kestrova::opener {
namespace {

// Answers when the launcher has ended, from the opener's waiting thread.
shell::Command open_url(std::shared_ptr<const ExternalOpener> opener) {
  return [opener = std::move(opener)](const shell::CommandCall& call, shell::Respond respond) {
    auto target = page_open_target(call.args);
    if (!target) return respond(shell::Reply::failure(target.error().message));
    opener->open_url(*target, std::nullopt, [respond = std::move(respond)](const Status& opened) {
      respond(opened ? shell::Reply::success(nullptr) : shell::Reply::failure(opened.error().message));
    });
  };
}

}  // namespace

Result<std::string> page_open_target(const shell::PageBody& args) {
  const auto url_text = shell::text_arg(args, "url");
  if (!url_text) return url_text.error();
  const auto object = shell::object_args(args);
  // A null "with" counts as absent; any other value, even an empty string, is refused.
  if (const auto with = object->find("with"); with != object->end() && !with->is_null()) {
    return Error{"not allowed to open with a named program"};
  }
  const auto url = core::parse_url(*url_text);
  if (!url) return Error{"not a valid URL: " + url.error().message};
  if (std::find(HandOffSchemes.begin(), HandOffSchemes.end(), url->scheme) == HandOffSchemes.end()) {
    return Error{"not allowed to open URLs of the scheme " + url->scheme};
  }
  // Built from the parsed URL, not the page's text, so what is handed off is what the scheme check
  // saw.
  return hand_off_target(*url);
}

shell::Extension opener_extension(std::string launcher) {
  // The command and the application share this one opener, and either reference keeps it alive.
  auto opener = std::make_shared<ExternalOpener>(std::move(launcher));
  return shell::Extension{
      .name = std::string(OpenerExtensionName),
      .on_build = [opener](shell::AppHandle& app) { app.manage(opener); },
      .commands = {{"open_url", open_url(opener)}},
  };
}

}  // namespace kestrova::opener
