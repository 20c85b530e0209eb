// The updater against a local HTTPS server (tests/updater/https_server.py) whose throwaway CA
// is trusted only through the test settings.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "failure_cases.hpp"
#include "fixture_files.hpp"
#include "local_server.hpp"
#include "support/temp_folder.hpp"
#include "updater/updater.hpp"

using namespace velmo::updater;
using namespace velmo::updater_test;
namespace fs = std::filesystem;

namespace {

// Holds what one download_and_install reported. Tests compare events against an exact list, so a
// run of progress events is folded into one entry and their sizes are summed apart.
struct Recorded {
  std::vector<std::string> events;
  uint64_t progress_total = 0;
};

class UpdaterServer : public ::testing::Test {
 protected:
  // One server is started for the whole suite. Its HTTPS and HTTP ports are read from the first
  // line it prints.
  static void SetUpTestSuite() {
    server_ = new velmo::updater_test::LocalUpdateServer;
    ASSERT_TRUE(server_->start()) << "the test server did not start";
  }

  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  // Each test gets a fresh app folder holding an executable named velmo with the content "old
  // build" and mode 0755. A replacement can then be told by content, by mode and by the folder's
  // entries.
  void SetUp() override {
    app_dir_ = app_folder_.path();
    exe_ = app_dir_ / "velmo";
    std::ofstream(exe_) << "old build";
    fs::permissions(exe_, fs::perms(0755));
  }

  // A test may leave the folder read-only; the temp folder goes once it is writable again.
  void TearDown() override { fs::permissions(app_dir_, fs::perms(0755)); }

  static std::string base() { return server_->base(); }

  static std::string manifest_url(const std::string& version, const std::string& package = "package.bin",
                                  const std::string& sig = "package.bin.minisig", const std::string& extra = "") {
    return base() + "/manifest.json?version=" + version + "&package=" + package + "&sig=" + sig + extra;
  }

  // The Linux pages have no platform prefix in the manifest query and empty failure-text endings.
  // The shared cases therefore check only the start of libcurl's messages.
  static ServerPages pages() {
    return {
        base(), "http://127.0.0.1:" + std::to_string(server_->http_port()), manifest_url, "package.bin.minisig", "", "",
        ""};
  }

  // Every test pins the platform to linux-x86_64 and trusts the server's CA only through ca_file.
  // Removing ca_file leaves only the system CAs, as CertificateIsAlwaysVerified does.
  UpdaterSettings settings(const std::string& endpoint) const {
    UpdaterSettings s = test_settings(endpoint, exe_);
    s.platform = "linux-x86_64";
    s.https.ca_file = server_->ca_file();
    return s;
  }

  static std::function<void(const DownloadEvent&)> recorder(Recorded& r) {
    return [&r](const DownloadEvent& e) {
      if (e.kind == DownloadEvent::Kind::progress) {
        // The value of a progress event is dereferenced without a check. The sum is what the tests
        // compare with the package's 3000 bytes.
        r.progress_total += *e.value;
        // Consecutive progress events collapse into one entry. For example, started, three
        // progress and finished record as three entries.
        if (r.events.empty() || r.events.back() != "Progress") r.events.push_back("Progress");
      } else {
        r.events.push_back(download_event_json(e));
      }
    };
  }

  // The app folder still holds exactly the old executable, unchanged.
  void expect_nothing_installed() const {
    EXPECT_EQ(read_file(exe_), "old build");
    EXPECT_EQ(folder_entries(app_dir_), std::vector<std::string>{"velmo"});
  }

  static inline velmo::updater_test::LocalUpdateServer* server_ = nullptr;
  velmo::test::TempFolder app_folder_;
  fs::path app_dir_;
  fs::path exe_;
};

// The shared rows cover newer, pre-release, equal, older and empty manifests plus redirects. The
// extra row below lists only a windows-x86_64 package, which yields no offer rather than an error.
TEST_F(UpdaterServer, CheckOffersOnlyANewerRelease) {
  auto cases = offer_cases(pages());
  // Only another platform's package.
  cases.push_back(
      {manifest_url("0.6.0", "package.bin", "package.bin.minisig", "&platform=windows-x86_64"), std::nullopt});
  expect_offers(cases, [this](const std::string& endpoint) { return settings(endpoint); });
}

TEST_F(UpdaterServer, CheckFailsOnWhatItCannotTrust) {
  expect_refused_checks(refused_check_cases(pages()),
                        [this](const std::string& endpoint) { return settings(endpoint); });
}

TEST_F(UpdaterServer, CertificateIsAlwaysVerified) {
  auto s = settings(manifest_url("0.6.0"));
  s.https.ca_file.reset();  // only the system's CAs: the test CA is unknown to them
  Updater updater(s);
  auto offer = updater.check();
  ASSERT_FALSE(offer.has_value());
  // The refusal is a download error on the manifest URL. The TLS reason that follows is libcurl's
  // and is not checked.
  EXPECT_EQ(offer.error().rfind("No se pudo descargar " + base(), 0), 0u) << offer.error();
}

// After the signature verifies, the executable's content is replaced under the same name. It keeps
// mode 0755, and no temporary or backup file is left beside it.
TEST_F(UpdaterServer, InstallReplacesTheExecutableAfterVerifying) {
  Updater updater(settings(manifest_url("0.6.0")));
  auto offer = updater.check();
  ASSERT_TRUE(offer && *offer);
  Recorded r;
  auto installed = updater.download_and_install((*offer)->rid, recorder(r));
  ASSERT_TRUE(installed.has_value()) << installed.error();
  // With an announced length of 3000, Started carries it, and any number of progress events fold
  // into one entry.
  EXPECT_EQ(r.events, (std::vector<std::string>{R"({"event":"Started","data":{"contentLength":3000}})", "Progress",
                                                R"({"event":"Finished"})"}));
  EXPECT_EQ(r.progress_total, 3000u);
  EXPECT_EQ(read_file(exe_), fixture("package.bin"));
  EXPECT_EQ(fs::status(exe_).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_EQ(folder_entries(app_dir_), std::vector<std::string>{"velmo"});
}

// The /stream path sends the package without a length, so Started carries null. The legacy minisig
// form is still accepted, and the chunks still add up to 3000 bytes.
TEST_F(UpdaterServer, LegacySignatureAndUnannouncedLengthInstallToo) {
  Updater updater(settings(base() + "/manifest.json?version=0.6.0&package=x&package_path=%2Fstream%2Fpackage.bin"
                                    "&sig=package.bin.legacy.minisig"));
  auto offer = updater.check();
  ASSERT_TRUE(offer && *offer);
  Recorded r;
  auto installed = updater.download_and_install((*offer)->rid, recorder(r));
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(r.events.front(), R"({"event":"Started","data":{"contentLength":null}})");
  EXPECT_EQ(r.progress_total, 3000u);
  EXPECT_EQ(read_file(exe_), fixture("package.bin"));
}

TEST_F(UpdaterServer, AFailedDownloadOrCheckInstallsNothing) {
  // Adds two Linux-only rows to the shared failing cases. The first is a legacy-signed 5 MiB
  // package refused at 4194304 bytes even though max_bytes keeps its 512 MiB default. The second
  // is a 1 s stall bound.
  auto cases = failed_download_cases(pages());
  // The legacy form is checked in memory: a larger package is not even downloaded whole.
  cases.push_back({manifest_url("0.6.0", "x", "package.bin.legacy.minisig", "&package_path=%2Fbig%2F5242880"),
                   "La respuesta de " + base() + "/big/5242880 supera el tamaño máximo de 4194304 bytes."});
  // /slow sends about 1,000 bytes a second: below the package's minimum rate (checked here
  // over 1 s instead of a minute).
  cases.push_back({manifest_url("0.6.0", "x", "package.bin.minisig", "&package_path=%2Fslow%2Fpackage.bin"),
                   "No se pudo descargar " + base() + "/slow/package.bin: ", uint64_t(512) << 20,
                   std::chrono::seconds(1800), std::chrono::seconds(1)});
  // After each failure, the folder must still hold only the untouched old executable.
  expect_failed_downloads(
      cases, [this](const std::string& endpoint) { return settings(endpoint); },
      [this](const std::string&) { expect_nothing_installed(); });
}

// The manifest's version is not signed; the trusted comment "velmo <version> <platform>" is. Every
// signature here verifies; only the one made for 0.6.0 on linux-x86_64 installs as 0.6.0.
TEST_F(UpdaterServer, AnUpdateInstallsOnlyWhatWasSignedForThatVersionAndPlatform) {
  struct Case {
    const char* what;
    std::string offered;
    std::string signature;
    bool installs;
  };
  // The first row puts the real 0.6.0 signature under a manifest claiming 99.0.0. The check offers
  // it because 99.0.0 is newer than 0.5.4, and only the install compares it with the signed
  // comment.
  const Case cases[] = {
      {"the 0.6.0 build offered as 99.0.0", "99.0.0", "package.bin.minisig", false},
      {"signed as an older version", "0.6.0", "signed-older.minisig", false},
      {"signed as the running version", "0.6.0", "signed-equal.minisig", false},
      {"signed for another platform", "0.6.0", "package.bin.windows.minisig", false},
      {"signed without a version", "0.6.0", "signed-no-version.minisig", false},
      {"signed for 0.6.0 on this platform", "0.6.0", "package.bin.minisig", true},
  };
  // All rows share one app folder, so each refused row must leave it unchanged. The last row then
  // installs over the untouched old build.
  for (const auto& c : cases) {
    Updater updater(settings(manifest_url(c.offered, "package.bin", c.signature)));
    auto offer = updater.check();
    ASSERT_TRUE(offer && *offer) << c.what;
    Recorded r;
    auto installed = updater.download_and_install((*offer)->rid, recorder(r));
    if (c.installs) {
      ASSERT_TRUE(installed.has_value()) << c.what << ": " << installed.error();
      EXPECT_EQ(read_file(exe_), fixture("package.bin"));
    } else {
      ASSERT_FALSE(installed.has_value()) << c.what;
      // The error names the offered version, not the signed one.
      EXPECT_EQ(installed.error(),
                "La firma no corresponde a la versión ofrecida (" + c.offered + "). No se ha instalado nada.")
          << c.what;
      expect_nothing_installed();
    }
  }
}

// The first download through /flaky fails and the second, with the same rid, succeeds. A failed
// install therefore keeps the offer and needs no new check.
TEST_F(UpdaterServer, AFailedInstallCanBeRetriedWithTheSameUpdate) {
  Updater updater(settings(manifest_url("0.6.0", "x", "package.bin.minisig", "&package_path=%2Fflaky%2Fpackage.bin")));
  auto offer = updater.check();
  ASSERT_TRUE(offer && *offer);
  Recorded first;
  ASSERT_FALSE(updater.download_and_install((*offer)->rid, recorder(first)).has_value());
  expect_nothing_installed();
  Recorded second;
  auto installed = updater.download_and_install((*offer)->rid, recorder(second));
  ASSERT_TRUE(installed.has_value()) << installed.error();
  EXPECT_EQ(read_file(exe_), fixture("package.bin"));
}

// A packaged install (/usr/bin/velmo with the package's marker in /usr/share/velmo): the check
// still offers the release, marked for the package manager, and the install downloads and
// replaces nothing.
TEST_F(UpdaterServer, APackagedInstallLeavesTheInstallToThePackageManager) {
  // The marker sits in share/velmo next to the executable's bin folder. Before it exists the
  // executable is not treated as packaged, and exe_ in the plain app folder never is.
  const fs::path usr = app_dir_ / "usr";
  fs::create_directories(usr / "bin");
  const fs::path packaged = usr / "bin" / "velmo";
  std::ofstream(packaged) << "packaged build";
  EXPECT_FALSE(installed_by_package_manager(packaged));
  fs::create_directories(usr / "share" / "velmo");
  std::ofstream(usr / "share" / "velmo" / "installed-by-package-manager") << "velmo\n";
  EXPECT_TRUE(installed_by_package_manager(packaged));
  EXPECT_FALSE(installed_by_package_manager(exe_));

  // The settings carry the packaged path and the detection result as package_managed.
  auto s = settings(manifest_url("0.6.0"));
  s.executable = packaged;
  s.package_managed = installed_by_package_manager(packaged);
  Updater updater(s);
  // check_json returns the offer as JSON text. Here it keeps the version and adds packageManager
  // set to true.
  auto offer = updater.check_json();
  ASSERT_TRUE(offer.has_value()) << offer.error();
  EXPECT_NE(offer->find(R"("version":"0.6.0")"), std::string::npos) << *offer;
  EXPECT_NE(offer->find(R"("packageManager":true)"), std::string::npos) << *offer;
  Recorded r;
  // The install is refused before any download starts, so the recorder stays empty and the
  // packaged file keeps its content.
  auto installed = updater.download_and_install(1, recorder(r));
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "Velmo se instaló con un paquete del sistema: actualiza con el gestor de paquetes.");
  EXPECT_TRUE(r.events.empty());
  EXPECT_EQ(read_file(packaged), "packaged build");
  EXPECT_EQ(folder_entries(usr / "bin"), std::vector<std::string>{"velmo"});

  // Any other install is offered as before, without the mark.
  Updater own(settings(manifest_url("0.6.0")));
  auto plain = own.check_json();
  ASSERT_TRUE(plain.has_value()) << plain.error();
  EXPECT_EQ(plain->find("packageManager"), std::string::npos) << *plain;
}

// No check has run on this Updater, so no update number is known. Number 42 is refused before any
// download starts.
TEST_F(UpdaterServer, UnknownUpdateNumberIsRefused) {
  Updater updater(settings(manifest_url("0.6.0")));
  Recorded r;
  auto installed = updater.download_and_install(42, recorder(r));
  ASSERT_FALSE(installed.has_value());
  EXPECT_EQ(installed.error(), "No hay ninguna actualización con el número 42.");
  EXPECT_TRUE(r.events.empty());
}

// The folder is made read-only, and the install must notice this before downloading, so no event
// is recorded.
TEST_F(UpdaterServer, UnwritableFolderFailsBeforeDownloading) {
  auto s = settings(manifest_url("0.6.0"));
  fs::permissions(app_dir_, fs::perms(0555));
  bool still_writable = access(app_dir_.c_str(), W_OK) == 0;  // root ignores the mode bits
  if (still_writable) s.executable = "/proc/self/velmo";      // a folder that no one can write
  Updater updater(s);
  auto offer = updater.check();
  ASSERT_TRUE(offer && *offer);
  Recorded r;
  auto installed = updater.download_and_install((*offer)->rid, recorder(r));
  ASSERT_FALSE(installed.has_value());
  // The error names the folder of whichever executable the settings end with: the app folder, or
  // /proc/self when running as root.
  std::string folder = s.executable.parent_path().string();
  EXPECT_EQ(installed.error().rfind("No se puede escribir en la carpeta de la aplicación " + folder + ": ", 0), 0u)
      << installed.error();
  EXPECT_TRUE(r.events.empty());
  expect_nothing_installed();
}

}  // namespace
