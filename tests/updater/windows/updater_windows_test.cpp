// The Windows updater (WinHTTP, the staged .msi, msiexec) against the local HTTPS server that
// tools/test.d/42-windows-updater.sh starts on the host: VELMO_TEST_SERVER is its HTTPS base,
// whose CA the step added to the prefix's trusted roots; VELMO_TEST_HTTP_PORT its plain HTTP
// port; VELMO_TEST_UNTRUSTED_SERVER the base of a second server whose CA nothing trusts.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "../failure_cases.hpp"
#include "../fixture_files.hpp"
#include "updater/package_install.hpp"
#include "updater/updater.hpp"

using namespace velmo::updater;
using namespace velmo::updater_test;
namespace fs = std::filesystem;

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// What the updater left in the user's temp folder.
std::vector<std::string> staged_files() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
    std::string name = e.path().filename().string();
    if (name.starts_with("velmo-update-")) names.push_back(name);
  }
  return names;
}

class WindowsUpdater : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(base().empty()) << "VELMO_TEST_SERVER is not set: run tools/test.d/42-windows-updater.sh";
    app_dir_ = fs::temp_directory_path() / ("velmo-app-" + std::to_string(std::random_device()()));
    fs::create_directories(app_dir_);
    exe_ = app_dir_ / "velmo.exe";
    std::ofstream(exe_, std::ios::binary) << "old build";
  }
  void TearDown() override { fs::remove_all(app_dir_); }

  static std::string base() { return env("VELMO_TEST_SERVER"); }

  static std::string manifest_url(const std::string& version, const std::string& package = "package.bin",
                                  const std::string& sig = "package.bin.windows.minisig",
                                  const std::string& extra = "") {
    return base() + "/manifest.json?platform=windows-x86_64&version=" + version + "&package=" + package +
           "&sig=" + sig + extra;
  }

  static ServerPages pages() {
    return {base(),
            "http://127.0.0.1:" + env("VELMO_TEST_HTTP_PORT"),
            manifest_url,
            "package.bin.windows.minisig",
            "platform=windows-x86_64&",
            "el servidor redirigió a una dirección que no es HTTPS",
            "el servidor respondió con el código 404"};
  }

  UpdaterSettings settings(const std::string& endpoint) const {
    UpdaterSettings s = test_settings(endpoint, exe_);
    s.windows_install_mode = "passive";
    return s;
  }

  // The app folder still holds exactly the old executable, and no staged package is left.
  void expect_nothing_installed(const std::string& context) const {
    EXPECT_EQ(read_file(exe_), "old build") << context;
    EXPECT_EQ(folder_entries(app_dir_), std::vector<std::string>{"velmo.exe"}) << context;
    EXPECT_EQ(staged_files(), std::vector<std::string>{}) << context;
  }

  fs::path app_dir_;
  fs::path exe_;
};

TEST_F(WindowsUpdater, CheckOffersOnlyANewerReleaseForWindows) {
  EXPECT_EQ(current_platform(), "windows-x86_64");
  auto cases = offer_cases(pages());
  // Only another platform's package.
  cases.push_back(
      {base() + "/manifest.json?platform=linux-x86_64&version=0.6.0&package=package.bin&sig=package.bin.minisig",
       std::nullopt});
  expect_offers(cases, [this](const std::string& endpoint) { return settings(endpoint); });
}

TEST_F(WindowsUpdater, CheckFailsOnWhatItCannotTrust) {
  auto cases = refused_check_cases(pages());
  // The certificate is always verified: this server's CA is in no trusted store.
  cases.push_back({env("VELMO_TEST_UNTRUSTED_SERVER") + "/none",
                   "No se pudo descargar " + env("VELMO_TEST_UNTRUSTED_SERVER") + "/none: "});
  expect_refused_checks(cases, [this](const std::string& endpoint) { return settings(endpoint); });
}

TEST_F(WindowsUpdater, AFailedDownloadOrCheckInstallsNothing) {
  auto cases = failed_download_cases(pages());
  // Validly signed, but for Linux: never run as this platform's installer.
  cases.push_back({manifest_url("0.6.0", "package.bin", "package.bin.minisig"),
                   "La firma no corresponde a la versión ofrecida (0.6.0). No se ha instalado nada."});
  // Too large without an announced length too.
  cases.push_back({manifest_url("0.6.0", "x", "package.bin.windows.minisig", "&package_path=%2Fstream%2Fpackage.bin"),
                   "La respuesta de " + base() + "/stream/package.bin supera el tamaño máximo de 100 bytes.", 100});
  // /slow sends about 1,000 bytes a second: below the package's minimum rate (checked here
  // over 2 s instead of a minute).
  cases.push_back(
      {manifest_url("0.6.0", "x", "package.bin.windows.minisig", "&package_path=%2Fslow%2Fpackage.bin"),
       "No se pudo descargar " + base() + "/slow/package.bin: llegaron menos de 10240 bytes por segundo durante 2 s",
       uint64_t(512) << 20, std::chrono::seconds(1800), std::chrono::seconds(2)});
  expect_failed_downloads(
      cases, [this](const std::string& endpoint) { return settings(endpoint); },
      [this](const std::string& endpoint) { expect_nothing_installed(endpoint); });
}

// A correctly signed package that msiexec refuses: the old executable is still in place and the
// staged file is gone.
TEST_F(WindowsUpdater, AFailedInstallerLeavesTheOldExecutable) {
  Updater updater(settings(manifest_url("0.6.0")));
  auto offer = updater.check();
  ASSERT_TRUE(offer && *offer);
  std::vector<std::string> events;
  auto installed = updater.download_and_install((*offer)->rid, [&](const DownloadEvent& e) {
    if (e.kind != DownloadEvent::Kind::progress) events.push_back(download_event_json(e));
  });
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error().rfind("El instalador terminó con el código ", 0), 0u) << installed.error();
  EXPECT_EQ(events, (std::vector<std::string>{R"({"event":"Started","data":{"contentLength":3000}})",
                                              R"({"event":"Finished"})"}));
  expect_nothing_installed("after msiexec failed");
}

TEST_F(WindowsUpdater, OnlyThePassiveModeIsKnown) {
  auto command = installer_command("C:\\Temp\\velmo-update-1.msi", "passive");
  ASSERT_TRUE(command.has_value()) << command.error();
  wchar_t system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(command->first, fs::path(std::wstring(system, n)).string() + "\\msiexec.exe");
  EXPECT_EQ(command->second,
            (std::vector<std::string>{"/i", "C:\\Temp\\velmo-update-1.msi", "/passive", "/norestart"}));

  auto s = settings(manifest_url("0.6.0"));
  s.windows_install_mode = "quiet";
  Updater updater(s);
  auto offer = updater.check();
  ASSERT_TRUE(offer && *offer);
  bool any_event = false;
  auto installed = updater.download_and_install((*offer)->rid, [&](const DownloadEvent&) { any_event = true; });
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "El modo de instalación de Windows no es válido: quiet");
  EXPECT_FALSE(any_event);
  expect_nothing_installed("unknown mode");
}

TEST_F(WindowsUpdater, ACaFileIsRefused) {
  auto s = settings(base() + "/none");
  s.https.ca_file = "C:\\ca.pem";
  Updater updater(s);
  auto offer = updater.check();
  ASSERT_FALSE(offer.has_value());
  EXPECT_EQ(offer.error(),
            "No se pudo descargar " + base() + "/none: WinHTTP no admite un archivo de certificados propio");
}

// Start-up removes what installs left: the old executable that earlier versions renamed aside
// and staged installers, except one that an install still holds open.
TEST_F(WindowsUpdater, StartUpRemovesUpdateLeftovers) {
  std::ofstream(app_dir_ / "velmo.exe.old", std::ios::binary) << "older build";
  const fs::path stale = fs::temp_directory_path() / "velmo-update-123.msi";
  const fs::path in_use = fs::temp_directory_path() / "velmo-update-456.msi";
  std::ofstream(stale, std::ios::binary) << "left by an install that Velmo did not see end";
  HANDLE held = CreateFileW(in_use.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  remove_update_leftovers(exe_);
  EXPECT_EQ(folder_entries(app_dir_), std::vector<std::string>{"velmo.exe"});
  EXPECT_EQ(staged_files(), std::vector<std::string>{"velmo-update-456.msi"});
  CloseHandle(held);
  fs::remove(in_use);
}

// The identity the install compares: the same file read twice, even while it is open, is the same;
// a file of the same size and content moved over it is another.
TEST_F(WindowsUpdater, AReplacedExecutableHasAnotherIdentity) {
  const fs::path next = app_dir_ / "velmo.exe.next";
  fs::copy_file(exe_, next);
  HANDLE running =
      CreateFileW(exe_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  auto first = file_identity(exe_);
  auto again = file_identity(exe_);
  CloseHandle(running);
  ASSERT_TRUE(first && again) << (first ? again.error() : first.error());
  EXPECT_EQ(*first, *again);
  ASSERT_TRUE(MoveFileExW(next.c_str(), exe_.c_str(), MOVEFILE_REPLACE_EXISTING));
  auto replaced = file_identity(exe_);
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_NE(*replaced, *first);
  EXPECT_FALSE(file_identity(app_dir_ / "missing.exe").has_value());
}

}  // namespace
