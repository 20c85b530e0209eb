// The JSON string written from the back inside the text's own buffer: the same bytes as the
// forward writer for every escape wherever it lies against the 16-byte blocks, with the text
// before and after it, and the same buffer.
#include <gtest/gtest.h>

#include <string>

#include "common/json_in_place.hpp"
#include "common/json_writer.hpp"

namespace {

using velmo::common::json_string;
using velmo::common::json_string_in_place;

// The text with room for its JSON however many escapes it holds, so it is written in place.
std::string with_room(std::string text) {
  text.reserve(6 * text.size() + 64);
  return text;
}

TEST(JsonStringInPlace, WritesWhatTheForwardWriterWritesAtEveryOffset) {
  const std::string pieces[] = {"\"", "\\", "\n", "\t", "\x01", "\x1f", std::string(1, '\0'), "\x7f", "ñ", "€",
                                "\xF0\x9F\x98\x80", "\"\\\n\x02", "a",
                                // Not UTF-8: each is found wherever it lies against the blocks.
                                "\x80", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xFF", "\xF0\x9F\x98"};
  const std::pair<std::string, std::string> around[] = {{"", ""}, {"{\"text\":", "}"}, {"[", "]"}};
  for (size_t lead = 0; lead <= 33; ++lead) {
    for (size_t tail : {0, 1, 15, 16, 17, 40}) {
      for (const auto& piece : pieces) {
        for (const auto& [before, after] : around) {
          // The same piece twice, once near the front (where the writer has least room) and once
          // near the back.
          const std::string text = piece + std::string(lead, 'x') + piece + std::string(tail, 'y');
          EXPECT_EQ(json_string_in_place(with_room(text), before, after), before + json_string(text) + after)
              << lead << " " << tail << " " << piece;
        }
      }
    }
  }
}

TEST(JsonStringInPlace, ATextOfEscapesOnlyAndAnEmptyText) {
  for (const std::string& text :
       {std::string(), std::string(100, '"'), std::string(100, '\x01'), std::string(33, '\n')})
    EXPECT_EQ(json_string_in_place(with_room(text), "<", ">"), "<" + json_string(text) + ">") << text.size();
}

TEST(JsonStringInPlace, ReplacesBytesThatAreNotUtf8AsTheWriterDoes) {
  const std::string text = std::string(40, 'a') + "\xFF\"\xE2\x82" + std::string(20, '\\');
  EXPECT_EQ(json_string_in_place(with_room(text), "{", "}"), "{" + json_string(text) + "}");
}

// A text without the room (a decoded one) is written into a buffer of its own, with the same bytes.
TEST(JsonStringInPlace, WritesATextWithoutTheRoomAlike) {
  std::string text = "a \"b\" \\ c\n";
  text.shrink_to_fit();
  EXPECT_EQ(json_string_in_place(text, "[", "]"), "[" + json_string(text) + "]");
}

// A file's text read with room to spare becomes its JSON without a second buffer.
TEST(JsonStringInPlace, KeepsTheTextsOwnBuffer) {
  std::string text;
  text.reserve(2'000'000);
  for (int i = 0; i < 20000; ++i) text += "l\xC3\xADnea \"citada\" \\ con\ttab\n";
  const std::string expected = "{\"text\":" + json_string(text) + "}";
  const char* buffer = text.data();
  const std::string written = json_string_in_place(std::move(text), "{\"text\":", "}");
  EXPECT_EQ(written, expected);
  EXPECT_EQ(written.data(), buffer);
}

}  // namespace
