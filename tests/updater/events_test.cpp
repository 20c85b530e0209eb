/*
 * Checks the JSON text the updater builds for download events and update offers, and how it reads
 * its settings from a configuration section. The expected strings are compared whole, so key
 * order, null for absent values and the missing data object of a finished event are all checked.
 * The settings test also shows that every bad section gives one fixed message.
 */
#include <gtest/gtest.h>

#include "updater/updater.hpp"

using namespace velmo::updater;

namespace {

TEST(UpdaterJson, DownloadEventsHaveTheChannelShapes) {
  using K = DownloadEvent::Kind;
  // A started event carries the announced length under contentLength. With nullopt the key stays
  // and holds null rather than being dropped.
  EXPECT_EQ(download_event_json({K::started, 3000}), R"({"event":"Started","data":{"contentLength":3000}})");
  EXPECT_EQ(download_event_json({K::started, std::nullopt}), R"({"event":"Started","data":{"contentLength":null}})");
  // Progress uses a different key, chunkLength, for the size of one chunk rather than a running
  // total.
  EXPECT_EQ(download_event_json({K::progress, 57}), R"({"event":"Progress","data":{"chunkLength":57}})");
  // Finished has no data object at all, even though the event is built with a value slot.
  EXPECT_EQ(download_event_json({K::finished, std::nullopt}), R"({"event":"Finished"})");
}

TEST(UpdaterJson, OfferRecordKeepsItsFieldOrder) {
  // The body mixes a non-ASCII letter, a real newline and markup. In the expected text the newline
  // becomes the JSON escape \n, while the accented letter and the tags pass through unchanged.
  UpdateOffer offer{7, "0.5.4", "0.6.0", "2026-12-01T10:00:00Z", "Línea 1\n<b>2</b>", {{"version", "0.6.0"}}};
  EXPECT_EQ(update_offer_json(offer),
            R"({"rid":7,"currentVersion":"0.5.4","version":"0.6.0","date":"2026-12-01T10:00:00Z",)"
            R"("body":"Línea 1\n<b>2</b>","rawJson":{"version":"0.6.0"}})");
  // Without a date the key is still written, holding null.
  offer.date.reset();
  EXPECT_NE(update_offer_json(offer).find(R"("date":null)"), std::string::npos);
}

TEST(UpdaterSettings, ReadsTheConfigurationSection) {
  nlohmann::json section = {{"endpoints", {"https://example.test/velmo/update.json"}},
                            {"pubkey", "abc"},
                            {"windows", {{"installMode", "passive"}}}};
  // The running version comes from the caller, not the section. The CA file stays unset because
  // the section has no such field.
  auto settings = updater_settings_from_config(section, "0.5.4");
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->endpoints, std::vector<std::string>{"https://example.test/velmo/update.json"});
  EXPECT_EQ(settings->pubkey, "abc");
  EXPECT_EQ(settings->windows_install_mode, "passive");
  EXPECT_EQ(settings->current_version, "0.5.4");
  EXPECT_FALSE(settings->https.ca_file.has_value());
  // The executable is filled in even though the section names none.
  EXPECT_FALSE(settings->executable.empty());
  // Null, a section without endpoints, a non-text endpoint and an empty endpoint list are all
  // refused with the same message.
  for (const nlohmann::json& bad : {nlohmann::json(nullptr), nlohmann::json{{"pubkey", "abc"}},
                                    nlohmann::json{{"endpoints", {1}}, {"pubkey", "abc"}},
                                    nlohmann::json{{"endpoints", nlohmann::json::array()}}}) {
    auto s = updater_settings_from_config(bad, "0.5.4");
    ASSERT_FALSE(s.has_value()) << bad.dump();
    EXPECT_EQ(s.error(), "La configuración del actualizador no es válida.");
  }
}

}  // namespace
