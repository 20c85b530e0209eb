/*
 * Tests the manifest layer with no network involved. parse_manifest reads a JSON document into a
 * release with per-platform URLs and signatures. select_release picks this platform's entry only
 * when its version is strictly newer and its URL and signature are usable. check_signed_release
 * matches a verified trusted comment against the offered version, the platform and the running
 * version. The manifests are built with the fixture's real minisig text, so the signature format
 * checks pass.
 */
#include "updater/manifest.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

using namespace velmo::updater;

namespace {

// Reads the fixture signature as raw bytes. The package itself is never read, since only the
// signature's format matters here.
std::string signature_text() {
  std::ifstream in(std::string(VELMO_UPDATER_FIXTURES) + "/package.bin.minisig", std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Builds a manifest with a single platform entry. The url and platform arguments vary so the
// scheme check and the platform match can be tested.
std::string manifest(const std::string& version, const std::string& url = "https://example.test/velmo-0.6.0",
                     const std::string& platform = "linux-x86_64") {
  nlohmann::json doc = {{"version", version},
                        {"notes", "Arreglos"},
                        {"pub_date", "2026-12-01T10:00:00Z"},
                        {"platforms", {{platform, {{"url", url}, {"signature", signature_text()}}}}}};
  return doc.dump();
}

TEST(Manifest, ReadsTheReleaseFields) {
  auto m = parse_manifest(manifest("0.6.0"));
  ASSERT_TRUE(m.has_value()) << m.error();
  EXPECT_EQ(m->version, "0.6.0");
  EXPECT_EQ(m->notes, "Arreglos");
  EXPECT_EQ(m->pub_date, "2026-12-01T10:00:00Z");
  ASSERT_EQ(m->platforms.count("linux-x86_64"), 1u);
  EXPECT_EQ(m->platforms.at("linux-x86_64").url, "https://example.test/velmo-0.6.0");
  // raw holds the release fields as JSON alongside the typed ones.
  EXPECT_EQ(m->raw.at("version"), "0.6.0");
}

// Only the fields of a release are kept: nothing else of the document travels on with the offer.
TEST(Manifest, KeepsOnlyTheFieldsOfARelease) {
  auto m = parse_manifest(R"({"version":"0.6.0","extra":{"a":[[[1]]]},"platforms":{"linux-x86_64":)"
                          R"({"url":"https://a/b","signature":"s","size":7}}})");
  ASSERT_TRUE(m.has_value()) << m.error();
  // The unknown extra key and the per-platform size field are dropped. notes and pub_date appear
  // with defaults, empty text and null, even though the document lacks them.
  EXPECT_EQ(m->raw, nlohmann::json::parse(R"({"version":"0.6.0","notes":"","pub_date":null,)"
                                          R"("platforms":{"linux-x86_64":{"url":"https://a/b","signature":"s"}}})"));
}

TEST(Manifest, OptionalFieldsMayBeMissingOrNull) {
  // A null notes reads as empty text, and an empty platforms object is accepted when parsing. The
  // platform is looked up only in select_release.
  auto m = parse_manifest(R"({"version":"1.0.0","notes":null,"platforms":{}})");
  ASSERT_TRUE(m.has_value()) << m.error();
  EXPECT_EQ(m->notes, "");
  EXPECT_FALSE(m->pub_date.has_value());
  EXPECT_TRUE(m->platforms.empty());
}

TEST(Manifest, RefusesMalformedDocuments) {
  const std::string prefix = "El manifiesto de actualización no es válido: ";
  struct Case {
    const char* body;
    const char* why;
  };
  // version must be text and platforms must be an object. A numeric version or an array of
  // platforms is reported as missing.
  const Case cases[] = {
      {"", "no es JSON"},
      {"{\"version\": \"0.6.0\",", "no es JSON"},
      {"<html>", "no es JSON"},
      {"[1, 2]", "no es un objeto JSON"},
      {R"({"platforms":{}})", "falta \"version\""},
      {R"({"version":6,"platforms":{}})", "falta \"version\""},
      {R"({"version":"0.6.0"})", "falta \"platforms\""},
      {R"({"version":"0.6.0","platforms":[]})", "falta \"platforms\""},
      {R"({"version":"0.6.0","notes":5,"platforms":{}})", "\"notes\" no es un texto"},
      {R"({"version":"0.6.0","pub_date":{},"platforms":{}})", "\"pub_date\" no es un texto"},
      {R"({"version":"0.6.0","platforms":{"linux-x86_64":"x"}})", "una plataforma no es un objeto"},
      {R"({"version":"0.6.0","platforms":{"linux-x86_64":{"url":"https://a/b"}}})",
       "una plataforma no tiene \"url\" y \"signature\""},
  };
  // About 90 KB nested 45,000 levels deep (well under the size limit) used to overflow the stack
  // when the release was selected; such a document is refused while it is read.
  const std::string deep =
      R"({"version":"9.0.0","platforms":{},"x":)" + std::string(45000, '[') + std::string(45000, ']') + "}";
  // Builds 45,000 nested one-key objects, to show that object depth is limited as well as array
  // depth.
  const std::string deep_objects = R"({"version":"9.0.0","platforms":{},"x":)" + [] {
    std::string nested;
    for (int i = 0; i < 45000; ++i) nested += R"({"a":)";
    return nested + "1" + std::string(45000, '}');
  }() + "}";
  // Thirty nested arrays inside the top object stay below the 32-level limit that the error names.
  const std::string just_deep_enough =
      R"({"version":"9.0.0","platforms":{},"x":)" + std::string(30, '[') + std::string(30, ']') + "}";
  EXPECT_TRUE(parse_manifest(just_deep_enough).has_value());
  // Arrays and objects both count as nesting, and either kind of excess depth gets the same text.
  for (const auto* body : {&deep, &deep_objects}) {
    auto m = parse_manifest(*body);
    ASSERT_FALSE(m.has_value());
    EXPECT_EQ(m.error(), prefix + "anida más de 32 niveles");
  }
  for (const auto& c : cases) {
    auto m = parse_manifest(c.body);
    ASSERT_FALSE(m.has_value()) << c.body;
    EXPECT_EQ(m.error(), prefix + c.why) << c.body;
  }
  // A valid manifest followed by a raw NUL and more bytes is not JSON as a whole.
  using namespace std::string_literals;
  // The NUL follows a complete object. A reader that stopped at the end of the object or at the
  // NUL would accept it, but the whole string must be JSON.
  const std::string with_nul = R"({"version":"9.0.0","platforms":{}})"s + '\0' + "junk";
  auto m = parse_manifest(with_nul);
  ASSERT_FALSE(m.has_value());
  EXPECT_EQ(m.error(), prefix + "no es JSON");
}

TEST(Manifest, OffersOnlyAStrictlyNewerReleaseForThisPlatform) {
  struct Case {
    std::string body;
    bool offered;
  };
  // 0.5.10 beats 0.5.4 numerically, and a leading v is accepted. A pre-release of a higher patch
  // counts as newer. Build metadata (+rebuild) ranks equal to 0.5.4, and 0.5.4-rc.1 ranks below
  // it.
  const Case cases[] = {
      {manifest("0.6.0"), true},        {manifest("0.5.5"), true},
      {manifest("0.5.5-beta.1"), true}, {manifest("v0.5.10"), true},
      {manifest("0.5.4"), false},       {manifest("0.5.4+rebuild"), false},
      {manifest("0.5.4-rc.1"), false},  {manifest("0.5.3"), false},
      {manifest("0.4.99"), false},      {manifest("0.6.0", "https://example.test/x", "windows-x86_64"), false},
  };
  for (const auto& c : cases) {
    auto m = parse_manifest(c.body);
    ASSERT_TRUE(m.has_value());
    // A manifest with only another platform gives an empty result, not an error, just like an
    // older version.
    auto release = select_release(*m, "0.5.4", "linux-x86_64");
    ASSERT_TRUE(release.has_value()) << release.error();
    EXPECT_EQ(release->has_value(), c.offered) << m->version;
    if (c.offered) {
      EXPECT_EQ((*release)->version, m->version);
      EXPECT_EQ((*release)->notes, "Arreglos");
      // The fixture's signature is minisign's prehashed form.
      EXPECT_TRUE((*release)->signature.prehashed);
    }
  }
}

TEST(Manifest, RefusesAnOfferItCannotUseSafely) {
  struct Case {
    std::string body;
    std::string error;
  };
  // A non-HTTPS scheme is reported with the full URL. An unreadable version is refused only at
  // selection, since parsing accepts any version text.
  const Case cases[] = {
      {manifest("0.6.0", "http://example.test/velmo"),
       "La dirección del paquete no es HTTPS: http://example.test/velmo"},
      {manifest("0.6.0", "ftp://example.test/velmo"), "La dirección del paquete no es HTTPS: ftp://example.test/velmo"},
      {manifest("0.6.0", "file:///tmp/velmo"), "La dirección del paquete no es HTTPS: file:///tmp/velmo"},
      {manifest("seis"), "El manifiesto de actualización no es válido: Versión no válida: seis"},
  };
  for (const auto& c : cases) {
    auto m = parse_manifest(c.body);
    ASSERT_TRUE(m.has_value());
    auto release = select_release(*m, "0.5.4", "linux-x86_64");
    ASSERT_FALSE(release.has_value()) << c.body;
    EXPECT_EQ(release.error(), c.error);
  }
  // Signature text that is not in minisign's format is refused at selection, before any download.
  auto m = parse_manifest(R"({"version":"0.6.0","platforms":{"linux-x86_64":{"url":"https://a/b","signature":"x"}}})");
  ASSERT_TRUE(m.has_value());
  auto release = select_release(*m, "0.5.4", "linux-x86_64");
  ASSERT_FALSE(release.has_value());
  EXPECT_EQ(release.error(), "La firma del paquete no tiene el formato de minisign.");
}

// After the signature verified, its trusted comment decides what the package may be installed as.
TEST(Manifest, APackageIsInstalledOnlyAsWhatItWasSignedFor) {
  struct Case {
    const char* comment;
    const char* offered;
    const char* running;
    bool installs;
  };
  // A package installs only when the comment is exactly "velmo", the offered version and this
  // platform, and that version is newer than the running one.
  const Case cases[] = {
      {"velmo 0.6.0 linux-x86_64", "0.6.0", "0.5.4", true},
      {"velmo 0.6.0-rc.1 linux-x86_64", "0.6.0-rc.1", "0.5.4", true},
      // A build signed as older, or as the running version, offered as something newer.
      {"velmo 0.5.3 linux-x86_64", "99.0.0", "0.5.4", false},
      {"velmo 0.5.4 linux-x86_64", "0.6.0", "0.5.4", false},
      // Signed for exactly the offered version, but that is not newer than the running one.
      {"velmo 0.5.4 linux-x86_64", "0.5.4", "0.5.4", false},
      {"velmo 0.5.3 linux-x86_64", "0.5.3", "0.5.4", false},
      // Another platform's package, a comment without a version, minisign's default comment.
      {"velmo 0.6.0 windows-x86_64", "0.6.0", "0.5.4", false},
      {"velmo linux-x86_64", "0.6.0", "0.5.4", false},
      {"timestamp:1765000000\tfile:velmo", "0.6.0", "0.5.4", false},
      // Nothing more or less than the three words.
      {"velmo 0.6.0 linux-x86_64 test build", "0.6.0", "0.5.4", false},
      {"velmo 0.6.0 linux-x86_64 ", "0.6.0", "0.5.4", false},
      {"velmo 0.6.0", "0.6.0", "0.5.4", false},
      {"velmo v0.6.0 linux-x86_64", "0.6.0", "0.5.4", false},
  };
  for (const auto& c : cases) {
    // The comment is given as plain text here, because it is checked only after the signature has
    // verified.
    auto result = check_signed_release(c.comment, c.offered, "linux-x86_64", c.running);
    EXPECT_EQ(result.has_value(), c.installs) << c.comment << " offered as " << c.offered;
    // Every refusal gives the same text naming the offered version, whatever the mismatch.
    if (!c.installs && !result) {
      EXPECT_EQ(result.error(), std::string("La firma no corresponde a la versión ofrecida (") + c.offered +
                                    "). No se ha instalado nada.");
    }
  }
}

TEST(Manifest, HttpsSchemeIsRecognisedWithoutRegardToCase) {
  // Only the scheme's letter case is relaxed. A scheme with no host after it, or a leading space,
  // is refused.
  EXPECT_TRUE(is_https_url("https://example.test/a"));
  EXPECT_TRUE(is_https_url("HTTPS://example.test/a"));
  EXPECT_FALSE(is_https_url("https://"));
  EXPECT_FALSE(is_https_url("http://example.test/a"));
  EXPECT_FALSE(is_https_url(" https://example.test/a"));
}

}  // namespace
