#pragma once
// The updater service behind "plugin:updater|check" and "plugin:updater|download_and_install".
// A check reads the release manifest from the configured endpoint and offers a strictly newer
// release for this platform; the offer is kept under a resource number ("rid") so that the page
// can install it, and retry the install after a failure, by that number. An install downloads
// the package with progress events, verifies its minisign signature against the configured public
// key and only then installs it (package_install.hpp). Safe to call from several threads.
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "updater/https_client.hpp"
#include "updater/manifest.hpp"
#include "updater/package_install.hpp"

namespace velmo::updater {

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string windows_install_mode;
  std::string current_version;
  std::string platform = current_platform();
  // The file an install replaces: the running executable.
  std::filesystem::path executable;
  // Installed by the system's package manager (see installed_by_package_manager): the updater
  // still tells of a newer release but installs nothing itself.
  bool package_managed = false;
  HttpsSettings https;
  HttpsLimits manifest_limits{std::chrono::seconds(20), std::chrono::seconds(30), std::chrono::seconds(20), 1, 1 << 20};
  // A package must keep coming at 10 KiB/s at least (over any minute): a drip-fed one would hold
  // the install for the whole half hour.
  HttpsLimits package_limits{std::chrono::seconds(20), std::chrono::seconds(1800), std::chrono::seconds(60), 10 * 1024,
                             uint64_t(512) << 20};
};

// The configuration's "updater" section: {"endpoints": [url], "pubkey": text,
// "windows": {"installMode": text}}; the executable is the running one.
std::expected<UpdaterSettings, std::string> updater_settings_from_config(const nlohmann::json& section,
                                                                         std::string current_version);

// True when a system package (the .deb) installed the executable: its marker file
// <folder>/../share/velmo/installed-by-package-manager is there.
bool installed_by_package_manager(const std::filesystem::path& executable);

// What a packaged install says instead of installing an update.
inline constexpr const char* kUpdateWithPackageManager =
    "Velmo se instaló con un paquete del sistema: actualiza con el gestor de paquetes.";

struct DownloadEvent {
  enum class Kind { started, progress, finished };
  Kind kind;
  // Started: the announced length (nullopt when the server gave none); Progress: the chunk length.
  std::optional<uint64_t> value;
};

// {"event":"Started","data":{"contentLength":n|null}}, {"event":"Progress","data":{"chunkLength":n}},
// {"event":"Finished"}.
std::string download_event_json(const DownloadEvent& event);

struct UpdateOffer {
  uint64_t rid = 0;
  std::string current_version;
  std::string version;
  std::optional<std::string> date;
  std::string body;
  nlohmann::json raw;
  bool package_managed = false;
};

// {"rid","currentVersion","version","date","body","rawJson"}, and "packageManager": true when the
// update is for the package manager to install.
std::string update_offer_json(const UpdateOffer& offer);

// Why an install did not happen. `not_authentic`: the package was downloaded but its signature
// does not prove it is the offered release of ours, so it was not installed.
struct InstallFailure {
  std::string text;
  bool not_authentic = false;
};

class Updater {
 public:
  explicit Updater(UpdaterSettings settings);

  // nullopt when there is nothing newer (including a 204 answer of the endpoint).
  std::expected<std::optional<UpdateOffer>, std::string> check();

  std::expected<InstallOutcome, InstallFailure> install(uint64_t rid,
                                                        const std::function<void(const DownloadEvent&)>& on_event);
  // The same, with the failure's text only.
  std::expected<InstallOutcome, std::string> download_and_install(
      uint64_t rid, const std::function<void(const DownloadEvent&)>& on_event);

  // True while an installer runs (Windows): closing Velmo then waits until it has ended.
  bool installing() const { return installing_; }

  // The check's answer as JSON text: "null" or the offer's record.
  std::expected<std::string, std::string> check_json();

  const UpdaterSettings& settings() const { return settings_; }

 private:
  UpdaterSettings settings_;
  std::mutex releases_mutex_;
  uint64_t next_rid_ = 1;
  std::map<uint64_t, Release> releases_;
  // One install at a time: they would replace the same file.
  std::mutex install_mutex_;
  std::atomic<bool> installing_{false};
};

}  // namespace velmo::updater
