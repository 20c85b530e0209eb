// Velmo with its updater pointed at a local test server, for the end-to-end update test only: it
// is built with the tests and never installed. The endpoint, the public key and the CA to trust
// come from VELMO_TEST_UPDATER_ENDPOINT, VELMO_TEST_UPDATER_PUBKEY and VELMO_TEST_UPDATER_CA.
// This file's make_updater_service takes the place of the app's own when the executable is linked
// against the app library; everything else is the app as shipped.
#include <cstdlib>

#include "app/app.hpp"
#include "app/platform_services.hpp"
#include "updater/shell_service.hpp"

namespace velmo::app {

std::unique_ptr<shell::Service> make_updater_service() {
  return updater::make_updater_service([](updater::UpdaterSettings& settings) {
    if (const char* endpoint = std::getenv("VELMO_TEST_UPDATER_ENDPOINT")) settings.endpoints = {endpoint};
    if (const char* pubkey = std::getenv("VELMO_TEST_UPDATER_PUBKEY")) settings.pubkey = pubkey;
    if (const char* ca = std::getenv("VELMO_TEST_UPDATER_CA")) settings.https.ca_file = ca;
  });
}

}  // namespace velmo::app

int main() {
  velmo::app::app_main();
  return velmo::app::kStartupFailureExit;  // not reached
}
