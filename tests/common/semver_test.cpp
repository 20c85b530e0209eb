/*
 * Checks that parse_semver accepts only well-formed semantic versions, optionally behind a
 * lowercase v, and that compare_semver orders them by precedence while ignoring build metadata.
 * Each refusal carries a message that ends with the input.
 */
#include "common/semver.hpp"

#include <utility>

#include <gtest/gtest.h>

using velmo::common::compare_semver;
using velmo::common::parse_semver;

namespace {

// Parses both texts and returns compare_semver's result. A text that fails to parse is reported
// along with the text itself.
int compare(const char* a, const char* b) {
  auto x = parse_semver(a);
  auto y = parse_semver(b);
  EXPECT_TRUE(x.has_value()) << a;
  EXPECT_TRUE(y.has_value()) << b;
  return compare_semver(*x, *y);
}

TEST(SemVer, ComparesByPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // The expected values are exactly -1, 0 or 1. For example, 0.10.0 against 0.9.9 compares minor
  // 10 with 9 as numbers, so the answer is 1, although the text 1 sorts before 9.
  const Case cases[] = {
      {"0.5.4", "0.5.5", -1},
      {"0.5.4", "0.5.4", 0},
      {"0.5.4", "0.5.3", 1},
      {"0.10.0", "0.9.9", 1},  // numeric, not text order
      {"1.0.0", "0.99.99", 1},
      {"0.5.10", "0.5.9", 1},
      {"1.0.0-rc.1", "1.0.0", -1},  // a pre-release ranks below its release
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},  // numbers rank below words
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},      // numeric identifiers by value
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0+build.7", "1.0.0", 0},  // build metadata is ignored
      {"v1.2.3", "1.2.3", 0},
      {"18446744073709551615.0.0", "18446744073709551614.0.0", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(compare(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(SemVer, RefusesWhatIsNotASemanticVersion) {
  // 18446744073709551616 is one above the largest 64-bit unsigned value, which the cases above
  // accept, so an overflowing component is refused.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3+",
                           "1.2.3-a..b", " 1.2.3", "1.2.3 ", "-1.2.3", "18446744073709551616.0.0", "V1.2.3"}) {
    auto v = parse_semver(text);
    ASSERT_FALSE(v.has_value()) << text;
    EXPECT_EQ(v.error(), std::string("Versión no válida: ") + text);
  }
}

TEST(SemVer, TextIsTheVersionWithoutItsBuildMetadata) {
  for (const auto& [written, text] : {std::pair{"0.5.4", "0.5.4"}, std::pair{"v10.20.30", "10.20.30"},
                                      std::pair{"1.2.3-rc.1+build.5", "1.2.3-rc.1"}, std::pair{"1.0.0-0", "1.0.0-0"}})
    EXPECT_EQ(parse_semver(written)->text(), text) << written;
}

}  // namespace
