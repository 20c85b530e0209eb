// Documents written by svn 1.14.2 (tests/svn_xml/data), read and flattened into page records.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "svn/queries_flatten.hpp"
#include "svn/xml_reader.hpp"

namespace velmo::svn {
namespace {

// Reads a data file whole in binary mode, so CR and LF bytes reach the reader as written; the
// folder comes from the VELMO_SVN_XML_DATA macro.
std::string data(const std::string& name) {
  std::ifstream in(std::string(VELMO_SVN_XML_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // Reading through rdbuf leaves the stream's state as the open left it, so this check mainly
  // catches a file that failed to open; the file name is printed with the failure.
  EXPECT_TRUE(in.good() || in.eof()) << name;
  return text.str();
}

TEST(CapturedDocuments, StatusListsChangelistEntriesAfterTheTarget) {
  auto doc = xml::parse_svn_xml<xml::StatusXml>(data("status_changelist.xml"));
  // ASSERT ends the test before the empty result is dereferenced, and prints the reader's error
  // text.
  ASSERT_TRUE(doc) << doc.error();
  // Added items carry "-1" as their revision text, and an unversioned item has no revision at all;
  // the '@' in "k.txt@2" stays part of the path.
  std::vector<StatusItem> expected = {
      {"a.txt", "modified", "2"},  {"added.txt", "added", "-1"},
      {"k.txt@2", "missing", "2"}, {"unv.txt", "unversioned", std::nullopt},
      {"c.txt", "added", "-1"},    {"sub dir/f.txt", "modified", "2"},
  };
  // The comparison covers the whole list, so order counts as much as content.
  EXPECT_EQ(flatten_status(std::move(*doc)), expected);
}

// After an update: a local delete against an incoming edit (tree), a file in a text and a property
// conflict, a local edit against an incoming delete (tree, on an "added" item), and a property
// conflict on an otherwise unchanged file; svn's own leftovers are unversioned.
TEST(CapturedDocuments, StatusTellsEveryKindOfConflict) {
  auto doc = xml::parse_svn_xml<xml::StatusXml>(data("status_conflicts.xml"));
  ASSERT_TRUE(doc) << doc.error();
  // The conflict kinds sit in a fourth field, text before properties for "both.txt"; the
  // tree-conflicted "edited.txt" has no revision.
  std::vector<StatusItem> expected = {
      {"README.txt", "conflicted", "2", {"tree"}},          {"both.txt", "conflicted", "2", {"text", "properties"}},
      {"both.txt.mine", "unversioned", std::nullopt},       {"both.txt.prej", "unversioned", std::nullopt},
      {"both.txt.r1", "unversioned", std::nullopt},         {"both.txt.r2", "unversioned", std::nullopt},
      {"edited.txt", "conflicted", std::nullopt, {"tree"}}, {"props.txt", "conflicted", "2", {"properties"}},
      {"props.txt.prej", "unversioned", std::nullopt},
  };
  EXPECT_EQ(flatten_status(std::move(*doc)), expected);
}

TEST(CapturedDocuments, InfoOfAnAddedFile) {
  auto doc = xml::parse_svn_xml<xml::InfoXml>(data("info_added.xml"));
  ASSERT_TRUE(doc) << doc.error();
  // The expected info keeps a URL and a repository root even for a file that is only added.
  WcInfo expected{"file:///tmp/svx/repo/added.txt", "Resource is not under version control.", "file:///tmp/svx/repo"};
  EXPECT_EQ(flatten_info(std::move(*doc)), expected);
}

TEST(CapturedDocuments, ListWithAFolderWithoutSize) {
  auto doc = xml::parse_svn_xml<xml::ListsXml>(data("list.xml"));
  ASSERT_TRUE(doc) << doc.error();
  auto entries = flatten_list(std::move(*doc));
  // Checking the count first keeps the indexing below in range.
  ASSERT_EQ(entries.size(), 4u);
  // The size stays text ("29"), and the folder at index 3 has none.
  EXPECT_EQ(entries[0], (ListEntry{"a.txt", "file", "2", "root", "2026-12-16T05:02:08.218304Z", "29"}));
  // A '@' inside a listed name is kept as it is.
  EXPECT_EQ(entries[2].name, "logo@2x.png");
  EXPECT_EQ(entries[3], (ListEntry{"sub dir", "dir", "2", "root", "2026-12-16T05:02:08.218304Z", std::nullopt}));
}

TEST(CapturedDocuments, LogKeepsTheLinesOfAMessage) {
  auto doc = xml::parse_svn_xml<xml::LogXml>(data("log_multiline.xml"));
  ASSERT_TRUE(doc) << doc.error();
  auto entries = flatten_log(std::move(*doc));
  // Entries keep the document's order, here revision "2" before "1".
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (LogEntry{"2", "root", "2026-12-16T05:02:08.218304Z", "second"}));
  EXPECT_EQ(entries[1].revision, "1");
  // The blank line and the leading spaces survive, and the escaped characters come back as "<&>".
  EXPECT_EQ(entries[1].msg, "First commit\n\n  indented line\nlast <&> line");
}

TEST(CapturedDocuments, BlameOfALocallyModifiedLine) {
  auto doc = xml::parse_svn_xml<xml::BlameXml>(data("blame_modified.xml"));
  ASSERT_TRUE(doc) << doc.error();
  std::vector<BlameLine> expected = {
      {1, "1", "root", "line one"},
      {2, std::nullopt, std::nullopt, "line TWO changed"},
      {3, "1", "root", "line three"},
  };
  // The working text comes from a second file. The locally changed line has neither revision nor
  // author, yet it still gets its text.
  EXPECT_EQ(flatten_blame(std::move(*doc), data("blame_modified.txt")), expected);
}

TEST(CapturedDocuments, ProplistDecodesBase64Values) {
  auto doc = xml::parse_svn_xml<xml::PropsXml>(data("proplist_base64.xml"));
  ASSERT_TRUE(doc) << doc.error();
  auto props = flatten_props(std::move(*doc));
  // Flattening properties can fail, because base64 decoding can fail, so its result is checked
  // before use.
  ASSERT_TRUE(props) << props.error();
  std::vector<PropEntry> expected = {
      {"bin", std::string("\x01\xEF\xBF\xBD\0abc", 8)},
      {"esc", "caf\xC3\xA9 \x1B[1m bold\n"},
      {"multi", "first\n  second"},
      {"svn:eol-style", "native"},
  };
  EXPECT_EQ(*props, expected);
}

TEST(Flattening, BlameLinesByNumber) {
  // Line 0 reads the first line; a number past the end reads the empty text; CR stays.
  auto doc = xml::parse_svn_xml<xml::BlameXml>(
      "<blame><target><entry line-number=\"0\"/><entry line-number=\"2\"/><entry line-number=\"3\"/>"
      "<entry line-number=\"4\"/></target></blame>");
  ASSERT_TRUE(doc) << doc.error();
  // The text is split only on '\n', so each piece keeps its '\r', and the final line feed leaves a
  // third, empty piece.
  auto lines = flatten_blame(std::move(*doc), "one\r\ntwo\r\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].content, "one\r");
  EXPECT_EQ(lines[1].content, "two\r");
  EXPECT_EQ(lines[2].content, "");  // the empty piece after the last line feed
  EXPECT_EQ(lines[3].content, "");
  // The line number is copied from the document, not taken from the piece that was read.
  EXPECT_EQ(lines[3].line, 4u);
}

TEST(Flattening, BrokenBase64IsAnError) {
  auto doc = xml::parse_svn_xml<xml::PropsXml>(
      "<properties><target><property name=\"p\" encoding=\"base64\">a$b=</property></target></properties>");
  ASSERT_TRUE(doc) << doc.error();
  auto props = flatten_props(std::move(*doc));
  ASSERT_FALSE(props);
  // The whole flatten fails, and the message names the property in backticks.
  EXPECT_EQ(props.error(), "invalid base64 in the value of property `p`");
}

TEST(Flattening, EmptyPropertyAndInfoWithoutRepository) {
  auto props = flatten_props(
      *xml::parse_svn_xml<xml::PropsXml>("<properties><target><property name=\"p\"/></target></properties>"));
  ASSERT_TRUE(props);
  // A property with no text becomes an empty value, not an error.
  EXPECT_EQ(*props, (std::vector<PropEntry>{{"p", ""}}));
  // An entry with no fields flattens to a default-built WcInfo.
  EXPECT_EQ(flatten_info(*xml::parse_svn_xml<xml::InfoXml>("<info><entry/></info>")), (WcInfo{}));
}

}  // namespace
}  // namespace velmo::svn
