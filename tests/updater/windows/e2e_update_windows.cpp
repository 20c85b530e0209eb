// The Windows update sequence as Velmo runs it, without the window, for the end-to-end update
// test only (built with the tests, never installed): the start-up clean-up, settings from an
// "updater" configuration section with the endpoint and key of VELMO_TEST_UPDATER_ENDPOINT /
// VELMO_TEST_UPDATER_PUBKEY, the check, download_and_install, and the restart into the executable
// at this program's own path. Each step prints one line; exit 0 after the restart was started, or
// after an install that finishes with the next Windows restart.
// With VELMO_TEST_END_DURING_INSTALL set it ends as Velmo's exit does (its children ended, then
// the process) as soon as the installer runs, and exits 3.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "os/process.hpp"
#include "os/running_executable.hpp"
#include "os/utf8_path.hpp"
#include "updater/package_install.hpp"
#include "updater/updater.hpp"

using namespace velmo::updater;

namespace {

// True once a process started by this one runs msiexec.exe.
bool installer_child_runs() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
    found = entry.th32ParentProcessID == GetCurrentProcessId() && _wcsicmp(entry.szExeFile, L"msiexec.exe") == 0;
  CloseHandle(snapshot);
  return found;
}

}  // namespace

int main() {
  if (auto self = velmo::os::running_executable()) remove_update_leftovers(*self);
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
  Updater updater(*settings);
  auto offer = updater.check();
  if (!offer || !*offer) {
    std::fprintf(stderr, "check: %s\n", offer ? "no update" : offer.error().c_str());
    return 1;
  }
  std::printf("offer %s\n", (*offer)->version.c_str());
  std::fflush(stdout);
  if (std::getenv("VELMO_TEST_END_DURING_INSTALL")) {
    std::thread([&updater] {
      while (!(updater.installing() && installer_child_runs())) Sleep(10);
      std::printf("ending during the install\n");
      std::fflush(nullptr);
      velmo::os::end_running_children();
      ExitProcess(3);
    }).detach();
  }
  auto installed = updater.download_and_install((*offer)->rid, [](const DownloadEvent& event) {
    if (event.kind != DownloadEvent::Kind::progress) std::printf("event %s\n", download_event_json(event).c_str());
  });
  if (!installed) {
    std::fprintf(stderr, "install: %s\n", installed.error().c_str());
    return 1;
  }
  if (*installed == InstallOutcome::installed_after_windows_restart) {
    std::printf("installed for the next Windows restart\n");
    return 0;
  }
  std::printf("installed\n");
  // The shell's restart: the executable at our own path again, then this process ends.
  auto self = velmo::os::utf8_from_path(settings->executable);
  if (auto started = velmo::os::spawn_detached(self, {"--restarted"}); !started) {
    std::fprintf(stderr, "restart: %s\n", started.error().c_str());
    return 1;
  }
  std::printf("restarted\n");
  return 0;
}
