#pragma once
// The release manifest that the update endpoint serves:
//   {"version": "0.6.0", "notes": "...", "pub_date": "2026-01-01T00:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<minisig, base64>"}}}
// and the choice of the release this build should be offered.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "updater/minisign.hpp"

namespace velmo::updater {

struct PlatformPackage {
  std::string url;
  std::string signature;
};

struct Manifest {
  std::string version;
  std::string notes;                    // "" when absent
  std::optional<std::string> pub_date;  // absent or null: none
  std::map<std::string, PlatformPackage> platforms;
  nlohmann::json raw;  // the fields above as JSON; nothing else of the document is kept
};

// Refuses a body that is not such a manifest or that nests deeper than 32 levels.
std::expected<Manifest, std::string> parse_manifest(std::string_view body);

// What a check offers: a release strictly newer than the running one, for this platform.
struct Release {
  std::string version;
  std::string notes;
  std::optional<std::string> date;
  std::string url;
  Signature signature;
  nlohmann::json raw;
};

// nullopt when the manifest offers nothing newer or nothing for this platform; an error when
// the offered entry cannot be used (bad version, non-HTTPS package, unreadable signature).
std::expected<std::optional<Release>, std::string> select_release(const Manifest& manifest,
                                                                  std::string_view current_version,
                                                                  std::string_view platform);

// The manifest's "version" is not signed; the signature's trusted comment is. A release signs
// "velmo <version> <platform>" (minisign -t), so a package signed for another version or platform
// (an older build, another platform's package, a test file) cannot be offered as this update.
// Called once the signature has verified: the comment must be exactly that text for the offered
// version and this platform, and the version newer than the running one. The error reads
// "La firma no corresponde a la versión ofrecida (<version>). No se ha instalado nada.".
std::expected<void, std::string> check_signed_release(std::string_view trusted_comment,
                                                      std::string_view offered_version, std::string_view platform,
                                                      std::string_view current_version);

// The manifest's key for the platform this program was built for, e.g. "linux-x86_64".
std::string current_platform();

// True when the URL's scheme is https (compared without regard to case).
bool is_https_url(std::string_view url);

}  // namespace velmo::updater
