/*
 * Checks glob_match, where only * is special: it covers any run of bytes, slashes included. ?,
 * brackets and letter case are all matched literally. The second test times patterns that a naive
 * backtracking matcher would take exponential time on.
 */
#include "common/glob.hpp"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace {

using velmo::common::glob_match;

TEST(GlobMatch, StarCoversAnyRunAndTheRestIsLiteral) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Case cases[] = {
      {"*.php", "main.php", true},
      {"a*b*c", "axxbyyc", true},
      {"a*", "a", true},
      {"", "", true},
      {"*", "", true},
      {"*", "a/b", true},
      {"**", "x", true},
      {"*.php", "main.PHP", false},
      {"x?", "xy", false},
      {"x?", "x?", true},
      {"[a]", "a", false},
      {"[a]", "[a]", true},
      {"a*b", "ab", true},
      {"a*b", "abc", false},
      {"*c", "abcbc", true},
      {"*bc*d", "abcbcxd", true},
      {"a*a*a", "aa", false},
      {"ñ*", "ñandú", true},
      {"*ú", "ñandú", true},
      {"", "a", false},
      // URL scopes of the opener.
      {"a*c", "abbbc", true},
      {"a*b*c", "aXbYc", true},
      {"a*c", "abcd", false},
      {"abc", "xabc", false},
      {"https://*", "https://a*b", true},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(GlobMatch, ManyStarsDoNotBacktrackExponentially) {
  // The pattern is "a", then 41 stars, then "b", and spaced is thirty "a*" pairs followed by "b".
  // Neither can match 200 a's with no b, so every split of the text among the stars would have to
  // fail before a naive matcher gave up.
  const std::string pattern = std::string(40, '*').replace(0, 0, "a") + "*b";
  std::string spaced;
  for (int i = 0; i < 30; ++i) spaced += "a*";
  spaced += "b";
  const std::string text(200, 'a');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(glob_match(pattern, text));
  EXPECT_FALSE(glob_match(spaced, text));
  EXPECT_TRUE(glob_match(spaced, text + "b"));
  // One second for all three calls would be far exceeded if the stars were retried
  // combinatorially.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
