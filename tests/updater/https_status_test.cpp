// The statuses the updater's requests accept, the same for libcurl and WinHTTP.
#include "updater/https_status.hpp"

#include <gtest/gtest.h>

namespace velmo::updater {
namespace {

TEST(HttpsStatus, ADownloadAcceptsOnly200AndNamesTheUrlAndTheCodeOtherwise) {
  const std::string url = "https://example.test/files/velmo.bin";
  // Only 200 passes. Other success codes such as 201, 204 and 206, a 304 and even 0 are refused,
  // with the bare code in the text.
  const std::pair<long, const char*> cases[] = {
      {200, nullptr},
      {201, "el servidor respondió con el código 201"},
      {204, "el servidor respondió con el código 204"},
      {206, "el servidor respondió con el código 206"},
      {304, "el servidor respondió con el código 304"},
      {404, "el servidor respondió con el código 404"},
      {500, "el servidor respondió con el código 500"},
      {0, "el servidor respondió con el código 0"},
  };
  for (const auto& [status, reason] : cases) {
    auto checked = check_download_status(url, status);
    if (!reason) {
      EXPECT_TRUE(checked.has_value()) << status;
      continue;
    }
    ASSERT_FALSE(checked.has_value()) << status;
    // The full error puts the URL before the reason.
    EXPECT_EQ(checked.error(), "No se pudo descargar " + url + ": " + reason) << status;
    // status_failure_reason returns just the part after the URL, so both functions must give the
    // same words for every refused code.
    EXPECT_EQ(status_failure_reason(status), reason);
  }
}

}  // namespace
}  // namespace velmo::updater
