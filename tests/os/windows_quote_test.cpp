// The C run-time quoting of one argument and of a whole command line. Each expected text was
// checked against the run-time's rules: 2n backslashes + quote -> n backslashes, quote delimits;
// 2n+1 backslashes + quote -> n backslashes and a literal quote; other backslashes are literal.
#include "os/windows_quote.hpp"

#include <gtest/gtest.h>

namespace velmo::os {
namespace {

// One table row: name labels the gtest case and its failure output, arg is the raw argument, and
// quoted is the exact text expected back.
struct QuoteCase {
  const char* name;
  std::string arg;
  std::string quoted;
};

// PrintTo shows only the row name when gtest prints a failing parameter.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class QuoteTable : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteTable, QuotesForTheRunTime) { EXPECT_EQ(quote_windows_argument(GetParam().arg), GetParam().quoted); }

INSTANTIATE_TEST_SUITE_P(
    WindowsQuote, QuoteTable,
    ::testing::Values(QuoteCase{"empty", "", R"("")"}, QuoteCase{"plain", "status", "status"},
                      QuoteCase{"option", "--xml", "--xml"}, QuoteCase{"space", "a b", R"("a b")"},
                      QuoteCase{"only_space", " ", R"(" ")"}, QuoteCase{"tab", "a\tb", "\"a\tb\""},
                      QuoteCase{"line_feed", "line1\nline2", "\"line1\nline2\""},
                      QuoteCase{"quote", R"(say "hi")", R"("say \"hi\"")"}, QuoteCase{"lone_quote", R"(")", R"("\"")"},
                      QuoteCase{"backslashes_without_quote_stay", R"(C:\dir\file.txt)", R"(C:\dir\file.txt)"},
                      QuoteCase{"unc_path", R"(\\server\share)", R"(\\server\share)"},
                      QuoteCase{"trailing_backslash_unquoted", R"(C:\dir\)", R"(C:\dir\)"},
                      QuoteCase{"trailing_backslash_quoted", R"(C:\my dir\)", R"("C:\my dir\\")"},
                      QuoteCase{"trailing_backslash_run_quoted", "a b\\\\\\", R"("a b\\\\\\")"},
                      QuoteCase{"backslash_before_quote", R"(a\"b)", R"("a\\\"b")"},
                      QuoteCase{"backslash_run_before_quote", R"(a\\\"b)", R"("a\\\\\\\"b")"},
                      QuoteCase{"backslashes_inside_quoted", R"(a\b c\\d)", R"("a\b c\\d")"},
                      QuoteCase{"non_ascii", "café 日本", R"("café 日本")"},
                      QuoteCase{"non_ascii_plain", "ñandú", "ñandú"},
                      QuoteCase{"non_ascii_quote_backslash", "Ünïcode\\\\\"x", R"("Ünïcode\\\\\"x")"},
                      QuoteCase{"cmd_characters_untouched", "a&b|c^d%PATH%", "a&b|c^d%PATH%"}),
    [](const ::testing::TestParamInfo<QuoteCase>& info) { return std::string(info.param.name); });

// The program is wrapped in quotes, each argument goes through the single-argument quoting, and
// the empty last argument still appears as "" so its position is kept.
TEST(WindowsCommandLine, QuotesTheProgramAndJoinsArgumentsWithOneSpace) {
  auto line = windows_command_line(R"(C:\Program Files\Velmo\resources\svn\bin\svn.exe)",
                                   {"commit", "-m", "fix \"x\"", "--", ""});
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, R"("C:\Program Files\Velmo\resources\svn\bin\svn.exe" commit -m "fix \"x\"" -- "")");
}

// Even a program path without spaces comes back quoted.
TEST(WindowsCommandLine, NoArgumentsGiveTheProgramAlone) {
  EXPECT_EQ(windows_command_line(R"(C:\svn\svn.exe)", {}).value(), R"("C:\svn\svn.exe")");
}

TEST(WindowsCommandLine, RefusesNulInAnArgumentOrTheProgram) {
  // The explicit length 3 keeps the NUL byte; a plain C string literal would end at it.
  std::vector<std::string> args{"ok", std::string("a\0b", 3)};
  auto line = windows_command_line("svn.exe", args);
  ASSERT_FALSE(line.has_value());
  EXPECT_EQ(line.error(), "an argument holds a NUL byte");
  EXPECT_FALSE(windows_command_line(std::string("s\0vn", 4), {}).has_value());
}

// A double quote anywhere in the program path makes the whole call fail.
TEST(WindowsCommandLine, RefusesAQuoteInTheProgram) {
  EXPECT_FALSE(windows_command_line(R"(C:\a"b\svn.exe)", {}).has_value());
}

}  // namespace
}  // namespace velmo::os
