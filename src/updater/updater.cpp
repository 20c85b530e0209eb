/*
 * Turns the "updater" configuration into settings, serializes offers and download events as JSON,
 * and runs checks and installs. check() walks the endpoints, selects a newer release from the
 * first manifest received and stores it in releases_ under a new rid, guarded by releases_mutex_.
 * install() needs a rid from an earlier check. It copies that release and then, holding
 * install_mutex_, stages the download, verifies the signature and the signed release, and
 * installs. installing_ is set only around the final install step, which lets the shell service
 * refuse to close meanwhile.
 */
#include "updater/updater.hpp"

#include <algorithm>

#include "common/json_writer.hpp"
#include "common/text.hpp"
#include "os/os_error.hpp"
#include "os/running_executable.hpp"

namespace velmo::updater {

std::expected<UpdaterSettings, std::string> updater_settings_from_config(const nlohmann::json& section,
                                                                         std::string current_version) {
  const std::string bad = "La configuración del actualizador no es válida.";
  // Every malformed field yields the same generic message, with no detail.
  if (!section.is_object()) return std::unexpected(bad);
  UpdaterSettings settings;
  auto endpoints = section.find("endpoints");
  // An empty endpoint list is accepted here, and check() reports it later.
  if (endpoints == section.end() || !endpoints->is_array()) return std::unexpected(bad);
  for (const auto& e : *endpoints) {
    if (!e.is_string()) return std::unexpected(bad);
    settings.endpoints.push_back(e.get<std::string>());
  }
  auto pubkey = section.find("pubkey");
  if (pubkey == section.end() || !pubkey->is_string()) return std::unexpected(bad);
  settings.pubkey = pubkey->get<std::string>();
  if (auto windows = section.find("windows"); windows != section.end() && windows->is_object()) {
    // The windows install mode is optional, and a value of the wrong type is ignored instead of
    // rejected.
    if (auto mode = windows->find("installMode"); mode != windows->end() && mode->is_string())
      settings.windows_install_mode = mode->get<std::string>();
  }
  settings.current_version = std::move(current_version);
  auto exe = os::running_executable();
  // If the executable cannot be found, executable stays empty and package_managed stays false, so
  // install() fails later while check() still works.
  if (exe) {
    settings.executable = *exe;
    settings.package_managed = installed_by_package_manager(*exe);
  }
  return settings;
}

namespace {

// The file a system package installs beside its files (the .deb: /usr/share/velmo/), found from
// the executable's folder: <folder>/../share/velmo/installed-by-package-manager.
std::filesystem::path package_manager_marker(const std::filesystem::path& executable) {
  // For example, /usr/bin/velmo gives /usr/share/velmo/installed-by-package-manager.
  return executable.parent_path().parent_path() / "share" / "velmo" / "installed-by-package-manager";
}

}  // namespace

bool installed_by_package_manager(const std::filesystem::path& executable) {
  std::error_code ec;
  // The error_code overload turns a filesystem error into false instead of an exception.
  return std::filesystem::is_regular_file(package_manager_marker(executable), ec);
}

std::string download_event_json(const DownloadEvent& event) {
  common::JsonWriter w;
  w.begin_object().key("event");
  switch (event.kind) {
    case DownloadEvent::Kind::started:
      w.string("Started").key("data").begin_object().key("contentLength");
      if (event.value)
        w.number(*event.value);
      else
        w.null();
      w.end_object();
      break;
    case DownloadEvent::Kind::progress:
      // A progress event without a value reports a chunk length of 0.
      w.string("Progress").key("data").begin_object().key("chunkLength").number(event.value.value_or(0)).end_object();
      break;
    case DownloadEvent::Kind::finished:
      w.string("Finished");
      break;
  }
  w.end_object();
  return std::move(w).take();
}

std::string update_offer_json(const UpdateOffer& offer) {
  // ordered_json keeps the keys in the order written here.
  nlohmann::ordered_json record;
  record["rid"] = offer.rid;
  record["currentVersion"] = offer.current_version;
  record["version"] = offer.version;
  record["date"] = offer.date ? nlohmann::ordered_json(*offer.date) : nlohmann::ordered_json(nullptr);
  record["body"] = offer.body;
  record["rawJson"] = offer.raw;
  if (offer.package_managed) record["packageManager"] = true;
  // The replace handler writes invalid UTF-8 in release notes as replacement characters instead of
  // throwing.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Updater::Updater(UpdaterSettings settings) : settings_(std::move(settings)) {
  // For example, current version 1.4.0 gives the user agent "Velmo/1.4.0".
  settings_.https.user_agent = "Velmo/" + settings_.current_version;
}

std::expected<std::optional<UpdateOffer>, std::string> Updater::check() {
  if (settings_.endpoints.empty())
    return std::unexpected(std::string("No hay ninguna dirección de actualizaciones configurada."));
  std::string last_error;
  // Endpoints are tried in order; the first one that answers decides.
  for (const std::string& endpoint : settings_.endpoints) {
    auto response = https_get(endpoint, settings_.https, settings_.manifest_limits);
    if (!response) {
      last_error = response.error();
      // Only a failed request moves on to the next endpoint. If every endpoint fails, the last
      // error is returned.
      continue;
    }
    if (response->status == 204) return std::optional<UpdateOffer>();
    auto manifest = parse_manifest(response->body);
    // The first endpoint that answers decides, so a bad manifest or release is returned as an
    // error, not retried elsewhere.
    if (!manifest) return std::unexpected(manifest.error());
    auto release = select_release(*manifest, settings_.current_version, settings_.platform);
    if (!release) return std::unexpected(release.error());
    if (!*release) return std::optional<UpdateOffer>();
    UpdateOffer offer{0,
                      settings_.current_version,
                      (*release)->version,
                      (*release)->date,
                      (*release)->notes,
                      (*release)->raw,
                      settings_.package_managed};
    std::lock_guard lock(releases_mutex_);
    // The rid is given out under the lock, so concurrent checks never share a number. Numbers
    // start at 1, so the placeholder 0 never names a release.
    offer.rid = next_rid_++;
    releases_.emplace(offer.rid, std::move(**release));
    return std::optional<UpdateOffer>(std::move(offer));
  }
  return std::unexpected(last_error);
}

std::expected<std::string, std::string> Updater::check_json() {
  auto offer = check();
  if (!offer) return std::unexpected(offer.error());
  return *offer ? update_offer_json(**offer) : std::string("null");
}

std::expected<InstallOutcome, std::string> Updater::download_and_install(
    uint64_t rid, const std::function<void(const DownloadEvent&)>& on_event) {
  auto installed = install(rid, on_event);
  if (!installed) return std::unexpected(std::move(installed.error().text));
  return *installed;
}

std::expected<InstallOutcome, InstallFailure> Updater::install(
    uint64_t rid, const std::function<void(const DownloadEvent&)>& on_event) {
  // Plain failures mean the update could not be had. not_authentic marks a package that was
  // downloaded but failed its signature checks.
  const auto failed = [](std::string text) { return std::unexpected(InstallFailure{std::move(text)}); };
  const auto not_authentic = [](std::string text) { return std::unexpected(InstallFailure{std::move(text), true}); };
  // The package manager owns a packaged install's files: nothing is downloaded or replaced.
  if (settings_.package_managed) return failed(std::string(kUpdateWithPackageManager));
  std::optional<Release> release;
  {
    std::lock_guard lock(releases_mutex_);
    // The release is copied out, so the lock is not held during the long download.
    if (auto it = releases_.find(rid); it != releases_.end()) release = it->second;
  }
  if (!release)
    return failed(common::format_template("No hay ninguna actualización con el número {}.", {std::to_string(rid)}));
  auto key = parse_public_key(settings_.pubkey);
  if (!key) return failed(key.error());
  if (settings_.executable.empty()) return failed("No se sabe qué archivo reemplazar con la actualización.");

  // The legacy signature form is checked with the whole package in memory.
  HttpsLimits limits = settings_.package_limits;
  // For example, with the default 512 MiB package limit, a legacy signature lowers the cap to
  // kLegacyMaxBytes whenever that is smaller.
  if (!release->signature.prehashed) limits.max_bytes = std::min(limits.max_bytes, kLegacyMaxBytes);

  // A second install of any rid waits here until the first has staged, verified and installed.
  std::lock_guard install_lock(install_mutex_);
  auto staged = StagedPackage::create(settings_.executable, settings_.windows_install_mode);
  if (!staged) return failed(staged.error());
  std::string write_error;
  auto downloaded = https_download(
      release->url, settings_.https, limits,
      [&](std::optional<uint64_t> length) {
        on_event({DownloadEvent::Kind::started, length});
      },
      [&](std::string_view chunk) {
        if (auto written = staged->append(chunk); !written) {
          write_error = written.error();
          // Returning false stops the download, and the saved text explains why.
          return false;
        }
        on_event({DownloadEvent::Kind::progress, chunk.size()});
        return true;
      });
  // A refused chunk also makes the download fail, so the write error is checked first to keep the
  // more specific message.
  if (!write_error.empty()) return failed(write_error);
  if (!downloaded) return failed(downloaded.error());
  // Finished is sent only after a complete download, before verification.
  on_event({DownloadEvent::Kind::finished, std::nullopt});
  // A verification failure returns before installing; the staged package is neither installed nor
  // used.
  if (auto verified = staged->verify(*key, release->signature); !verified) return not_authentic(verified.error());
  // Even a valid signature must have been made for this release, this platform and this current
  // version. Otherwise the package counts as not authentic.
  if (auto signed_for = check_signed_release(release->signature.trusted_comment, release->version, settings_.platform,
                                             settings_.current_version);
      !signed_for)
    return not_authentic(signed_for.error());
  // installing_ covers only the install step, which is the window in which the shell service
  // refuses to close.
  installing_ = true;
  auto installed = staged->install();
  installing_ = false;
  if (!installed) return failed(installed.error());
  return *installed;
}

}  // namespace velmo::updater
