// The .distignore rules the matcher reads otherwise than authors mean them get a finding of their
// own, through the whole inspection of a real folder; the matcher's answers stay as they were.
#include <algorithm>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "support/tree.hpp"
#include "wp/workflow.hpp"

namespace {

using namespace velmo::wp;
using velmo::test::TempFolder;

// The starting tree for every case: a header and readme that pass, with tests both at the root and
// under includes, and logs both at the root and in a subfolder, so rooted, negated and wildcard
// rules give different shipped lists.
const std::map<std::string, std::string> plugin_files = {
    {"hello.php", "<?php\n/**\n * Plugin Name: Hello\n * Version: 1.0.0\n */\n"},
    {"readme.txt", "=== Hello ===\nRequires at least: 6.0\nTested up to: 6.5\nStable tag: 1.0.0\n"},
    {"vendor/autoload.php", ""},
    {"vendor/lib/a.php", ""},
    {"tests/unit.php", ""},
    {"includes/tests/helper.php", ""},
    {"includes/tests/more.php", ""},
    {"src/app.js", ""},
    {"src/app.js.map", ""},
    {"debug.log", ""},
    {"logs/old.log", ""},
};

// One .distignore text, the distignore_* findings it must raise, and the files besides the two
// base ones that must still ship.
struct Case {
  const char* distignore;
  std::vector<InspectionWarning> findings;  // the distignore_* findings, in order
  std::vector<std::string> shipped_too;     // besides hello.php and readme.txt, what still ships
};

TEST(DistignoreFindings, EachRuleTheMatcherDoesNotHonourIsNamed) {
  const Case cases[] = {
      {"vendor\n!vendor/autoload.php\n",
       {{"distignore_negation", false,
         "«!vendor/autoload.php» en .distignore no vuelve a incluir nada: Velmo no lee las reglas que empiezan por "
         "«!»."}},
       {"debug.log", "includes/tests/helper.php", "includes/tests/more.php", "logs/old.log", "src/app.js",
        "src/app.js.map", "tests/unit.php"}},
      {"/tests\n",
       {{"distignore_not_rooted", false,
         "«/tests» en .distignore también quita includes/tests/helper.php (y 1 más): Velmo aplica la regla en "
         "todas las carpetas, no solo en la raíz."}},
       {"debug.log", "logs/old.log", "src/app.js", "src/app.js.map", "vendor/autoload.php", "vendor/lib/a.php"}},
      {"src/*.map\n",
       {{"distignore_path_wildcard", false,
         "«src/*.map» en .distignore no quita nada: Velmo no aplica comodines en reglas con «/»."}},
       {"debug.log", "includes/tests/helper.php", "includes/tests/more.php", "logs/old.log", "src/app.js",
        "src/app.js.map", "tests/unit.php", "vendor/autoload.php", "vendor/lib/a.php"}},
      {"/*.log\n",
       {{"distignore_not_rooted", false,
         "«/*.log» en .distignore también quita logs/old.log: Velmo aplica la regla en todas las carpetas, no solo "
         "en la raíz."}},
       {"includes/tests/helper.php", "includes/tests/more.php", "src/app.js", "src/app.js.map", "tests/unit.php",
        "vendor/autoload.php", "vendor/lib/a.php"}},
      // Rules the matcher reads as written: no finding.
      {"/vendor\ntests\n*.map\n# !comment\n/src/app.js\n", {}, {"debug.log", "logs/old.log"}},
  };
  // Each case writes its own folder, so one case's .distignore cannot affect the next.
  for (const auto& c : cases) {
    TempFolder dir;
    auto files = plugin_files;
    files[".distignore"] = c.distignore;
    velmo::test::write_tree(dir / "plugin", files);
    // One icon keeps the asset folder non-empty; the filter below would drop no_assets anyway.
    velmo::test::write_tree(dir / "assets", {{"icon.svg", ""}});
    const auto result = wp_inspect((dir / "plugin").string(), (dir / "assets").string(), "1.0.0");
    ASSERT_TRUE(result.has_value()) << result.error();
    std::vector<InspectionWarning> findings;
    // Only distignore_* codes are compared, so other warnings this fixture may raise do not affect
    // the result.
    std::copy_if(result->warnings.begin(), result->warnings.end(), std::back_inserter(findings),
                 [](const auto& w) { return w.code.starts_with("distignore_"); });
    EXPECT_EQ(findings, c.findings) << c.distignore;
    auto shipped = c.shipped_too;
    // hello.php and readme.txt ship in every case; they are appended and the list sorted to match
    // the sorted shipped_files.
    shipped.insert(shipped.end(), {"hello.php", "readme.txt"});
    std::sort(shipped.begin(), shipped.end());
    EXPECT_EQ(result->shipped_files, shipped) << c.distignore;
  }
}

TEST(DistignoreFindings, TheIssuesFourRulesTogetherGiveThreeFindingsInLineOrder) {
  TempFolder dir;
  auto files = plugin_files;
  files[".distignore"] = "vendor\n!vendor/autoload.php\n/tests\nsrc/*.map\n";
  velmo::test::write_tree(dir / "plugin", files);
  velmo::test::write_tree(dir / "assets", {{"icon.svg", ""}});
  const auto result = wp_inspect((dir / "plugin").string(), (dir / "assets").string(), "1.0.0");
  ASSERT_TRUE(result.has_value()) << result.error();
  std::vector<std::string> codes;
  // Every warning, not only the distignore_* ones, must be non-blocking, and the codes must be
  // exactly these three, so the fixture raises nothing else.
  for (const auto& w : result->warnings) {
    EXPECT_FALSE(w.blocking) << w.code;
    codes.push_back(w.code);
  }
  EXPECT_EQ(codes,
            (std::vector<std::string>{"distignore_negation", "distignore_not_rooted", "distignore_path_wildcard"}));
}

}  // namespace
