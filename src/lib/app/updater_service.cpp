// The one place where the updater joins the shell. Until its service is wired in here, every
// updater command is refused with a plain text, so the page shows that updates are unavailable.
#include "lib/app/platform_services.hpp"
#include "platform/shell/services.hpp"

namespace velmo::app {

std::unique_ptr<shell::Service> make_updater_service() {
  return shell::make_unavailable_service("updater", "Las actualizaciones no están disponibles en esta versión.");
}

}  // namespace velmo::app
