// The one place where the updater joins the shell: its service answers "plugin:updater|check" and
// "plugin:updater|download_and_install" with the settings of the configuration's "updater" section.
#include "app/platform_services.hpp"
#include "updater/shell_service.hpp"

namespace velmo::app {

std::unique_ptr<shell::Service> make_updater_service() { return updater::make_updater_service(); }

}  // namespace velmo::app
