/*
 * Adds the opener, dialog, updater and process services to the app description in one chained
 * call.
 */
#include "lib/app/platform_services.hpp"

#include "platform/shell/services.hpp"

namespace velmo::app {

void register_platform_services(shell::AppDescription& description) {
  description.service(shell::make_opener_service())
      .service(shell::make_dialog_service())
      .service(make_updater_service())
      .service(shell::make_process_service());
}

}  // namespace velmo::app
