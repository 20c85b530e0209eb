/*
 * Checks each argument reader on its own. Every table row parses a JSON text the way the shell
 * does, runs one reader on key `key` of command `svn_cmd`, and compares the result, rendered by
 * `shown` as one string, with the expected text. Rejections share one prefix naming key and
 * command, followed by the reader's detail, so one string comparison covers both value and
 * wording. Further tests cover bodies that are not objects, two reads from the same body, and
 * ArgReader, which chains reads and keeps only its first failure.
 */
#include "commands/arg_readers.hpp"

#include "common/json_read.hpp"

#include <gtest/gtest.h>

namespace velmo::commands {
namespace {

using nlohmann::json;

// Read as the shell and velmo-invoke read a call.
shell::InvokeArgs args_of(const char* text) { return common::parse_json_text(text); }

// What a reader gave, written the same way for every type: the value or "ERR " + rejection.
template <typename T>
std::string shown(const ArgResult<T>& result) {
  // A failed result is shown before any value is touched, so the error branch needs no per-type
  // handling, and every rejection therefore starts with "ERR ".
  if (!result) return "ERR " + result.error();
  // if constexpr compiles only the branch for T, so `**result` is formed only for the optional
  // types. Example: an optional text holding "" shows as "text ", and an empty optional shows as
  // "absent", which keeps the two apart.
  if constexpr (std::is_same_v<T, std::string>)
    return "text " + *result;
  else if constexpr (std::is_same_v<T, std::optional<std::string>>)
    return *result ? "text " + **result : "absent";
  else if constexpr (std::is_same_v<T, bool>)
    return *result ? "true" : "false";
  else if constexpr (std::is_same_v<T, std::optional<bool>>)
    return *result ? (**result ? "true" : "false") : "absent";
  else if constexpr (std::is_same_v<T, uint32_t>)
    return "u32 " + std::to_string(*result);
  else {
    // Any other T ends here; in read_with that is only the list reader. Each element is bracketed,
    // so ["b","a"] shows as "list [b] [a]" and an empty list as "list", with order visible.
    std::string out = "list";
    for (const auto& t : *result) out += " [" + t + "]";
    return out;
  }
}

// One table row: the reader's name as read_with knows it, the arguments as JSON text, and the
// shown string expected.
struct ReaderCase {
  const char* kind;  // which reader
  const char* args;  // the arguments' JSON
  std::string expected;
};

// Always passes command `svn_cmd` and key `key`, which is why every expected rejection starts with
// `prefix`. A misspelled kind returns "unknown reader", so its row fails instead of passing
// silently.
std::string read_with(const std::string& kind, shell::InvokeArgs& args) {
  if (kind == "text") return shown(read_text_arg("svn_cmd", "key", args));
  if (kind == "list") return shown(read_text_list_arg("svn_cmd", "key", args));
  if (kind == "opt_text") return shown(read_optional_text_arg("svn_cmd", "key", args));
  if (kind == "flag") return shown(read_flag_arg("svn_cmd", "key", args));
  if (kind == "opt_flag") return shown(read_optional_flag_arg("svn_cmd", "key", args));
  if (kind == "u32") return shown(read_u32_arg("svn_cmd", "key", args));
  return "unknown reader";
}

// The detail after the colon comes from the reader, for example "invalid type: null, expected a
// string".
const std::string prefix = "ERR invalid args `key` for command `svn_cmd`: ";
// A required key that is absent, spelled differently as in "Key", or in a body that is not an
// object all give this same text.
const std::string missing = prefix + "command svn_cmd missing required key key";

class ReaderTable : public testing::TestWithParam<ReaderCase> {};

// Runs once per ReaderCase listed below; the streamed kind and JSON identify a failing row.
TEST_P(ReaderTable, ReadsOrRejects) {
  const auto& c = GetParam();
  // A fresh body for each row, so one row's reading cannot affect another's.
  shell::InvokeArgs args = args_of(c.args);
  EXPECT_EQ(read_with(c.kind, args), c.expected) << c.kind << " " << c.args;
}

// Notable edges: an empty string is a value, not missing. Null is absent for the optional readers
// but a type error for required ones. u32 takes 0 through 4294967295, so 4294967296 and -1 fail as
// values, while any floating point, even 50.0 or 5e1 (shown as 50.0), fails as a type.
INSTANTIATE_TEST_SUITE_P(
    Readers, ReaderTable,
    testing::Values(
        ReaderCase{"text", R"({"key":" a b "})", "text  a b "}, ReaderCase{"text", R"({"key":""})", "text "},
        ReaderCase{"text", R"({})", missing}, ReaderCase{"text", R"({"Key":"x"})", missing},
        ReaderCase{"text", R"({"key":null})", prefix + "invalid type: null, expected a string"},
        ReaderCase{"text", R"({"key":7})", prefix + "invalid type: integer `7`, expected a string"},
        ReaderCase{"text", R"({"key":{}})", prefix + "invalid type: map, expected a string"},
        ReaderCase{"text", R"(["key"])", missing}, ReaderCase{"text", R"("key")", missing},
        ReaderCase{"list", R"({"key":[]})", "list"}, ReaderCase{"list", R"({"key":["b","a"]})", "list [b] [a]"},
        ReaderCase{"list", R"({"key":["a",null]})", prefix + "invalid type: null, expected a string"},
        ReaderCase{"list", R"({"key":"a"})", prefix + "invalid type: string \"a\", expected a sequence"},
        ReaderCase{"list", R"({"key":null})", prefix + "invalid type: null, expected a sequence"},
        ReaderCase{"list", R"({"key":[["a"]]})", prefix + "invalid type: sequence, expected a string"},
        ReaderCase{"opt_text", R"({})", "absent"}, ReaderCase{"opt_text", R"({"key":null})", "absent"},
        ReaderCase{"opt_text", R"({"key":""})", "text "}, ReaderCase{"opt_text", R"([1,2])", "absent"},
        ReaderCase{"opt_text", R"({"key":false})", prefix + "invalid type: boolean `false`, expected a string"},
        ReaderCase{"flag", R"({"key":true})", "true"}, ReaderCase{"flag", R"({"key":false})", "false"},
        ReaderCase{"flag", R"({})", missing},
        ReaderCase{"flag", R"({"key":null})", prefix + "invalid type: null, expected a boolean"},
        ReaderCase{"flag", R"({"key":"true"})", prefix + "invalid type: string \"true\", expected a boolean"},
        ReaderCase{"flag", R"({"key":1})", prefix + "invalid type: integer `1`, expected a boolean"},
        ReaderCase{"opt_flag", R"({})", "absent"}, ReaderCase{"opt_flag", R"({"key":null})", "absent"},
        ReaderCase{"opt_flag", R"({"key":true})", "true"},
        ReaderCase{"opt_flag", R"({"key":0})", prefix + "invalid type: integer `0`, expected a boolean"},
        ReaderCase{"u32", R"({"key":0})", "u32 0"}, ReaderCase{"u32", R"({"key":4294967295})", "u32 4294967295"},
        ReaderCase{"u32", R"({"key":4294967296})", prefix + "invalid value: integer `4294967296`, expected u32"},
        ReaderCase{"u32", R"({"key":-1})", prefix + "invalid value: integer `-1`, expected u32"},
        // Integers beyond 64 bits stay integers, written as sent.
        ReaderCase{"u32", R"({"key":18446744073709551616})",
                   prefix + "invalid value: integer `18446744073709551616`, expected u32"},
        ReaderCase{"u32", R"({"key":-9223372036854775809})",
                   prefix + "invalid value: integer `-9223372036854775809`, expected u32"},
        ReaderCase{"u32", R"({"key":18446744073709551615})",
                   prefix + "invalid value: integer `18446744073709551615`, expected u32"},
        ReaderCase{"text", R"({"key":123456789012345678901234567890})",
                   prefix + "invalid type: integer `123456789012345678901234567890`, expected a string"},
        ReaderCase{"u32", R"({"key":1e19})", prefix + "invalid type: floating point `1e+19`, expected u32"},
        ReaderCase{"u32", R"({"key":50.5})", prefix + "invalid type: floating point `50.5`, expected u32"},
        ReaderCase{"u32", R"({"key":50.0})", prefix + "invalid type: floating point `50.0`, expected u32"},
        ReaderCase{"u32", R"({"key":5e1})", prefix + "invalid type: floating point `50.0`, expected u32"},
        ReaderCase{"u32", R"({"key":"50"})", prefix + "invalid type: string \"50\", expected u32"},
        ReaderCase{"u32", R"({"key":null})", prefix + "invalid type: null, expected u32"},
        ReaderCase{"u32", R"({})", missing}));

// The shell hands on whatever JSON value the page sent as the arguments: one that is not an object
// names no key, so every required key is missing and every optional one absent.
TEST(ArgReaders, ArgumentsThatAreNotAnObjectHoldNoKey) {
  // Includes an array whose only element is an object holding `key`: only a top-level object names
  // keys.
  for (const char* body : {"null", "[]", R"(["key"])", R"([{"key":"x"}])", R"("key")", "7", "true"}) {
    for (const char* kind : {"text", "list", "flag", "u32"}) {
      // Parsed again for each reader, so every reader sees the untouched body.
      shell::InvokeArgs args = args_of(body);
      EXPECT_EQ(read_with(kind, args), missing) << kind << " " << body;
    }
    for (const char* kind : {"opt_text", "opt_flag"}) {
      shell::InvokeArgs args = args_of(body);
      EXPECT_EQ(read_with(kind, args), "absent") << kind << " " << body;
    }
  }
}

// Reading "a" must leave "b" readable in the same body: taking one key's value does not disturb
// its neighbours.
TEST(ArgReaders, TextIsTakenNotCopiedAndOtherKeysStay) {
  shell::InvokeArgs args = args_of(R"({"a":"one","b":"two"})");
  EXPECT_EQ(*read_text_arg("c", "a", args), "one");
  EXPECT_EQ(*read_text_arg("c", "b", args), "two");
}

// ArgReader gathers several reads under one command name. After the first failure it stays failed,
// later reads return an empty value without replacing the error, and error() names only the first
// bad key.
TEST(ArgReader, StopsAtTheFirstFailureAndNamesIt) {
  shell::InvokeArgs args = args_of(R"({"src":"x","other":1})");
  ArgReader in("svn_copy", args);
  EXPECT_EQ(in.read(read_text_arg, "src"), "x");
  EXPECT_TRUE(in.ok());
  // dst is missing, so this read yields an empty string and marks the reader failed.
  EXPECT_EQ(in.read(read_text_arg, "dst"), "");
  // message is missing too, but because a failure is already held, the reported error still names
  // dst rather than message.
  EXPECT_EQ(in.read(read_text_arg, "message"), "");
  ASSERT_FALSE(in.ok());
  EXPECT_EQ(in.error(), "invalid args `dst` for command `svn_copy`: command svn_copy missing required key dst");
}

}  // namespace
}  // namespace velmo::commands
