#include "shell/gtk/web_context.h"

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/web_view.h"
#include "shell/sqlite_store.h"
#include "shell/startup.h"
#include "shell/user_languages.h"

namespace kestrova::shell {
namespace {

using OwnedText = std::unique_ptr<gchar, decltype(&g_free)>;

OwnedText user_folder(const gchar* base, const std::string& name) {
  return OwnedText(g_build_filename(base, name.c_str(), nullptr), &g_free);
}

// Nothing is ever saved: a download that starts anyway (a link with a
// download attribute) is cancelled before it is given a file.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

// A NULL-terminated array of `list`'s texts, for as long as `list` lives.
std::vector<const gchar*> text_array(const std::vector<std::string>& list) {
  std::vector<const gchar*> texts;
  for (const auto& text : list) texts.push_back(text.c_str());
  texts.push_back(nullptr);
  return texts;
}

// Pages are told the languages of the user's locale, and spelling is
// checked in those of them that have a dictionary installed; with none,
// not at all (the engine would otherwise pick any dictionary it finds).
void follow_user_languages(WebKitWebContext* context) {
  const auto variables = locale_variables();
  const auto languages = page_languages(variables);
  webkit_web_context_set_preferred_languages(context, text_array(languages).data());
  const auto dictionaries = spelling_dictionaries(variables);
  webkit_web_context_set_spell_checking_languages(context, text_array(dictionaries).data());
  // The engine keeps those it found a dictionary for.
  const gchar* const* found = webkit_web_context_get_spell_checking_languages(context);
  webkit_web_context_set_spell_checking_enabled(context, found && found[0]);
}

}  // namespace

WebKitWebContext* create_web_context(const settings::AppSettings& settings) {
  const auto data_dir = user_folder(g_get_user_data_dir(), settings.identifier);
  const auto cache_dir = user_folder(g_get_user_cache_dir(), settings.identifier);
  if (g_mkdir_with_parents(data_dir.get(), 0700) != 0) stop_for_environment(data_folder_failure(data_dir.get(), errno));
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // WebKitGTK keeps cookies in memory unless given a store.
  const auto cookies = user_folder(data_dir.get(), std::string(CookieStoreName));
  set_aside_if_damaged(cookies.get());
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_object_unref(manager);
  // Must precede the first web process.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  register_schemes(context);
  follow_user_languages(context);
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
  return context;
}

}  // namespace kestrova::shell
