// svn:externals lines read as svn reads them, and the URLs their relative forms stand for.
#include <gtest/gtest.h>

#include "svn/externals.hpp"

namespace velmo::test {
namespace {

using svn::detail::parse_externals;
using svn::detail::resolve_external_url;

// Each case gives a definition line and the parts parse_externals must yield; an empty peg or
// revision means none. With the target first the expected URL keeps "@7" and no peg is split off.
// With the URL first, "^/lib@9" splits into URL "^/lib" and peg "9".
TEST(ExternalsDefinition, BothOrdersPegsRevisionsAndQuotes) {
  struct Case {
    const char* line;
    const char* target;
    const char* url;
    std::optional<std::string> peg;
    std::optional<std::string> revision;
  };
  const Case cases[] = {
      {"ext svn://h/r/lib", "ext", "svn://h/r/lib", {}, {}},
      {"ext -r 5 svn://h/r/lib", "ext", "svn://h/r/lib", {}, "5"},
      {"ext -r5 svn://h/r/lib@7", "ext", "svn://h/r/lib@7", {}, "5"},
      {"svn://h/r/lib ext", "ext", "svn://h/r/lib", {}, {}},
      {"-r 3 ^/lib@9 ext", "ext", "^/lib", "9", "3"},
      {"-r{2020-01-01} //evil/r ext", "ext", "//evil/r", {}, "{2020-01-01}"},
      {"../lib@HEAD 'my ext'", "my ext", "../lib", "HEAD", {}},
      {"/r/lib \"a b\"", "a b", "/r/lib", {}, {}},
      {"/r/lib\\ x a\\ b", "a b", "/r/lib x", {}, {}},
      {"svn://h/r/a@b/lib ext", "ext", "svn://h/r/a@b/lib", {}, {}},
  };
  for (const auto& c : cases) {
    // A comment line, a blank line, leading spaces and a trailing "  \r\n" surround every case.
    // Each case therefore also checks that these are skipped or trimmed and exactly one item
    // remains.
    const auto items = parse_externals(std::string("# comment\n\n  ") + c.line + "  \r\n");
    ASSERT_TRUE(items) << c.line;
    ASSERT_EQ(items->size(), 1u) << c.line;
    EXPECT_EQ(items->front().target, c.target) << c.line;
    EXPECT_EQ(items->front().url, c.url) << c.line;
    EXPECT_EQ(items->front().peg, c.peg) << c.line;
    EXPECT_EQ(items->front().revision, c.revision) << c.line;
  }
  // svn refuses these, so the whole value is taken as unreadable.
  for (const char* line : {"ext", "a b c", "svn://h/a svn://h/b", "-r x svn://h/a ext",
                           "svn://good.example@evil.example ext", "ext svn://h/a -r", "lib ext", "-r HEAD ^/lib ext"})
    EXPECT_FALSE(parse_externals(line)) << line;
}

TEST(ExternalsDefinition, RelativeFormsKeepTheServerBackPathsNeverReachTheHost) {
  const std::string folder = "svn://ana@h:3691/repo/trunk/sub";
  const std::string root = "svn://ana@h:3691/repo";
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"svn://other/x", "svn://other/x"},
      {"^/lib", "svn://ana@h:3691/repo/lib"},
      {"^/../../../other", "svn://ana@h:3691/other"},
      {"../../lib", "svn://ana@h:3691/repo/lib"},
      {"../../../../../../x", "svn://ana@h:3691/x"},
      {"/elsewhere/lib", "svn://ana@h:3691/elsewhere/lib"},
      {"//evil.example/r", "svn://evil.example/r"},
      {"//evil.example/../r", std::nullopt},
      {"/a/../b", std::nullopt},
  };
  for (const auto& [url, resolved] : cases) EXPECT_EQ(resolve_external_url(url, folder, root), resolved) << url;
}

}  // namespace
}  // namespace velmo::test
