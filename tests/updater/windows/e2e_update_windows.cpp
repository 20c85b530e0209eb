// The Windows update sequence as Velmo runs it, without the window, for the end-to-end update
// test only (built with the tests, never installed): settings from an "updater" configuration
// section with the endpoint and key of VELMO_TEST_UPDATER_ENDPOINT / VELMO_TEST_UPDATER_PUBKEY,
// the start-up clean-up, the check, download_and_install, and the restart into the executable at
// this program's own path. Each step prints one line; exit 0 after the restart was started.
#include <cstdio>
#include <cstdlib>

#include "platform/process.hpp"
#include "platform/updater/package_install.hpp"
#include "platform/updater/updater.hpp"
#include "platform/utf8_path.hpp"

using namespace velmo::updater;

int main() {
  const char* endpoint = std::getenv("VELMO_TEST_UPDATER_ENDPOINT");
  const char* pubkey = std::getenv("VELMO_TEST_UPDATER_PUBKEY");
  if (!endpoint || !pubkey) {
    std::fprintf(stderr, "VELMO_TEST_UPDATER_ENDPOINT and VELMO_TEST_UPDATER_PUBKEY must be set\n");
    return 2;
  }
  nlohmann::json section = {{"endpoints", {endpoint}}, {"pubkey", pubkey}, {"windows", {{"installMode", "passive"}}}};
  auto settings = updater_settings_from_config(section, "0.5.4");
  if (!settings || settings->executable.empty()) {
    std::fprintf(stderr, "settings: %s\n", settings ? "no executable" : settings.error().c_str());
    return 1;
  }
  remove_replaced_executable(settings->executable);
  Updater updater(*settings);
  auto offer = updater.check();
  if (!offer || !*offer) {
    std::fprintf(stderr, "check: %s\n", offer ? "no update" : offer.error().c_str());
    return 1;
  }
  std::printf("offer %s\n", (*offer)->version.c_str());
  auto installed = updater.download_and_install((*offer)->rid, [](const DownloadEvent& event) {
    if (event.kind != DownloadEvent::Kind::progress) std::printf("event %s\n", download_event_json(event).c_str());
  });
  if (!installed) {
    std::fprintf(stderr, "install: %s\n", installed.error().c_str());
    return 1;
  }
  std::printf("installed\n");
  // The shell's restart: the executable at our own path again, then this process ends.
  auto self = velmo::platform::utf8_from_path(settings->executable);
  if (auto started = velmo::platform::spawn_detached(self, {"--restarted"}); !started) {
    std::fprintf(stderr, "restart: %s\n", started.error().c_str());
    return 1;
  }
  std::printf("restarted\n");
  return 0;
}
