// One table of documents: each is read as one record type and compared, whole, with the expected
// record tree or the exact error text.
#include <gtest/gtest.h>

#include <string>

#include "record_dump.hpp"
#include "svn/xml_reader.hpp"

namespace velmo::svn::xml {
namespace {

// Chooses the record type that read_as parses a document as. Each value maps to exactly one type
// in the switch below, so a case in the table names its type through this value rather than
// through a template argument.
enum class Doc { status, info, lists, log, blame, props };

// Turns one parse into a single string. On success it is the record's dump, which always starts
// with "{". On failure it is "error: " followed by the reader's message. One string comparison can
// then check both a record tree and an exact error text, and a failure can never be mistaken for a
// record.
template <class R>
std::string outcome(std::string_view text) {
  auto read = parse_svn_xml<R>(text);
  // The error text is kept whole, so a case that expects an error pins its exact wording. For
  // example, an empty document gives "error: unexpected end of input: the document has no root
  // element".
  return read ? testing::dump(*read) : "error: " + read.error();
}

// Sends the text to the parse for the chosen type. Because every branch returns a std::string, the
// table can mix record types freely in one array of Case values.
std::string read_as(Doc doc, std::string_view text) {
  switch (doc) {
    case Doc::status:
      return outcome<StatusXml>(text);
    case Doc::info:
      return outcome<InfoXml>(text);
    case Doc::lists:
      return outcome<ListsXml>(text);
    case Doc::log:
      return outcome<LogXml>(text);
    case Doc::blame:
      return outcome<BlameXml>(text);
    case Doc::props:
      return outcome<PropsXml>(text);
  }
  // Reached only for a Doc value outside the listed enumerators. The empty string it returns
  // equals no expected text in the table, so such a case would fail.
  return {};
}

// One row of the table: a label, the raw document, the record type to read it as, and the expected
// dump or error text.
struct Case {
  // The label is streamed with a failing check. Test names carry only the row index, so the label
  // is what tells a maintainer which row broke.
  const char* what;
  std::string document;
  Doc doc;
  std::string expected;
};

// Wraps the text in the author child of a single logentry with revision 1. The text is inserted
// raw, so it can carry comments, CDATA and references to test how exact texts are joined. For
// example, " a <!-- c --> <![CDATA[ b ]]> " reads as " a   b  ": nothing is trimmed, the comment
// is dropped, and the CDATA spaces stay.
std::string log_author(std::string inner) {
  return "<log><logentry revision=\"1\"><author>" + inner + "</author></logentry></log>";
}
// The dump expected when only author is set: the revision attribute comes first with its "@" key,
// and the absent date and msg show as "-". dump_value adds quotes but escapes nothing, so an
// author with line breaks or quote characters appears raw inside the quotes.
std::string author_is(std::string value) {
  return "{logentry=[{@revision=\"1\" author=\"" + value + "\" date=- msg=-}]}";
}
// Dates are the trimmed texts of a log entry.
std::string log_date(std::string inner) {
  // The same wrapper as log_author but for date, which is read trimmed, unlike author. The same
  // input can therefore differ: " \n\t " stays whole as an author but reads as an empty date.
  return "<log><logentry revision=\"1\"><date>" + inner + "</date></logentry></log>";
}
// Trimming applies only to the outer ends of literal text. "  x <![CDATA[y]]> z  " reads as "x y
// z", and "a&#10;" keeps its line feed because a referenced character is not trimmed.
std::string date_is(std::string value) {
  return "{logentry=[{@revision=\"1\" author=- date=\"" + value + "\" msg=-}]}";
}
// Puts the raw text into the line-number attribute of a single blame entry. That field is a
// number, and the table shows the text reaches the number parser without trimming or reference
// decoding: "+7" and "007" read as 7, while " 7", "7 " and "&#55;" fail with "invalid digit found
// in string".
std::string blame_line(std::string raw) {
  return "<blame><target path=\"f\"><entry line-number=\"" + raw + "\"/></target></blame>";
}
// The number is written without quotes because dump_value prints uint64_t values with
// std::to_string. The largest accepted value is 18446744073709551615, the maximum of a 64-bit
// unsigned integer; one more fails with "number too large to fit in target type".
std::string line_is(std::string number) { return "{target=[{entry=[{@line-number=" + number + " commit=-}]}]}"; }
// Wraps entries in one status target with path ".". The table shows text in a target is handled by
// position: text before the first entry is dropped, text after an entry is an error, and two runs
// of entries split by another element give "duplicate field `entry`".
std::string status_of(std::string target_inner) {
  return "<status><target path=\".\">" + target_inner + "</target></status>";
}
// The smallest status entry that reads without error: a path attribute and a wc-status with an
// item. Leaving out either gives a "missing field" error.
const std::string entry_a = R"(<entry path="a"><wc-status item="added"/></entry>)";
// The dump of entry_a. The revision, props and tree-conflicted attributes of wc-status are absent,
// and so is repos-status, because the document gives none of them.
const std::string entry_a_read =
    R"({@path="a" wc-status={@item="added" @revision=- @props=- @tree-conflicted=-} repos-status=-})";

// Rows are grouped by subject: the document as a whole, exact texts, trimmed texts and references,
// numbers, keys, and then one group for each record type. Each row becomes one test named by its
// index. Inserting a row therefore renames every later test, while the label still identifies it.
// Where a document has several faults, the expected text records which one is reported; for
// example "<entry/>" in a status target reports `@path` before `wc-status`.
const Case cases[] = {
    // The document as a whole.
    {"self-closing root", "<status/>", Doc::status, "{target=[] changelist=[]}"},
    {"root with white space only", "<?xml version=\"1.0\"?>\n<status>\n  \n</status>\n", Doc::status,
     "{target=[] changelist=[]}"},
    {"root name not compared", "<whatever>" + std::string("<target>") + entry_a + "</target></whatever>", Doc::status,
     "{target=[{entry=[" + entry_a_read + "] against=-}] changelist=[]}"},
    {"declared encoding disregarded", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + log_author("\xC3\xA9"),
     Doc::log, author_is("\xC3\xA9")},
    {"prolog passed over",
     "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- x --><!DOCTYPE log [<!ENTITY e \"]>\">]><?pi x?> <log/>", Doc::log,
     "{logentry=[]}"},
    {"empty input", "", Doc::log, "error: unexpected end of input: the document has no root element"},
    {"declaration only", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", Doc::info,
     "error: unexpected end of input: the document has no root element"},
    {"plain text", "svn: E155007: not a working copy\n", Doc::status,
     "error: invalid type: string \"svn: E155007: not a working copy\", expected struct StatusXml"},
    {"plain text as log", "oops", Doc::log, "error: invalid type: string \"oops\", expected struct LogXml"},
    {"after the root nothing is read", "<log/>trailing text<x></y>&bad; <", Doc::log, "{logentry=[]}"},
    {"cut inside logentry", "<log><logentry revision=\"1\"><author>a</author>", Doc::log,
     "error: ill-formed document: start tag not closed: `</logentry>` not found before end of input"},
    {"cut inside text child", "<log><logentry revision=\"1\"><msg>abc", Doc::log,
     "error: ill-formed document: start tag not closed: `</msg>` not found before end of input"},
    {"mismatched end tag", "<log><logentry revision=\"1\"></log>", Doc::log,
     "error: ill-formed document: expected `</logentry>`, found `</log>`"},
    {"repeated attribute", "<log><logentry revision=\"1\" revision=\"2\"/></log>", Doc::log,
     "error: ill-formed document: attribute `revision` repeated"},
    {"unquoted attribute", "<log><logentry revision=1/></log>", Doc::log,
     "error: syntax error: value of attribute `revision` is not quoted"},
    {"unclosed comment", "<log><!-- never closed", Doc::log,
     "error: syntax error: comment not closed: `-->` not found before end of input"},
    // A comment ends with "-->" after its opening "<!--": "<!-->" and "<!--->" open one.
    {"'<!-->' opens a comment", "<log><logentry revision=\"1\"><!--><msg>evil</msg>--></logentry></log>", Doc::log,
     "{logentry=[{@revision=\"1\" author=- date=- msg=-}]}"},
    {"'<!--->' opens a comment", "<log><logentry revision=\"1\"><!---><msg>evil</msg>--></logentry></log>", Doc::log,
     "{logentry=[{@revision=\"1\" author=- date=- msg=-}]}"},
    {"'<!-->' alone is no comment", "<log><!--></log>", Doc::log,
     "error: syntax error: comment not closed: `-->` not found before end of input"},
    {"empty comment", "<log><!----><logentry revision=\"1\"/></log>", Doc::log,
     "{logentry=[{@revision=\"1\" author=- date=- msg=-}]}"},

    // Texts are data, kept exactly: names, messages, authors, property values, URLs.
    {"msg kept exactly", "<log><logentry revision=\"1\"><msg>\n  first line\n\n  indented\n  </msg></logentry></log>",
     Doc::log, "{logentry=[{@revision=\"1\" author=- date=- msg=\"\n  first line\n\n  indented\n  \"}]}"},
    {"msg of white space only", "<log><logentry revision=\"1\"><msg> \n</msg></logentry></log>", Doc::log,
     "{logentry=[{@revision=\"1\" author=- date=- msg=\" \n\"}]}"},
    {"property value keeps its final line break",
     "<properties><target path=\".\"><property name=\"svn:ignore\">*.o\n*.tmp\n</property></target></properties>",
     Doc::props, "{target=[{property=[{@name=\"svn:ignore\" @encoding=- $text=\"*.o\n*.tmp\n\"}]}]}"},
    {"property value keeps its leading spaces",
     "<properties><target path=\".\"><property name=\"p\">  lead sp</property></target></properties>", Doc::props,
     "{target=[{property=[{@name=\"p\" @encoding=- $text=\"  lead sp\"}]}]}"},
    {"author kept exactly", log_author(" ana "), Doc::log, author_is(" ana ")},
    {"list names with leading and trailing spaces",
     "<lists>\n<list\n   path=\".\">\n<entry\n   kind=\"file\">\n<name> lead.txt</name>\n<size>2</size>\n</entry>\n"
     "<entry\n   kind=\"file\">\n<name>trail.txt </name>\n<size>\n 3 </size>\n<commit\n   revision=\"1\">\n"
     "<author> a</author>\n<date> 2026-12-16T19:41:36.414553Z\n</date>\n</commit>\n</entry>\n</list>\n</lists>\n",
     Doc::lists,
     "{list=[{entry=[{@kind=\"file\" name=\" lead.txt\" size=\"2\" commit=-},{@kind=\"file\" name=\"trail.txt \" "
     "size=\"3\" commit={@revision=\"1\" author=\" a\" date=\"2026-12-16T19:41:36.414553Z\"}}]}]}"},
    {"url and root kept exactly", "<info><entry><url> u </url><repository><root>\nr</root></repository></entry></info>",
     Doc::info, "{entry={@revision=- url=\" u \" repository={root=\"\nr\"}}}"},
    {"text, comment and CDATA of an exact text join as written", log_author(" a <!-- c --> <![CDATA[ b ]]> "), Doc::log,
     author_is(" a   b  ")},

    // Dates and sizes are trimmed; CDATA and references stay at either end.
    {"date trimmed", log_date("\n  d  \n"), Doc::log, date_is("d")},
    {"CDATA keeps its spaces", log_date("<![CDATA[  word  ]]>"), Doc::log, date_is("  word  ")},
    {"text, CDATA, text join", log_author("a<![CDATA[<]]>c"), Doc::log, author_is("a<c")},
    {"text beside CDATA trimmed only outside", log_date("  x <![CDATA[y]]> z  "), Doc::log, date_is("x y z")},
    {"a comment splits a run", log_date(" a <!-- c --> b "), Doc::log, date_is("a  b")},
    {"CDATA references stay", log_author("<![CDATA[&amp;]]>"), Doc::log, author_is("&amp;")},
    {"entity amp", log_author("x &amp; y"), Doc::log, author_is("x & y")},
    {"predefined entities", log_author("&lt;&gt;&amp;&apos;&quot;"), Doc::log, author_is("<>&'\"")},
    {"character references", log_author("&#65;&#x42;&#x6a;&#233;&#x1F600;"), Doc::log,
     author_is("ABj\xC3\xA9\xF0\x9F\x98\x80")},
    {"a referenced line feed is not trimmed", log_date("a&#10;"), Doc::log, date_is("a\n")},
    {"carriage returns stay", log_author("a\r\nb\rc"), Doc::log, author_is("a\r\nb\rc")},
    {"attribute as written", "<log><logentry revision=\" 1\r\n\t2  3 &amp;\"/></log>", Doc::log,
     "{logentry=[{@revision=\" 1\r\n\t2  3 &\" author=- date=- msg=-}]}"},
    {"entity nbsp", log_author("a&nbsp;b"), Doc::log, "error: unrecognized entity `&nbsp;`"},
    {"entity names are case-sensitive", log_author("&AMP;"), Doc::log, "error: unrecognized entity `&AMP;`"},
    {"ampersand without semicolon", log_author("fish & chips"), Doc::log,
     "error: unterminated reference: `&` without a closing `;`"},
    {"empty reference", log_author("&;"), Doc::log, "error: empty reference `&;`"},
    {"reference without digits", log_author("&#;"), Doc::log, "error: invalid character reference `&#;`"},
    {"hex reference without digits", log_author("&#x;"), Doc::log, "error: invalid character reference `&#x;`"},
    {"upper-case X", log_author("&#X41;"), Doc::log, "error: invalid character reference `&#X41;`"},
    {"signed reference", log_author("&#-5;"), Doc::log, "error: invalid character reference `&#-5;`"},
    {"non-digit", log_author("&#1a;"), Doc::log, "error: invalid character reference `&#1a;`"},
    {"reference to zero", log_author("&#0;"), Doc::log, "error: invalid character reference `&#0;`"},
    {"reference to a surrogate", log_author("&#xD800;"), Doc::log, "error: invalid character reference `&#xD800;`"},
    {"reference above U+10FFFF", log_author("&#x110000;"), Doc::log, "error: invalid character reference `&#x110000;`"},
    {"references in attributes", "<log><logentry revision=\"&#x31;&lt;\"/></log>", Doc::log,
     "{logentry=[{@revision=\"1<\" author=- date=- msg=-}]}"},
    {"bad reference in attribute", "<log><logentry revision=\"&bogus;\"/></log>", Doc::log,
     "error: unrecognized entity `&bogus;`"},
    {"self-closing author", "<log><logentry revision=\"1\"><author/></logentry></log>", Doc::log, author_is("")},
    {"author of white space", log_author(" \n\t "), Doc::log, author_is(" \n\t ")},
    {"date of white space", log_date(" \n\t "), Doc::log, date_is("")},
    {"start tag inside a text", log_author("a<b>c</b>"), Doc::log,
     "error: unexpected start tag \"b\" inside an element read as text"},
    {"attributes of a text child disregarded",
     "<log><logentry revision=\"1\"><author x=\"&bogus;\">me</author></logentry></log>", Doc::log, author_is("me")},

    // Numbers.
    {"number with plus", blame_line("+7"), Doc::blame, line_is("7")},
    {"number with zeros", blame_line("007"), Doc::blame, line_is("7")},
    {"number max", blame_line("18446744073709551615"), Doc::blame, line_is("18446744073709551615")},
    {"number one above max", blame_line("18446744073709551616"), Doc::blame,
     "error: number too large to fit in target type"},
    {"number leading space", blame_line(" 7"), Doc::blame, "error: invalid digit found in string"},
    {"number trailing space", blame_line("7 "), Doc::blame, "error: invalid digit found in string"},
    {"number negative", blame_line("-1"), Doc::blame, "error: invalid digit found in string"},
    {"number plus alone", blame_line("+"), Doc::blame, "error: invalid digit found in string"},
    {"number minus alone", blame_line("-"), Doc::blame, "error: invalid digit found in string"},
    {"number reference not decoded", blame_line("&#55;"), Doc::blame, "error: invalid digit found in string"},
    {"number empty", blame_line(""), Doc::blame, "error: cannot parse integer from empty string"},
    {"blame entry without commit and +12", blame_line("+12"), Doc::blame, line_is("12")},
    {"blame entry with commit",
     "<blame><target path=\"f\"><entry line-number=\"1\"><commit revision=\"4\"><author>u</author>"
     "<date>d</date></commit></entry></target></blame>",
     Doc::blame, "{target=[{entry=[{@line-number=1 commit={@revision=\"4\" author=\"u\" date=\"d\"}}]}]}"},

    // Keys: prefixes, case, namespaces, unknown keys.
    {"prefixed attribute and child", "<log><logentry s:revision=\"3\"><s:author>me</s:author></logentry></log>",
     Doc::log, "{logentry=[{@revision=\"3\" author=\"me\" date=- msg=-}]}"},
    {"namespace declaration is no attribute key", "<log><logentry xmlns:revision=\"1\"/></log>", Doc::log,
     "error: missing field `@revision`"},
    {"two prefixes, one key", "<log><logentry a:revision=\"1\" b:revision=\"2\"/></log>", Doc::log,
     "error: duplicate field `@revision`"},
    {"keys are case-sensitive", status_of(R"(<entry Path="a"><wc-status item="x"/></entry>)"), Doc::status,
     "error: missing field `@path`"},
    {"child revision does not fill the attribute", "<log><logentry><revision>3</revision></logentry></log>", Doc::log,
     "error: missing field `@revision`"},
    {"unknown keys skipped with their content",
     "<log><logentry revision=\"1\" other=\"&bogus;\"><paths><path k=\"&bogus;\"><a><b><c/></b></a>&bogus;</path>"
     "</paths><date>d</date></logentry><x/></log>",
     Doc::log, "{logentry=[{@revision=\"1\" author=- date=\"d\" msg=-}]}"},
    {"broken markup inside a skipped element", "<log><logentry revision=\"1\"><paths><a></b></paths></logentry></log>",
     Doc::log, "error: ill-formed document: expected `</a>`, found `</b>`"},
    {"duplicate text child", "<log><logentry revision=\"1\"><msg>a</msg><msg>b</msg></logentry></log>", Doc::log,
     "error: duplicate field `msg`"},

    // Status records.
    {"target without entries", "<status><target path=\".\"></target></status>", Doc::status,
     "{target=[{entry=[] against=-}] changelist=[]}"},
    {"two targets in order",
     "<status><target>" + entry_a +
         "</target><target><entry path=\"b\"><wc-status item=\"m\" "
         "revision=\"2\"/></entry></target></status>",
     Doc::status,
     "{target=[{entry=[" + entry_a_read +
         "] against=-},{entry=[{@path=\"b\" wc-status={@item=\"m\" @revision=\"2\" @props=- @tree-conflicted=-} "
         "repos-status=-}] against=-}] "
         "changelist=[]}"},
    {"entry without wc-status", status_of(R"(<entry path="a"></entry>)"), Doc::status,
     "error: missing field `wc-status`"},
    {"entry without path and wc-status", status_of("<entry/>"), Doc::status, "error: missing field `@path`"},
    {"wc-status without item", status_of(R"(<entry path="a"><wc-status/></entry>)"), Doc::status,
     "error: missing field `@item`"},
    {"empty revision is the empty text", status_of(R"(<entry path="a"><wc-status item="x" revision=""/></entry>)"),
     Doc::status,
     "{target=[{entry=[{@path=\"a\" wc-status={@item=\"x\" @revision=\"\" @props=- @tree-conflicted=-} "
     "repos-status=-}] against=-}] "
     "changelist=[]}"},
    // With --show-updates: the server's side of each entry and the revision compared against.
    {"what the server holds and the revision compared against",
     status_of(R"(<entry path="a"><wc-status item="none"/><repos-status item="added" props="none"/></entry>)"
               R"(<against revision="12"/>)"),
     Doc::status,
     "{target=[{entry=[{@path=\"a\" wc-status={@item=\"none\" @revision=- @props=- @tree-conflicted=-} "
     "repos-status={@item=\"added\"}}] against={@revision=\"12\"}}] changelist=[]}"},
    {"two runs of entries", status_of(entry_a + "<other/>" + entry_a), Doc::status, "error: duplicate field `entry`"},
    {"text after an entry", status_of(entry_a + "junk"), Doc::status,
     "error: invalid type: string \"junk\", expected struct StatusEntry"},
    {"text between entries", status_of(entry_a + " x\t\"y\"\\ &#1; " + entry_a), Doc::status,
     "error: invalid type: string \"x\\t\\\"y\\\"\\\\ \\u{1}\", expected struct StatusEntry"},
    {"text before the first entry is dropped", status_of("junk" + entry_a), Doc::status,
     "{target=[{entry=[" + entry_a_read + "] against=-}] changelist=[]}"},
    {"entries inside changelists follow the targets",
     "<status><target path=\".\">" + entry_a +
         "</target><changelist name=\"c1\"><entry path=\"b\"><wc-status "
         "item=\"modified\"/></entry></changelist><changelist name=\"c2\">"
         "<entry path=\"c\"><wc-status item=\"added\"/></entry></changelist>"
         "</status>",
     Doc::status,
     "{target=[{entry=[" + entry_a_read +
         "] against=-}] changelist=[{entry=[{@path=\"b\" wc-status={@item=\"modified\" @revision=- @props=- "
         "@tree-conflicted=-} repos-status=-}] against=-},"
         "{entry=[{@path=\"c\" wc-status={@item=\"added\" @revision=- @props=- @tree-conflicted=-} "
         "repos-status=-}] against=-}]}"},

    // Info records.
    {"info without entry", "<info></info>", Doc::info, "error: missing field `entry`"},
    {"info with two entries", "<info><entry/><entry/></info>", Doc::info, "error: duplicate field `entry`"},
    {"info entry without repository", "<info><entry revision=\"3\" kind=\"dir\"><url>u</url></entry></info>", Doc::info,
     "{entry={@revision=\"3\" url=\"u\" repository=-}}"},
    {"info repository without root", "<info><entry><repository><uuid>x</uuid></repository></entry></info>", Doc::info,
     "{entry={@revision=- url=- repository={root=-}}}"},

    // List records.
    {"list entry without commit", "<lists><list path=\"u\"><entry kind=\"dir\"><name>d</name></entry></list></lists>",
     Doc::lists, "{list=[{entry=[{@kind=\"dir\" name=\"d\" size=- commit=-}]}]}"},
    {"list commit without revision",
     "<lists><list><entry kind=\"file\"><name>f</name><commit><author>a</author></commit></entry></list></lists>",
     Doc::lists, "error: missing field `@revision`"},
    {"list entry without name", "<lists><list><entry kind=\"file\"><size>1</size></entry></list></lists>", Doc::lists,
     "error: missing field `name`"},
    {"list entry without name and kind", "<lists><list><entry/></list></lists>", Doc::lists,
     "error: missing field `@kind`"},

    // Property records.
    {"property without text", "<properties><target><property name=\"p\"/></target></properties>", Doc::props,
     "{target=[{property=[{@name=\"p\" @encoding=- $text=-}]}]}"},
    {"property with white space only",
     "<properties><target><property name=\"p\">\n  \n</property></target></properties>", Doc::props,
     "{target=[{property=[{@name=\"p\" @encoding=- $text=\"\n  \n\"}]}]}"},
    {"property with an empty CDATA section",
     "<properties><target><property name=\"p\"><![CDATA[]]></property></target></properties>", Doc::props,
     "{target=[{property=[{@name=\"p\" @encoding=- $text=\"\"}]}]}"},
    {"property text in two runs", "<properties><target><property name=\"p\">a<x/>b</property></target></properties>",
     Doc::props, "error: duplicate field `$text`"},
    {"base64 property as written",
     "<properties><target><property encoding=\"base64\" name=\"b\">Af8A\n</property></target></properties>", Doc::props,
     "{target=[{property=[{@name=\"b\" @encoding=\"base64\" $text=\"Af8A\n\"}]}]}"},
};

// Runs the same single check over every row of cases. It needs no setup of its own, because each
// row carries its document, its record type and its expected outcome.
class XmlReaderTable : public ::testing::TestWithParam<Case> {};

TEST_P(XmlReaderTable, ReadsAsExpected) {
  // GetParam returns the row this instance was made for.
  const Case& c = GetParam();
  // Compares the whole outcome in one step, so any change in a field, its order or an error
  // message shows in the failure output together with the row's label.
  EXPECT_EQ(read_as(c.doc, c.document), c.expected) << c.what;
}

// Makes one test for each element of cases, in array order.
INSTANTIATE_TEST_SUITE_P(Cases, XmlReaderTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Test names may hold only letters, digits and underscores. The labels
                           // contain spaces and quotes, so the name is built from the row index
                           // instead, which is also unique.
                           return "case_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace velmo::svn::xml
