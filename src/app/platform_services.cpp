/*
 * Registers the opener, dialog, updater and process services on an application description. On
 * Windows it also registers a runtime installer, which builds bootstrapper settings from the
 * configuration and passes them to the updater layer.
 */
#include "app/platform_services.hpp"

#include "shell/services.hpp"
#ifdef _WIN32
#include "updater/runtime_bootstrapper.hpp"
#endif

namespace velmo::app {
namespace {

#ifdef _WIN32
// "download bootstrapper, silent": the bootstrapper comes from the configured URL, checked with
// the update key.
std::expected<void, std::string> install_webview_runtime(const shell::AppContext& context) {
  // Any install mode other than downloadBootstrapper, or an empty URL, is refused with an error
  // text before anything is downloaded.
  if (context.bundle.webview_install_mode != "downloadBootstrapper" || context.bundle.webview_bootstrapper_url.empty())
    return std::unexpected(std::string("la instalación del entorno no está configurada"));
  updater::BootstrapperSettings settings;
  settings.url = context.bundle.webview_bootstrapper_url;
  // The key is read only when the plugins hold an "updater" section that is an object; a section
  // without "pubkey" gives an empty string.
  if (auto section = context.plugins.find("updater"); section != context.plugins.end() && section->is_object())
    settings.pubkey = section->value("pubkey", "");
  settings.https.user_agent = "Velmo/" + context.version.text();
  return updater::install_webview_runtime(settings);
}
#endif

}  // namespace

void register_platform_services(shell::AppDescription& description) {
  description.service(shell::make_opener_service())
      .service(shell::make_dialog_service())
      .service(make_updater_service())
      .service(shell::make_process_service());
#ifdef _WIN32
  description.runtime_installer(&install_webview_runtime);
#endif
}

}  // namespace velmo::app
