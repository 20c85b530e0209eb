#pragma once
// The updater's cases that Linux (https_test.cpp) and Windows (windows/updater_windows_test.cpp)
// both run against their local HTTPS server: what a check offers, what it refuses, and downloads
// that fail and install nothing. Each platform's test adds the rows only it has.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "updater/updater.hpp"

namespace velmo::updater_test {

// How the platform's test names its server's pages.
struct ServerPages {
  std::string base;       // the HTTPS base
  std::string http_base;  // the same server's plain HTTP base
  // The manifest page: version, package, signature file, extra query.
  std::function<std::string(const std::string&, const std::string&, const std::string&, const std::string&)>
      manifest_url;
  std::string signature;       // this platform's signature of package.bin
  std::string manifest_query;  // what a manifest query starts with on this platform ("" or "platform=...&")
  // The end of the failure texts of a redirect that leaves HTTPS and of a missing page: the
  // updater's own words on Windows, libcurl's on Linux ("": only the start is checked there).
  std::string http_redirect_reason;
  std::string missing_page_reason;
};

// The query as one percent-encoded value of another query.
inline std::string encoded(const std::string& query) {
  std::string out;
  for (char c : query) {
    switch (c) {
      case '=':
        out += "%3D";
        break;
      case '&':
        out += "%26";
        break;
      case ':':
        out += "%3A";
        break;
      case '/':
        out += "%2F";
        break;
      case '?':
        out += "%3F";
        break;
      default:
        out += c;
    }
  }
  return out;
}

struct OfferCase {
  std::string endpoint;
  std::optional<std::string> offered;  // nullopt: no update
};

inline std::vector<OfferCase> offer_cases(const ServerPages& pages) {
  const auto manifest = [&](const std::string& version) {
    return pages.manifest_url(version, "package.bin", pages.signature, "");
  };
  const std::string release = pages.manifest_query + "version=0.7.0&package=package.bin&sig=package.bin.minisig";
  return {
      {manifest("0.6.0"), "0.6.0"},
      {manifest("0.5.5-rc.1"), "0.5.5-rc.1"},
      {manifest("0.5.4"), std::nullopt},
      {manifest("0.5.3"), std::nullopt},
      {pages.base + "/none", std::nullopt},
      // A redirect that stays on HTTPS is followed.
      {pages.base + "/redirect?to=" + encoded("/manifest.json?" + release), "0.7.0"},
      // A relative one too, even with "://" in its query.
      {pages.base + "/redirect?relative=1&to=" + encoded("/manifest.json?" + release + "&from=https://example.test/"),
       "0.7.0"},
  };
}

template <typename MakeSettings>
void expect_offers(const std::vector<OfferCase>& cases, MakeSettings settings) {
  for (const auto& c : cases) {
    updater::Updater updater(settings(c.endpoint));
    auto offer = updater.check();
    ASSERT_TRUE(offer.has_value()) << c.endpoint << ": " << offer.error();
    ASSERT_EQ(offer->has_value(), c.offered.has_value()) << c.endpoint;
    if (c.offered) {
      EXPECT_EQ((*offer)->version, *c.offered);
      EXPECT_EQ((*offer)->current_version, "0.5.4");
      EXPECT_EQ((*offer)->body, "Notas de la versión");
      EXPECT_EQ((*offer)->date, "2026-12-01T10:00:00Z");
    }
  }
}

struct RefusedCheckCase {
  std::string endpoint;
  std::string error_start;
};

inline std::vector<RefusedCheckCase> refused_check_cases(const ServerPages& pages) {
  const std::string http_redirect = pages.base + "/redirect?scheme=http&to=%2Fnone";
  return {
      {pages.base + "/bad.json", "El manifiesto de actualización no es válido: no es JSON"},
      {pages.manifest_url("0.6.0", "package.bin", "package.bin.minisig", "&scheme=http"),
       "La dirección del paquete no es HTTPS: http://127.0.0.1:"},
      {http_redirect, "No se pudo descargar " + http_redirect + ": " + pages.http_redirect_reason},
      {pages.http_base + "/none", "La dirección no es HTTPS: " + pages.http_base + "/none"},
      {pages.base + "/missing", "No se pudo descargar " + pages.base + "/missing: " + pages.missing_page_reason},
  };
}

template <typename MakeSettings>
void expect_refused_checks(const std::vector<RefusedCheckCase>& cases, MakeSettings settings) {
  for (const auto& c : cases) {
    updater::Updater updater(settings(c.endpoint));
    auto offer = updater.check();
    ASSERT_FALSE(offer.has_value()) << c.endpoint;
    EXPECT_EQ(offer.error().rfind(c.error_start, 0), 0u) << offer.error();
  }
}

struct FailedDownloadCase {
  std::string endpoint;
  std::string error_start;
  uint64_t max_bytes = uint64_t(512) << 20;
  std::chrono::seconds total_timeout{1800};
  std::chrono::seconds stall_timeout{60};
};

inline std::vector<FailedDownloadCase> failed_download_cases(const ServerPages& pages) {
  const auto manifest = [&](const std::string& package, const std::string& signature, const std::string& extra) {
    return pages.manifest_url("0.6.0", package, signature, extra);
  };
  return {
      {manifest("package.tampered.bin", pages.signature, ""), "La firma del paquete no es válida."},
      {manifest("package.truncated.bin", pages.signature, ""), "La firma del paquete no es válida."},
      {manifest("package.bin", "package.bin.other-key.minisig", ""), "El paquete está firmado con otra clave."},
      {manifest("package.bin", "tampered-comment.minisig", ""), "La firma del comentario de confianza no es válida."},
      {manifest("x", pages.signature, "&package_path=%2Fredirect%3Fscheme%3Dhttp%26to%3D%252Ffiles%252Fpackage.bin"),
       "No se pudo descargar " + pages.base + "/redirect"},
      {manifest("x", pages.signature, "&package_path=%2Ffiles%2Fmissing.bin"),
       "No se pudo descargar " + pages.base + "/files/missing.bin"},
      {manifest("package.bin", pages.signature, ""),
       "La respuesta de " + pages.base + "/files/package.bin supera el tamaño máximo de 100 bytes.", 100},
      // /slow takes about 3 s in all: the time bound ends it.
      {manifest("x", pages.signature, "&package_path=%2Fslow%2Fpackage.bin"),
       "No se pudo descargar " + pages.base + "/slow/package.bin: ", uint64_t(512) << 20, std::chrono::seconds(1)},
  };
}

// Each download fails with a text that starts as the case says, and nothing_installed(endpoint)
// then checks the app folder.
template <typename MakeSettings, typename NothingInstalled>
void expect_failed_downloads(const std::vector<FailedDownloadCase>& cases, MakeSettings settings,
                             NothingInstalled nothing_installed) {
  for (const auto& c : cases) {
    auto s = settings(c.endpoint);
    s.package_limits.max_bytes = c.max_bytes;
    s.package_limits.total_timeout = c.total_timeout;
    s.package_limits.stall_timeout = c.stall_timeout;
    updater::Updater updater(s);
    auto offer = updater.check();
    ASSERT_TRUE(offer && *offer) << c.endpoint;
    auto installed = updater.download_and_install((*offer)->rid, [](const updater::DownloadEvent&) {});
    ASSERT_FALSE(installed.has_value()) << c.endpoint;
    EXPECT_EQ(installed.error().rfind(c.error_start, 0), 0u) << installed.error();
    nothing_installed(c.endpoint);
  }
}

}  // namespace velmo::updater_test
