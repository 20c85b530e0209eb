// Which outputs of "svn patch" leave something undone: lines as svn 1.14 writes them, in English
// and translated, since the test reads their layout and not their words.
#include <gtest/gtest.h>

#include "svn/patch_report.hpp"

namespace velmo::svn::detail {
namespace {

// what labels a failure; undone is what patch_left_something_undone must return for output.
struct Case {
  const char* what;
  const char* output;
  bool undone;
};

// Done: a status letter U, A, D or G in the first or second column, spaces up to the name column,
// or a ">" line for a hunk that applied. Undone: C, a rejected hunk, a skip, a summary, or any
// line outside that layout, in any language. "U a.txt" is undone because its name starts before
// the name column. In "U          lead.txt" the extra space belongs to the name.
const Case cases[] = {
    {"nothing in the patch", "", false},
    {"files updated, added and deleted", "U         a.txt\nA         new.txt\nD         old.txt\n", false},
    {"a name with a leading space", "U          lead.txt\n", false},
    {"a property change", " U        .\n", false},
    {"hunks applied with offset and fuzz",
     "U         a.txt\n>         applied hunk @@ -1,3 +1,3 @@ with offset 2\n>         applied hunk @@ -9,3 +9,3 @@ "
     "with fuzz 1\n",
     false},
    {"already applied", "G         a.txt\n>         hunk @@ -1,1 +1,1 @@ already applied\n G        .\n", false},
    {"line ends of Windows", "U         a.txt\r\nA         b.txt\r\n", false},
    {"a rejected hunk",
     "C         a.txt\n>         rejected hunk @@ -1,1 +1,1 @@\nSummary of conflicts:\n  Text conflicts: 1\n", true},
    {"a rejected property hunk", " C        .\n>         rejected hunk ## -1,1 +1,1 ## (my:p)\n", true},
    {"a conflict alone", "U         a.txt\nC         b.txt\n", true},
    {"a skipped target", "Skipped missing target: '/w/a.txt'\nSummary of conflicts:\n  Skipped paths: 1\n", true},
    {"a translated skip", "Omitiendo objetivo faltante: '/w/a.txt'\n", true},
    {"a translated summary", "U         a.txt\nKonfliktübersicht:\n  Übersprungene Pfade: 1\n", true},
    {"a skip after updates, Windows line ends", "U         a.txt\r\nSkipped 'b.txt'\r\n", true},
    {"a status column that is no status", "X         a.txt\n", true},
    {"a short line", "U a.txt\n", true},
};

class PatchReport : public ::testing::TestWithParam<Case> {};

// Every entry of cases runs as its own test, so one wrong case does not hide the others.
TEST_P(PatchReport, TellsWhatWasLeftUndone) {
  const Case& c = GetParam();
  EXPECT_EQ(patch_left_something_undone(c.output), c.undone) << c.what;
}

// Names are built from the index because the what texts hold spaces and commas, which gtest does
// not accept in a test name.
INSTANTIATE_TEST_SUITE_P(Outputs, PatchReport, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return "case_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace velmo::svn::detail
