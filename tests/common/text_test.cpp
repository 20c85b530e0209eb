#include "common/text.hpp"

#include <utility>

#include <gtest/gtest.h>

namespace {

struct TrimCase {
  std::string input;
  std::string expected;
};

TEST(TrimWhiteSpace, RemovesTheUnicodeWhiteSpaceSetAtBothEnds) {
  const TrimCase cases[] = {
      {"", ""},
      {" \t\r\n x y \v\f", "x y"},
      {"\u00A0\u2003a\u3000", "a"},
      {"\u0085\u2028\u2029\u202F\u205F\u1680z\u200A", "z"},
      {"\u200Bq\u200B", "\u200Bq\u200B"},  // zero-width space is not white space
      {"\xFF ", "\xFF"},                   // invalid bytes stay
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(velmo::common::trim_white_space(c.input), c.expected) << c.input;
}

TEST(DecodeUtf8Lossy, ReplacesEachInvalidSequence) {
  EXPECT_EQ(velmo::common::decode_utf8_lossy(std::string("a\xFF"
                                                         "b")),
            "a\uFFFDb");
  EXPECT_EQ(velmo::common::decode_utf8_lossy(std::string("\xE2\x82")), "\uFFFD");                  // truncated sequence
  EXPECT_EQ(velmo::common::decode_utf8_lossy(std::string("\xC0\xAF")), "\uFFFD\uFFFD");            // overlong
  EXPECT_EQ(velmo::common::decode_utf8_lossy(std::string("\xED\xA0\x80")), "\uFFFD\uFFFD\uFFFD");  // surrogate
  EXPECT_EQ(velmo::common::decode_utf8_lossy(std::string("ñandú €")), "ñandú €");
}

TEST(IsValidUtf8, RejectsMalformedInput) {
  EXPECT_TRUE(velmo::common::is_valid_utf8("\xEF\xBB\xBFhola\r\n"));
  EXPECT_FALSE(velmo::common::is_valid_utf8("caf\xE9"));
  EXPECT_FALSE(velmo::common::is_valid_utf8("\xF4\x90\x80\x80"));
}

// The checks step over plain ASCII eight bytes at a time: a malformed sequence is found wherever it
// lies against those words, and in the short tail after the last whole word.
TEST(IsValidUtf8, FindsAMalformedSequenceAtEveryOffset) {
  for (size_t before = 0; before <= 17; ++before) {
    for (size_t after : {0, 1, 7, 8, 9}) {
      const std::string plain_before(before, 'a'), plain_after(after, 'b');
      for (const std::string bad : {"\xE9", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80"})
        EXPECT_FALSE(velmo::common::is_valid_utf8(plain_before + bad + plain_after)) << before << " " << after;
      for (const std::string good : {"\xC3\xB1", "\xE2\x82\xAC", "\xED\x9F\xBF", "\xF0\x9F\x98\x80", "\x7F"})
        EXPECT_TRUE(velmo::common::is_valid_utf8(plain_before + good + plain_after)) << before << " " << after;
    }
  }
}

// The check goes 16 bytes at a time through text whose sequences cross those blocks: a text dense
// with sequences of every length, shifted by each offset, with a malformed piece or a sequence cut
// short in each place, is judged as one sequence at a time judges it.
TEST(IsValidUtf8, JudgesDenseTextAcrossBlocksAsOneSequenceAtATime) {
  const auto one_at_a_time = [](std::string_view text) {
    for (size_t i = 0; i < text.size();) {
      size_t invalid = 0;
      const size_t n = velmo::common::utf8_sequence_length_of_any(text, i, invalid);
      if (n == 0) return false;
      i += n;
    }
    return true;
  };
  const std::string dense =
      "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80\xE0\xA4\x85\xED\x9F\xBF\xF4\x8F\xBF\xBF\xF3\xA0\x80\x80";
  std::string text;
  while (text.size() < 80) text += dense;
  for (size_t shift = 0; shift < 16; ++shift) {
    const std::string shifted = std::string(shift, 'x') + text;
    EXPECT_TRUE(velmo::common::is_valid_utf8(shifted)) << shift;
    for (size_t at = 0; at + 1 < shifted.size(); ++at) {
      for (const std::string bad : {"\x80", "\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
        const std::string broken = shifted.substr(0, at) + bad + shifted.substr(at);
        ASSERT_EQ(velmo::common::is_valid_utf8(broken), one_at_a_time(broken)) << shift << " " << at;
      }
      const std::string cut = shifted.substr(0, at);
      ASSERT_EQ(velmo::common::is_valid_utf8(cut), one_at_a_time(cut)) << shift << " " << at;
    }
  }
}

// Each length's first and last code point: a wrong bound or shift shows in one of them.
TEST(AppendUtf8, WritesEachCodePointInItsShortestForm) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'\0', std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\u0080"},
      {0x7FF, "\u07FF"},
      {0x800, "\u0800"},
      {0xFFFF, "\uFFFF"},
      {0x10000, "\U00010000"},
      {0x10FFFF, "\U0010FFFF"},
      {U'ñ', "ñ"},
      {0x20AC, "\u20AC"},
  };
  for (const auto& [code_point, bytes] : cases) {
    std::string out = "x";
    velmo::common::append_utf8(out, code_point);
    EXPECT_EQ(out, "x" + bytes) << static_cast<uint32_t>(code_point);
  }
}

TEST(AsciiLower, LowersOnlyAsciiLetters) {
  EXPECT_EQ(velmo::common::ascii_lower("HTTPS://Ex-AMPLE.com:80/ÑAND\xC3\x9A@[]`{"),
            "https://ex-ample.com:80/Ñand\xC3\x9A@[]`{");
  EXPECT_TRUE(velmo::common::equals_ignoring_ascii_case("Text/", "text/"));
  EXPECT_TRUE(velmo::common::equals_ignoring_ascii_case("", ""));
  EXPECT_FALSE(velmo::common::equals_ignoring_ascii_case("text", "text/"));
  EXPECT_FALSE(velmo::common::equals_ignoring_ascii_case("Ñ", "ñ"));
  EXPECT_FALSE(velmo::common::equals_ignoring_ascii_case("[", "{"));
}

TEST(FormatTemplate, FillsPlaceholdersInOrder) {
  EXPECT_EQ(velmo::common::format_template("No se pudo leer {}: {}", {"a.txt", "boom"}), "No se pudo leer a.txt: boom");
}

}  // namespace

#include <nlohmann/json.hpp>

#include "common/json_writer.hpp"

namespace {

TEST(JsonWriter, WritesCompactOrderedMembersAndEscapes) {
  velmo::common::JsonWriter w;
  w.begin_object().key("b").string("l\n\t\x1b/ñ\"\\").key("a").null().key("n").number(0).key("l");
  w.begin_array().string("x").begin_object().end_object().end_array().end_object();
  EXPECT_EQ(w.text(), R"({"b":"l\n\t\u001b/ñ\"\\","a":null,"n":0,"l":["x",{}]})");
}

// Bytes that are not UTF-8 never leave the writer: each maximal invalid sequence becomes U+FFFD,
// so what it writes always reads back as JSON.
TEST(JsonWriter, ReplacesBytesThatAreNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xE9", "caf\uFFFD"},                                      // Latin-1
      {"\xFF\"\xFE", "\uFFFD\\\"\uFFFD"},                            // beside an escape
      {"\xE2\x82", "\uFFFD"},                                        // cut short at the end
      {"\xE2\x82x\xE2\x82\xAC", "\uFFFDx€"},                         // cut short, then whole
      {"\xC0\xAF", "\uFFFD\uFFFD"},                                  // overlong
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},                        // surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},              // above U+10FFFF
      {"ñandú \xF0\x9F\x98\x80\x7F", "ñandú \xF0\x9F\x98\x80\x7F"},  // valid stays as it is
  };
  for (const auto& [bytes, text] : cases) {
    const std::string written = velmo::common::json_string(bytes);
    EXPECT_EQ(written, "\"" + text + "\"") << bytes;
    EXPECT_FALSE(nlohmann::json::parse(written, nullptr, false).is_discarded()) << bytes;
  }
}

// Plain ASCII is copied eight bytes at a time: every byte that needs work is found wherever it lies
// against those words (and in the tail after the last whole one), and the size measured first is
// the size written.
TEST(JsonWriter, EscapesAndReplacesAtEveryOffsetAgainstTheWords) {
  const std::pair<std::string, std::string> cases[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"\n", "\\n"},
      {"\x01", "\\u0001"},
      {"\x1f", "\\u001f"},
      {std::string(1, '\0'), "\\u0000"},
      {"\xE9", "\uFFFD"},
      {"\xE2\x82", "\uFFFD"},
      {"\xC3\xB1", "ñ"},
      {"\xE2\x82\xAC", "€"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {" ~\x7F#!", " ~\x7F#!"},  // the plain bytes next to those the masks look for
  };
  for (size_t before = 0; before <= 17; ++before) {
    for (size_t after : {0, 1, 7, 8, 9}) {
      const std::string plain_before(before, 'a'), plain_after(after, ']');
      for (const auto& [bytes, text] : cases) {
        const std::string input = plain_before + bytes + plain_after;
        const std::string written = velmo::common::json_string(input);
        EXPECT_EQ(written, "\"" + plain_before + text + plain_after + "\"") << before << " " << after << " " << text;
        EXPECT_EQ(velmo::common::json_string_size(input), written.size()) << before << " " << after << " " << text;
      }
    }
  }
}

// A text of many megabytes (a file's contents) in a document: one buffer measured once, then closed.
TEST(JsonWriter, WritesALargeTextWhole) {
  const std::string line = "lorem \"citado\" \\ tab\taquí ñandú €";
  std::string text, expected;
  for (int i = 0; i < 150000; ++i) {
    text += line + "\xFF\n";
    expected += line + "\uFFFD\n";
  }
  velmo::common::JsonWriter w;
  w.begin_object().key("text").string(text).end_object();
  EXPECT_EQ(nlohmann::json::parse(w.text()).at("text").get<std::string>(), expected);
}

}  // namespace

#include "common/json_describe.hpp"

namespace {

TEST(DescribeJsonValue, NamesEachKindAsTheReadersReportIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"-1", "integer `-1`"},
      {"4294967296", "integer `4294967296`"},
      {"50.5", "floating point `50.5`"},
      {"50.0", "floating point `50.0`"},
      {"\"50\"", "string \"50\""},
      {"[1]", "sequence"},
      {"{}", "map"},
  };
  for (auto [json, text] : cases)
    EXPECT_EQ(velmo::common::describe_json_value(nlohmann::json::parse(json)), text) << json;
}

}  // namespace
