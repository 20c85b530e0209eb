// The JSON reader takes a text whole or not at all.
#include "platform/common/json_read.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmo {
namespace {

using namespace std::string_literals;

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
  EXPECT_EQ(escaped["cmd"].get<std::string>(), "a\0b"s);
}

}  // namespace
}  // namespace velmo
