#pragma once
#include "shell/shell.hpp"

namespace velmo::app {

// The platform services the page calls directly, registered in the order opener, dialog,
// updater, process.
void register_platform_services(shell::AppDescription& description);

// The updater's service ("plugin:updater|check", "plugin:updater|download_and_install").
std::unique_ptr<shell::Service> make_updater_service();

}  // namespace velmo::app
