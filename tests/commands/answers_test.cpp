/*
 * Checks the JSON text that the command answers build: string escaping, the null and list forms,
 * the shown-file body and its measured size, and the record bodies for info, status, list, log,
 * blame, properties and auth. Across these, keys keep a fixed order, an absent value is written as
 * null, and an error text passes through unchanged.
 */
#include "commands/answers.hpp"

#include <gtest/gtest.h>

namespace velmo::commands {
namespace {

using svn::AuthEntry;
using svn::BlameLine;
using svn::ListEntry;
using svn::LogEntry;
using svn::PropEntry;
using svn::StatusItem;
using svn::WcInfo;

TEST(Answers, TextAndNullForms) {
  EXPECT_EQ(*answer_text(std::string()), R"("")");
  EXPECT_EQ(*answer_text(std::string("a\"b\\c")), R"("a\"b\\c")");
  EXPECT_EQ(*answer_text(std::string("l\nt\t\x1b"
                                     "e\b\f\r\x01\x1f/\x7f ñ€")),
            "\"l\\nt\\t\\u001be\\b\\f\\r\\u0001\\u001f/\x7f ñ€\"");
  EXPECT_EQ(answer_text(std::unexpected(std::string("falló"))).error(), "falló");
  EXPECT_EQ(*answer_null({}), "null");
  EXPECT_EQ(answer_null(std::unexpected(std::string("no"))).error(), "no");
  EXPECT_EQ(*answer_text_list(std::vector<std::string>{"a/b", "c\"d"}), R"(["a/b","c\"d"])");
  EXPECT_EQ(*answer_text_list(std::vector<std::string>{}), "[]");
}

TEST(Answers, AShownFileIsKindEncodingAndTextInOneBufferOfTheRightSize) {
  // An absent encoding is written as null, and a binary file still carries an empty text field.
  EXPECT_EQ(shown_file_body(svn::ShownFile{svn::ShownKind::text, "windows-1252", "año\n"}),
            R"({"kind":"text","encoding":"windows-1252","text":"año\n"})");
  EXPECT_EQ(shown_file_body(svn::ShownFile{svn::ShownKind::binary, std::nullopt, {}}),
            R"({"kind":"binary","encoding":null,"text":""})");
  EXPECT_EQ(shown_file_body(svn::ShownFile{svn::ShownKind::too_large, std::nullopt, "El archivo ocupa 70 MB"}),
            R"({"kind":"too_large","encoding":null,"text":"El archivo ocupa 70 MB"})");
  // The measured size is exactly what is written, escapes and replaced bytes included.
  for (const std::string text : {std::string(), std::string("a\"b\\c\n\t\x01\x1f\x7f ñ€😀"),
                                 std::string("\xff\xe2\x82 x\xc3"), std::string(10000, '\n') + "fin"}) {
    // The cases include bytes that are not valid UTF-8 (a lone 0xff, a cut-short three-byte lead,
    // a trailing 0xc3) and a four-byte emoji, so the size count has to handle replacement and
    // surrogate-free output the same way the writer does.
    EXPECT_EQ(common::json_string_size(text), common::json_string(text).size()) << text;
  }
  const std::string long_text(100000, 'x');
  const auto body = shown_file_body(svn::ShownFile{svn::ShownKind::text, "utf-8", long_text});
  // Plain 'x' needs no escaping, so the body is the text plus the 44-byte skeleton for an empty
  // text: 100000 + 44 = 100044.
  EXPECT_EQ(body.size(), long_text.size() + std::string(R"({"kind":"text","encoding":"utf-8","text":""})").size());
}

TEST(Answers, RecordsWriteEveryKeyInOrderWithNullForAbsent) {
  EXPECT_EQ(wc_info_body(WcInfo{}), R"({"url":null,"revision":null,"root":null})");
  EXPECT_EQ(wc_info_body(WcInfo{"file:///r/trunk", "3", "file:///r"}),
            R"({"url":"file:///r/trunk","revision":"3","root":"file:///r"})");
  // An item that is not conflicted has no "conflicts" key at all.
  EXPECT_EQ(status_items_body({StatusItem{"a b.txt", "modified", std::nullopt}, StatusItem{"c", "normal", "12"}}),
            R"([{"path":"a b.txt","status":"modified","revision":null},)"
            R"({"path":"c","status":"normal","revision":"12"}])");
  // The kinds of a conflict follow only on a conflicted path.
  EXPECT_EQ(status_items_body({StatusItem{"x", "conflicted", "4", {"text", "properties"}}}),
            R"([{"path":"x","status":"conflicted","revision":"4","conflicts":["text","properties"]}])");
  EXPECT_EQ(
      list_entries_body({ListEntry{"trunk", "dir", "1", std::nullopt, "2024-01-01T00:00:00.000000Z", std::nullopt}}),
      R"([{"name":"trunk","kind":"dir","revision":"1","author":null,"date":"2024-01-01T00:00:00.000000Z","size":null}])");
  // Revisions stay strings, so "007" keeps its leading zeros. An empty msg is written as "" rather
  // than null.
  EXPECT_EQ(
      log_entries_body({LogEntry{"007", std::nullopt, std::nullopt, std::nullopt}, LogEntry{"1", "ana", "d", ""}}),
      R"([{"revision":"007","author":null,"date":null,"msg":null},)"
      R"({"revision":"1","author":"ana","date":"d","msg":""}])");
  // The line number is written as a bare JSON number, and its digits stay exact up to the largest
  // 64-bit unsigned value.
  EXPECT_EQ(blame_lines_body(
                {BlameLine{0, std::nullopt, std::nullopt, ""}, BlameLine{18446744073709551615u, "2", "bo", "x\ty"}}),
            R"([{"line":0,"revision":null,"author":null,"content":""},)"
            R"({"line":18446744073709551615,"revision":"2","author":"bo","content":"x\ty"}])");
  EXPECT_EQ(prop_entries_body({PropEntry{"svn:ignore", "*.o\n*.a\n"}}),
            R"([{"name":"svn:ignore","value":"*.o\n*.a\n"}])");
  EXPECT_EQ(auth_entries_body({AuthEntry{"svn.simple", "<svn://h:3690> r", "svn.simple", "ana"}}),
            R"([{"kind":"svn.simple","realm":"<svn://h:3690> r","cache":"svn.simple","username":"ana"}])");
}

TEST(Answers, EmptyListsAreEmptyArrays) {
  EXPECT_EQ(status_items_body({}), "[]");
  EXPECT_EQ(list_entries_body({}), "[]");
  EXPECT_EQ(log_entries_body({}), "[]");
  EXPECT_EQ(blame_lines_body({}), "[]");
  EXPECT_EQ(prop_entries_body({}), "[]");
  EXPECT_EQ(auth_entries_body({}), "[]");
}

TEST(Answers, RecordResultPassesItsErrorThrough) {
  // The record builder plays no part in the result when the Result holds an error.
  Answer a = answer_with(svn::Result<WcInfo>(std::unexpected("Error al parsear info XML: x")), wc_info_body);
  EXPECT_EQ(a.error(), "Error al parsear info XML: x");
}

}  // namespace
}  // namespace velmo::commands
