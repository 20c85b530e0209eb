// The JSON reader takes a text whole or not at all.
#include "common/json_read.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace velmo {
namespace {

using namespace std::string_literals;
using nlohmann::json;

// A raw NUL is rejected whether it trails the object, splits a string or leads the text, so
// nothing after a NUL is silently dropped.
TEST(JsonRead, ARawNulAnywhereMakesTheTextInvalid) {
  const std::string cases[] = {
      R"({"id":1,"cmd":"svn_check"})"s + '\0' + "junk",
      R"({"id":1,"cmd":"svn_check"})"s + '\0',
      R"({"id":1,"cmd":"svn_)"s + '\0' + R"(check"})",
      '\0' + R"({"id":1})"s,
  };
  for (const auto& text : cases) EXPECT_TRUE(common::parse_json_text(text).is_discarded()) << text.size();
  // An escaped NUL inside a string is valid JSON and stays a NUL of the value.
  const auto escaped = common::parse_json_text(R"({"cmd":"a\u0000b"})");
  ASSERT_TRUE(escaped.is_object());
  // Comparing with the three-character "a\0b"s checks that the NUL is kept rather than ending the
  // string.
  EXPECT_EQ(escaped["cmd"].get<std::string>(), "a\0b"s);
}

TEST(JsonRead, ReadsTheTextAsWrittenKeepingIntegersBeyondSixtyFourBitsAsDigits) {
  const auto value = common::parse_json_text(
      R"({"big":18446744073709551616,"low":-9223372036854775809,"max":18446744073709551615,)"
      R"("min":-9223372036854775808,"float":1.5,"exp":1e5,"k":1,"k":[true,null,"x",{"in":[]}]})");
  ASSERT_TRUE(value.is_object()) << value.dump();
  // 2^64 is one above the uint64 maximum and the low value is one below the int64 minimum, yet
  // both come back as their exact digits.
  EXPECT_EQ(common::big_integer_digits(value["big"]), "18446744073709551616");
  EXPECT_EQ(common::big_integer_digits(value["low"]), "-9223372036854775809");
  // The exact uint64 maximum still fits, so it stays an unsigned number instead of becoming
  // digits.
  EXPECT_EQ(value["max"], json(18446744073709551615ull));
  EXPECT_TRUE(value["max"].is_number_unsigned());
  EXPECT_EQ(value["min"], json(std::numeric_limits<std::int64_t>::min()));
  EXPECT_TRUE(value["float"].is_number_float());
  EXPECT_TRUE(value["exp"].is_number_float());
  // The exponent makes 1e5 a float, so big_integer_digits gives no digits for it.
  EXPECT_FALSE(common::big_integer_digits(value["exp"]));
  // A repeated key keeps its last value.
  EXPECT_EQ(value["k"], json::parse(R"([true,null,"x",{"in":[]}])"));
  // A trailing comma, an unclosed object, two values, an empty text, an extra bracket, a missing
  // colon and a cut-off literal are each discarded whole.
  for (const auto* text : {"[1,]", "{\"a\":1", "1 2", "", "[1]]", "{\"a\" 1}", "nul"})
    EXPECT_TRUE(common::parse_json_text(text).is_discarded()) << text;
}

TEST(JsonRead, ADeeplyNestedTextIsReadWithoutRecursion) {
  const size_t depth = 100000;
  // The text is 100000 '[' characters, then 7, then 100000 ']' characters, deep enough that a
  // recursive parser would likely exhaust the stack.
  const auto value = common::parse_json_text(std::string(depth, '[') + "7" + std::string(depth, ']'));
  ASSERT_TRUE(value.is_array());
  const json* inner = &value;
  size_t levels = 0;
  // Walks down the single-element arrays iteratively, counting one level per bracket pair.
  while (inner->is_array() && inner->size() == 1) {
    inner = &inner->front();
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  EXPECT_EQ(*inner, json(7));
}

}  // namespace
}  // namespace velmo
