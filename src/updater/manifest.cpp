/*
 * Reads the update manifest from JSON and decides what, if anything, to offer. parse_manifest
 * bounds nesting, checks the required shape and keeps only the release fields in raw.
 * select_release compares versions, picks the entry for the given platform and parses its
 * signature. check_signed_release ties a signature's trusted comment to the offered version and
 * platform. is_https_url guards package addresses, and current_platform builds a platform key from
 * the build target.
 */
#include "updater/manifest.hpp"

#include <algorithm>

#include "common/text.hpp"
#include "common/semver.hpp"

namespace velmo::updater {
namespace {

std::unexpected<std::string> bad_manifest(std::string_view why) {
  return std::unexpected(common::format_template("El manifiesto de actualización no es válido: {}", {why}));
}

// The manifest is read before anything is verified, so its shape is bounded: deeper values
// (however they are nested) are refused while reading, before any tree of them is built or copied.
constexpr int max_nesting = 32;

// Only the fields that a release is made of, so nothing else of the document is kept or copied.
nlohmann::json kept_fields(const Manifest& m) {
  nlohmann::json platforms = nlohmann::json::object();
  for (const auto& [name, package] : m.platforms) {
    platforms[name] = {{"url", package.url}, {"signature", package.signature}};
  }
  nlohmann::json kept = {{"version", m.version}, {"notes", m.notes}, {"platforms", std::move(platforms)}};
  kept["pub_date"] = m.pub_date ? nlohmann::json(*m.pub_date) : nlohmann::json(nullptr);
  return kept;
}

}  // namespace

std::expected<Manifest, std::string> parse_manifest(std::string_view body) {
  // The JSON reader stops at a raw NUL and would take the text before it as the whole manifest.
  if (body.find('\0') != std::string_view::npos) return bad_manifest("no es JSON");
  bool too_deep = false;
  const nlohmann::json::parser_callback_t bound = [&too_deep](int depth, nlohmann::json::parse_event_t event,
                                                              nlohmann::json&) {
    const bool opens =
        event == nlohmann::json::parse_event_t::object_start || event == nlohmann::json::parse_event_t::array_start;
    // The callback sees each event with its depth. An object or array opening at depth 32 or more,
    // the 33rd nested level, sets too_deep. From then on it returns false, which discards what is
    // being read.
    if (opens && depth >= max_nesting) too_deep = true;
    return !too_deep;
  };
  // Passing false for allow_exceptions makes malformed text give a discarded value instead of
  // throwing.
  nlohmann::json doc = nlohmann::json::parse(body, bound, false);
  // This is checked before is_discarded because a depth refusal may leave a partial or discarded
  // document, and the depth reason is the more precise one.
  if (too_deep) return bad_manifest("anida más de " + std::to_string(max_nesting) + " niveles");
  if (doc.is_discarded()) return bad_manifest("no es JSON");
  if (!doc.is_object()) return bad_manifest("no es un objeto JSON");
  Manifest m;
  auto version = doc.find("version");
  if (version == doc.end() || !version->is_string()) return bad_manifest("falta \"version\"");
  m.version = version->get<std::string>();
  // A null notes or pub_date counts as absent; any other type that is not a string is refused.
  if (auto notes = doc.find("notes"); notes != doc.end() && !notes->is_null()) {
    if (!notes->is_string()) return bad_manifest("\"notes\" no es un texto");
    m.notes = notes->get<std::string>();
  }
  if (auto date = doc.find("pub_date"); date != doc.end() && !date->is_null()) {
    if (!date->is_string()) return bad_manifest("\"pub_date\" no es un texto");
    m.pub_date = date->get<std::string>();
  }
  auto platforms = doc.find("platforms");
  if (platforms == doc.end() || !platforms->is_object()) return bad_manifest("falta \"platforms\"");
  // Every entry, not only the one for this machine, must have a string url and a string signature,
  // so one malformed entry rejects the whole manifest.
  for (const auto& [name, entry] : platforms->items()) {
    if (!entry.is_object()) return bad_manifest("una plataforma no es un objeto");
    auto url = entry.find("url");
    auto sig = entry.find("signature");
    if (url == entry.end() || !url->is_string() || sig == entry.end() || !sig->is_string())
      return bad_manifest("una plataforma no tiene \"url\" y \"signature\"");
    m.platforms.emplace(name, PlatformPackage{url->get<std::string>(), sig->get<std::string>()});
  }
  // raw is built from the parsed fields, not from doc, so unknown keys and their values are
  // dropped.
  m.raw = kept_fields(m);
  return m;
}

bool is_https_url(std::string_view url) {
  constexpr std::string_view prefix = "https://";
  if (url.size() <= prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), url.begin(),
                    [](char p, char c) { return p == (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c); });
}

std::expected<std::optional<Release>, std::string> select_release(const Manifest& manifest,
                                                                  std::string_view current_version,
                                                                  std::string_view platform) {
  auto offered = common::parse_semver(manifest.version);
  // A bad offered version is blamed on the manifest; a bad current version's error is returned as
  // it is.
  if (!offered) return bad_manifest(offered.error());
  auto current = common::parse_semver(current_version);
  if (!current) return std::unexpected(current.error());
  // An offered version equal to or older than the current one means no update, not an error. The
  // same holds for a missing platform below.
  if (common::compare_semver(*offered, *current) <= 0) return std::optional<Release>();
  auto entry = manifest.platforms.find(std::string(platform));
  if (entry == manifest.platforms.end()) return std::optional<Release>();
  if (!is_https_url(entry->second.url))
    return std::unexpected(common::format_template("La dirección del paquete no es HTTPS: {}", {entry->second.url}));
  auto sig = parse_signature(entry->second.signature);
  if (!sig) return std::unexpected(sig.error());
  return std::optional<Release>(
      Release{manifest.version, manifest.notes, manifest.pub_date, entry->second.url, std::move(*sig), manifest.raw});
}

std::expected<void, std::string> check_signed_release(std::string_view trusted_comment,
                                                      std::string_view offered_version, std::string_view platform,
                                                      std::string_view current_version) {
  auto mismatch = [&] {
    return std::unexpected(
        common::format_template("La firma no corresponde a la versión ofrecida ({}). No se ha instalado nada.",
                                {std::string(offered_version)}));
  };
  // The trusted comment must be exactly "velmo <version> <platform>", for example "velmo 1.4.0
  // linux-x86_64", so a signature made for another release or platform is refused.
  const std::string expected = "velmo " + std::string(offered_version) + " " + std::string(platform);
  if (trusted_comment != expected) return mismatch();
  auto offered = common::parse_semver(offered_version);
  auto current = common::parse_semver(current_version);
  // The version check is repeated here, so a signed package cannot install the same or an older
  // version. Any version that fails to parse also counts as a mismatch.
  if (!offered || !current || common::compare_semver(*offered, *current) <= 0) return mismatch();
  return {};
}

std::string current_platform() {
#if defined(_WIN32)
  std::string os = "windows";
#elif defined(__APPLE__)
  std::string os = "darwin";
#else
  std::string os = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
  return os + "-x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return os + "-aarch64";
#elif defined(__i386__) || defined(_M_IX86)
  return os + "-i686";
#else
  // Architectures not listed above get the suffix "-unknown", for example "linux-unknown".
  return os + "-unknown";
#endif
}

}  // namespace velmo::updater
