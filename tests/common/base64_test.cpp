/*
 * Checks decode_base64 against a table. Padded standard-alphabet text decodes to its bytes, and
 * characters in the ignore set are skipped wherever they appear. Any other stray character,
 * missing padding or data after the padding gives nullopt.
 */
#include "common/base64.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Case {
  std::string text;
  // A null pointer here means no character may be skipped.
  const char* ignore;
  std::optional<std::string> bytes;
};

TEST(DecodeBase64, ReadsPaddedBase64AndPassesOverOnlyTheIgnoredCharacters) {
  const Case cases[] = {
      {"", nullptr, ""},
      {"Af8AYWJj", nullptr, std::string("\x01\xFF\0abc", 6)},
      {"Y2Fmw6k=", nullptr, "caf\xC3\xA9"},
      {"YQ==", nullptr, "a"},
      {"Y2Fm\nw6k=\n", " \t\r\n", "caf\xC3\xA9"},  // svn's lines
      {"Y2 Fm\tw6k\r\n=", " \t\r\n", "caf\xC3\xA9"},
      {"Y2Fm\nw6k=", nullptr, std::nullopt},
      {"Y2Fm w6k=", "\r\n", std::nullopt},
      {"YQ", nullptr, std::nullopt},  // the padding is required
      {"YQ=", nullptr, std::nullopt},
      {"a$b=", nullptr, std::nullopt},
      {"YQ==YQ==", nullptr, std::nullopt},
      {"Y2Fm-w6k=", nullptr, std::nullopt},  // the URL-safe alphabet is not base64 here
  };
  for (const auto& c : cases)
    EXPECT_EQ(velmo::common::decode_base64(c.text, c.ignore), c.bytes) << testing::PrintToString(c.text);
}

}  // namespace
