#pragma once
// The updater as a platform service of the shell: "plugin:updater|check" and
// "plugin:updater|download_and_install". Both run off the main thread; the install sends its
// download events on the page's progress channel and then answers.
#include <memory>

#include "shell/service.hpp"
#include "updater/updater.hpp"

namespace velmo::updater {

// Settings are read from the configuration's "updater" section when the application is built.
// `adjust`, when given, may change them afterwards (tests point the updater at a local server).
std::unique_ptr<shell::Service> make_updater_service(std::function<void(UpdaterSettings&)> adjust = {});

}  // namespace velmo::updater
