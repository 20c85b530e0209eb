/*
 * Checks the plugin inspection. read_header_field pulls a header value out of text and
 * is_known_asset_name judges asset names; wp_inspect reads a plugin folder and an asset folder and
 * returns the main file, header and readme fields, the asset list, the shipped files and an
 * ordered list of warnings, which plugin_inspection_to_json turns into compact JSON. The fixtures
 * compare that whole JSON, so field order and warning order are part of what is tested. The
 * remaining tests pin how the main file and the readme are chosen, how much of a file is read, and
 * which links, entries and names become blocking warnings.
 */
#include "wp/inspection.hpp"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"
#include "support/tree.hpp"
#include "wp/inspection_json.hpp"
#include "wp/workflow.hpp"

namespace {

using namespace velmo::wp;
using velmo::test::TempFolder;

TEST(ReadHeaderField, FindsTheFirstKeyLineAmongTheFirst80) {
  struct Case {
    std::string text;
    const char* key;
    const char* value;
  };
  std::string late(80, '\n');
  // A key must open its line after optional whitespace and asterisks, match case-insensitively and
  // be followed directly by ":"; the first matching line wins even when its value is empty, and
  // the value is trimmed of Unicode spaces too.
  const Case cases[] = {
      {"<?php\n/**\n * Plugin Name:  My Plugin \n */", "Plugin Name", "My Plugin"},
      {"VERSION:1.2", "Version", "1.2"},
      {"Plugin Name : X", "Plugin Name", ""},
      {"**Stable tag:** 1.0", "Stable tag", "** 1.0"},
      {"Version:\nVersion: 2.0", "Version", ""},
      {"\t** Version: 3\r\n", "Version", "3"},
      {"* * Version: 3", "Version", ""},
      {"\u00A0 Tested up to: 6.5\u3000", "Tested up to", "6.5"},
      {"Requires at least: 5.8\nRequires at least: 6.0", "Requires at least", "5.8"},
      {"Version 1.0", "Version", ""},
      {"# Version: 1.0", "Version", ""},
      {"stable TAG: trunk", "Stable tag", "trunk"},
      {std::string(79, '\n') + "Version: 9", "Version", "9"},
      {late + "Version: 9", "Version", ""},
      {"Plugin Name: Ünïcode Plügin", "Plugin Name", "Ünïcode Plügin"},
      {"", "Version", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(read_header_field(c.text, c.key), c.value) << c.text;
}

TEST(KnownAssetName, BannersIconsAndScreenshots) {
  // Only root-level names count; the prefix must be lowercase while the extension case is free;
  // svg is taken only for a plain "icon"; "-rtl" may appear once; and screenshot numbers must be
  // digits only.
  const std::pair<const char*, bool> cases[] = {
      {"icon.svg", true},
      {"icon-128x128.PNG", true},
      {"icon-256x256.png", true},
      {"banner-772x250-rtl.jpg", true},
      {"banner-1544x500.png", true},
      {"banner-1544x500.jpeg", true},
      {"screenshot-12.png", true},
      {"screenshot-3-rtl.gif", true},
      {"ICON-128x128.png", false},
      {"icon-rtl.svg", false},
      {"screenshot-.png", false},
      {"screenshot-1a.png", false},
      {"banner-772x250.webp", false},
      {"sub/icon.svg", false},
      {"icon", false},
      {"banner-772x250-rtl-rtl.png", false},
      {"icon-128x128", false},
      {"screenshot-1.svg", false},
  };
  for (const auto& [name, known] : cases) EXPECT_EQ(is_known_asset_name(name), known) << name;
}

// The header and readme agree on 1.2.0 with every readme field present, so a fixture can change
// one thing and expect one finding.
const std::string main_php = "<?php\n/**\n * Plugin Name: Hello Velmo\n * Version: 1.2.0\n */\n";
const std::string good_readme = "=== Hello Velmo ===\nRequires at least: 6.0\nTested up to: 6.5\nStable tag: 1.2.0\n";

struct Fixture {
  const char* name;
  std::map<std::string, std::string> plugin;
  std::map<std::string, std::string> assets;  // empty: no asset folder at all
  std::string tag;
  std::string json;  // the whole answer; {A} stands for the asset folder argument
};

TEST(WpInspect, FixturesGiveTheirFindingsInOrder) {
  // "nothing at all" shows the order of findings: main file, readme, assets, distignore, then
  // files. The .svn-only asset folder still gives no_assets, and "1.0" against "1.0.0" is a
  // mismatch because versions are compared as text.
  const Fixture fixtures[] = {
      {"clean release",
       {{"hello.php", main_php},
        {"readme.txt", good_readme},
        {".distignore", "tests\n"},
        {"tests/t.php", ""},
        {"vendor/autoload.php", ""},
        {".github/workflows/x.yml", ""}},
       {{"banner-1544x500.png", ""}, {"icon.svg", ""}, {"screenshot-3-rtl.gif", ""}},
       "1.2.0",
       R"({"main_file":"hello.php","plugin_name":"Hello Velmo","header_version":"1.2.0","stable_tag":"1.2.0",)"
       R"("requires_at_least":"6.0","tested_up_to":"6.5","assets":["banner-1544x500.png","icon.svg",)"
       R"("screenshot-3-rtl.gif"],"shipped_files":["hello.php","readme.txt","vendor/autoload.php"],"warnings":[]})"},
      {"nothing at all",
       {},
       {},
       "",
       R"({"main_file":"","plugin_name":"","header_version":"","stable_tag":"","requires_at_least":"",)"
       R"("tested_up_to":"","assets":[],"shipped_files":[],"warnings":[)"
       R"({"code":"no_main_file","blocking":true,"detail":"Ningún .php en la raíz tiene la cabecera «Plugin Name»."},)"
       R"({"code":"no_readme","blocking":true,"detail":"No hay readme.txt en la raíz."},)"
       R"({"code":"no_assets","blocking":false,"detail":"{A} está vacía; el plugin saldrá sin banner ni icono."},)"
       R"({"code":"no_distignore","blocking":false,"detail":"Sin .distignore viaja todo lo que haya en la carpeta."},)"
       R"({"code":"no_files","blocking":true,"detail":"No queda ningún fichero que publicar."}]})"},
      {"every readme field missing, bad assets, wrong tag",
       {{"hello.php", main_php}, {"readme.txt", "=== Hello ===\n"}, {".distignore", ""}},
       {{"banner-1544x500.webp", ""}, {"icon.svg", ""}, {"images/logo@2x.png", ""}},
       "1.3.0",
       R"({"main_file":"hello.php","plugin_name":"Hello Velmo","header_version":"1.2.0","stable_tag":"",)"
       R"("requires_at_least":"","tested_up_to":"","assets":["banner-1544x500.webp","icon.svg","images/logo@2x.png"],)"
       R"("shipped_files":["hello.php","readme.txt"],"warnings":[)"
       R"({"code":"no_stable_tag","blocking":false,"detail":"readme.txt no declara «Stable tag»; WordPress.org servirá trunk."},)"
       R"({"code":"tag_mismatch","blocking":true,"detail":"Vas a crear el tag 1.3.0 pero la cabecera dice 1.2.0."},)"
       R"({"code":"no_requires_at_least","blocking":false,"detail":"readme.txt no declara «Requires at least»."},)"
       R"({"code":"no_tested_up_to","blocking":false,"detail":"readme.txt no declara «Tested up to»."},)"
       R"({"code":"invalid_asset","blocking":false,"detail":"banner-1544x500.webp no es un nombre de asset que WordPress.org reconozca."},)"
       R"({"code":"invalid_asset","blocking":false,"detail":"images/logo@2x.png no es un nombre de asset que WordPress.org reconozca."}]})"},
      {"stable tag and header disagree; distignore removes everything",
       {{"hello.php", main_php},
        {"readme.txt", "Stable tag: trunk\nRequires at least: 6.0\nTested up to: 6.5\n"},
        {".distignore", "*\n"}},
       {{".svn/entries", ""}},
       "1.2.0",
       R"({"main_file":"hello.php","plugin_name":"Hello Velmo","header_version":"1.2.0","stable_tag":"trunk",)"
       R"("requires_at_least":"6.0","tested_up_to":"6.5","assets":[],"shipped_files":[],"warnings":[)"
       R"({"code":"version_mismatch","blocking":true,"detail":"«Stable tag» dice trunk y la cabecera dice 1.2.0."},)"
       R"({"code":"no_assets","blocking":false,"detail":"{A} está vacía; el plugin saldrá sin banner ni icono."},)"
       R"({"code":"no_files","blocking":true,"detail":"No queda ningún fichero que publicar."}]})"},
      {"versions are compared as texts; an empty tag is never a mismatch",
       {{"hello.php", "<?php\n/*\n * Plugin Name: Hello\n * Version: 1.0.0\n */\n"},
        {"readme.txt", "Stable tag: 1.0\nRequires at least: 6.0\nTested up to: 6.5\n"},
        {".distignore", ""}},
       {{"icon.svg", ""}},
       "",
       R"({"main_file":"hello.php","plugin_name":"Hello","header_version":"1.0.0","stable_tag":"1.0",)"
       R"("requires_at_least":"6.0","tested_up_to":"6.5","assets":["icon.svg"],)"
       R"("shipped_files":["hello.php","readme.txt"],"warnings":[)"
       R"({"code":"version_mismatch","blocking":true,"detail":"«Stable tag» dice 1.0 y la cabecera dice 1.0.0."}]})"},
      {"no version in the header silences both mismatches",
       {{"hello.php", "<?php\n/*\n * Plugin Name: Hello\n */\n"},
        {"readme.txt", good_readme},
        {".distignore", "\xFF\n"}},
       {{"icon-128x128.png", ""}},
       "1.0",
       R"({"main_file":"hello.php","plugin_name":"Hello","header_version":"","stable_tag":"1.2.0",)"
       R"("requires_at_least":"6.0","tested_up_to":"6.5","assets":["icon-128x128.png"],)"
       R"("shipped_files":["hello.php","readme.txt"],"warnings":[)"
       R"({"code":"no_header_version","blocking":true,"detail":"hello.php no declara «Version» en su cabecera."},)"
       R"({"code":"no_distignore","blocking":false,"detail":"Sin .distignore viaja todo lo que haya en la carpeta."}]})"},
      {"byte-order marks before the header, the readme and the rules",
       {{"hello.php", "\xEF\xBB\xBFPlugin Name: Hello Velmo\nVersion: 1.2.0\n"},
        {"readme.txt", "\xEF\xBB\xBFStable tag: 1.2.0\nRequires at least: 6.0\nTested up to: 6.5\n"},
        {".distignore", "\xEF\xBB\xBFtests\n"},
        {"tests/t.php", ""}},
       {{"icon.svg", ""}},
       "1.2.0",
       R"({"main_file":"hello.php","plugin_name":"Hello Velmo","header_version":"1.2.0","stable_tag":"1.2.0",)"
       R"("requires_at_least":"6.0","tested_up_to":"6.5","assets":["icon.svg"],)"
       R"("shipped_files":["hello.php","readme.txt"],"warnings":[]})"},
  };
  // A fresh folder per fixture; when the fixture has no assets the asset folder is never created,
  // and a missing folder gives the same no_assets finding as an empty one.
  for (const auto& f : fixtures) {
    TempFolder dir;
    velmo::test::write_tree(dir / "plugin", f.plugin);
    const std::string assets_dir = (dir / "assets").string();
    if (!f.assets.empty()) velmo::test::write_tree(dir / "assets", f.assets);
    const auto result = wp_inspect((dir / "plugin").string(), assets_dir, f.tag);
    ASSERT_TRUE(result.has_value()) << f.name << ": " << result.error();
    std::string expected = f.json;
    // Only the first "{A}" is replaced; no fixture holds more than one.
    if (const auto at = expected.find("{A}"); at != std::string::npos) expected.replace(at, 3, assets_dir);
    EXPECT_EQ(plugin_inspection_to_json(*result), expected) << f.name;
  }
}

// The call uses a missing asset folder and an empty tag, so only main_file matters; value() throws
// on an error result and fails the test.
std::string inspect_main_file(const std::map<std::string, std::string>& plugin) {
  TempFolder dir;
  velmo::test::write_tree(dir / "plugin", plugin);
  return wp_inspect((dir / "plugin").string(), (dir / "assets").string(), "").value().main_file;
}

// Root .php files are tried in bytewise name order, so "B.php" beats "a.php"; files without a
// header, with an empty Plugin Name or with a value that is not UTF-8 are passed over, as are
// "main.PHP", ".php", subfolder files and a folder named a.php, while "c.tar.php" counts.
TEST(WpInspect, MainFileIsTheFirstHeadedPhpFileByName) {
  EXPECT_EQ(inspect_main_file({{"b.php", "Plugin Name: B"}, {"a.php", "<?php // no header"}}), "b.php");
  EXPECT_EQ(inspect_main_file({{"b.php", "Plugin Name: B"}, {"a.php", "Plugin Name: A"}}), "a.php");
  EXPECT_EQ(inspect_main_file({{"B.php", "Plugin Name: B"}, {"a.php", "Plugin Name: A"}}), "B.php");
  EXPECT_EQ(inspect_main_file({{"a.php", "Plugin Name:"}, {"b.php", "Plugin Name: B"}}), "b.php");
  EXPECT_EQ(inspect_main_file({{"a.php", "Plugin Name: \xFF"}, {"b.php", "Plugin Name: B"}}), "b.php");
  EXPECT_EQ(inspect_main_file({{"main.PHP", "Plugin Name: A"}, {".php", "Plugin Name: A"}}), "");
  EXPECT_EQ(inspect_main_file({{"a.php/x", ""}, {"sub/b.php", "Plugin Name: B"}, {"c.tar.php", "Plugin Name: C"}}),
            "c.tar.php");
}

// The header is looked for in the first 8 KiB, as WordPress does; a character that the limit
// cuts in two does not make the file unreadable.
TEST(WpInspect, TheHeaderIsReadFromTheFirst8KiB) {
  // The pad pushes "Plugin Name: Late" past the first 8192 bytes, so a.php has no header and b.php
  // is chosen.
  const std::string pad(8 * 1024, ' ');
  EXPECT_EQ(inspect_main_file({{"a.php", "<?php\n" + pad + "\n * Plugin Name: Late"}, {"b.php", "Plugin Name: B"}}),
            "b.php");
  // "Plugin Name: A\n" is 15 bytes and 8176 spaces bring it to 8191, so the two bytes of é sit at
  // the 8192nd and 8193rd places and the limit keeps only the first.
  const std::string cut = "Plugin Name: A\n" + std::string(8 * 1024 - 16, ' ') + "\u00E9";
  ASSERT_EQ(cut.size(), 8 * 1024 + 1);
  EXPECT_EQ(inspect_main_file({{"a.php", cut}, {"b.php", "Plugin Name: B"}}), "a.php");
  // A byte that is not UTF-8 inside the first 8 KiB makes a.php unreadable and b.php wins; the
  // same byte past the limit is never read, so a.php keeps its header.
  EXPECT_EQ(
      inspect_main_file({{"a.php", "Plugin Name: A\n" + std::string(100, ' ') + "\xFF"}, {"b.php", "Plugin Name: B"}}),
      "b.php");
  EXPECT_EQ(inspect_main_file({{"a.php", "Plugin Name: A\n" + pad + "\xFF"}, {"b.php", "Plugin Name: B"}}), "a.php");
}

// A huge PHP file or readme is never taken in whole: under a 1 GiB address-space limit a 4 GiB
// (sparse) main file and readme are inspected like small ones.
TEST(WpInspectDeathTest, AHugePhpFileOrReadmeIsReadOnlyAsFarAsItsHeader) {
  TempFolder dir;
  velmo::test::write_tree(dir / "plugin", {{"big.php", main_php}, {"readme.txt", good_readme}});
  // resize_file makes each file 4 GiB without writing its data, so both hold their small header
  // followed by zeros.
  std::filesystem::resize_file(dir / "plugin/big.php", 4ull << 30);
  std::filesystem::resize_file(dir / "plugin/readme.txt", 4ull << 30);
  const std::string plugin = (dir / "plugin").string();
  const std::string assets = (dir / "assets").string();
  // EXPECT_EXIT runs this in a child process, so the address-space limit set here does not reach
  // the rest of the tests.
  const auto inspect_under_1_gib = [&] {
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 1ull << 30;
    ::setrlimit(RLIMIT_AS, &limit);
    const auto result = wp_inspect(plugin, assets, "");
    // _Exit ends the child at once with 0 only when every field came back, skipping destructors
    // and exit handlers.
    std::_Exit(result && result->main_file == "big.php" && result->header_version == "1.2.0" &&
                       result->stable_tag == "1.2.0" && result->tested_up_to == "6.5"
                   ? 0
                   : 1);
  };
  EXPECT_EXIT(inspect_under_1_gib(), ::testing::ExitedWithCode(0), "");
}

TEST(WpInspect, ReadmeIsTheFirstReadableOfFourNames) {
  struct Case {
    std::map<std::string, std::string> plugin;
    const char* stable_tag;
    bool no_readme;
  };
  // A readme.txt that is not UTF-8, or a folder of that name, is passed over for the next name; an
  // empty readme.txt leaves no readme; and "Readme.txt" is no accepted name, so case counts.
  const Case cases[] = {
      {{{"readme.txt", "Stable tag: 1"}, {"README.md", "Stable tag: 2"}}, "1", false},
      {{{"readme.txt", ""}, {"README.md", "Stable tag: 2"}}, "", true},
      {{{"readme.txt", "\xFF"}, {"README.txt", "Stable tag: 3"}}, "3", false},
      {{{"readme.txt/", ""}, {"readme.md", "Stable tag: 4"}}, "4", false},
      {{{"README.md", "**Stable tag:** 5"}}, "** 5", false},
      {{{"Readme.txt", "Stable tag: 6"}}, "", true},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    velmo::test::write_tree(dir / "plugin", c.plugin);
    const auto result = wp_inspect((dir / "plugin").string(), (dir / "assets").string(), "").value();
    EXPECT_EQ(result.stable_tag, c.stable_tag);
    const bool has_no_readme = std::any_of(result.warnings.begin(), result.warnings.end(),
                                           [](const auto& w) { return w.code == "no_readme"; });
    EXPECT_EQ(has_no_readme, c.no_readme) << c.stable_tag;
    // With no readme, the readme field findings are not added on top of no_readme.
    if (c.no_readme) {
      for (const auto& w : result.warnings) {
        EXPECT_NE(w.code, "no_requires_at_least");
        EXPECT_NE(w.code, "no_stable_tag");
      }
    }
  }
}

// A readme or .distignore that is a pipe or a device cannot be read as text: it is passed over
// instead of keeping the call waiting for ever.
TEST(WpInspect, APipeOrADeviceIsPassedOverUnread) {
  TempFolder dir;
  velmo::test::write_tree(dir / "plugin", {{"a.php", main_php}, {"README.txt", good_readme}});
  // Fifos stand in the readme.txt and .distignore places; they are skipped unread, so README.txt
  // supplies the stable tag and the rules count as absent.
  ASSERT_EQ(::mkfifo((dir / "plugin/readme.txt").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "plugin/.distignore").c_str(), 0600), 0);
  const auto result = wp_inspect((dir / "plugin").string(), (dir / "assets").string(), "");
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->main_file, "a.php");
  EXPECT_EQ(result->stable_tag, "1.2.0");
  const bool no_distignore = std::any_of(result->warnings.begin(), result->warnings.end(),
                                         [](const auto& w) { return w.code == "no_distignore"; });
  EXPECT_TRUE(no_distignore);
}

// A link out of the plugin folder (a private key, a folder elsewhere) and whatever is no file or
// folder are blocking findings and never listed as shipped; links that stay inside still ship.
TEST(WpInspect, LinksOutOfTheFolderAndEntriesThatAreNoFileBlockTheRelease) {
  TempFolder dir;
  const auto plugin = dir / "plugin";
  velmo::test::write_tree(
      plugin, {{"hello.php", main_php}, {"readme.txt", good_readme}, {".distignore", "*.log\n"}, {"inc/a.php", ""}});
  velmo::test::write_tree(dir / "home", {{".ssh/id_rsa", "PRIVATE KEY"}, {"dir/notes.txt", ""}});
  velmo::test::make_link(dir / "home/.ssh/id_rsa", plugin / "key.txt");
  velmo::test::make_link(dir / "home/dir", plugin / "linked-dir");
  velmo::test::make_link(dir / "home/dir/notes.txt", plugin / "debug.log");
  velmo::test::make_link("inc", plugin / "includes");
  velmo::test::make_link(dir / "nowhere", plugin / "dangling");
  velmo::test::make_socket(plugin / "app.sock");
  ASSERT_EQ(::mkfifo((plugin / "pipe").c_str(), 0600), 0);
  velmo::test::write_tree(dir / "assets", {{"icon.svg", ""}});
  const auto result = wp_inspect(plugin.string(), (dir / "assets").string(), "");
  ASSERT_TRUE(result.has_value()) << result.error();
  // "includes" links to inc inside the folder, so includes/a.php ships as well as inc/a.php;
  // debug.log, a link out, is removed by "*.log" and raises nothing.
  EXPECT_EQ(result->shipped_files,
            (std::vector<std::string>{"hello.php", "inc/a.php", "includes/a.php", "readme.txt"}));
  const std::string home = std::filesystem::canonical(dir / "home").string();
  // Warnings are sorted by path, not grouped by code, and each names the canonical target or the
  // system message.
  EXPECT_EQ(result->warnings,
            (std::vector<InspectionWarning>{
                {"not_a_file", true, "app.sock no es un fichero ni una carpeta (socket)."},
                {"not_a_file", true,
                 "dangling es un enlace que no lleva a ningún fichero: No such file or directory (os error 2)."},
                {"outside_link", true, "key.txt enlaza con " + home + "/.ssh/id_rsa, fuera de la carpeta del plugin."},
                {"outside_link", true, "linked-dir enlaza con " + home + "/dir, fuera de la carpeta del plugin."},
                {"not_a_file", true, "pipe no es un fichero ni una carpeta (tubería con nombre)."},
            }));
}

// A name svn cannot take in a path (bytes that are not UTF-8, a control character) blocks the
// release naming it, with those bytes shown as \xNN; a folder of such a name is not walked into.
// Names that never ship or that .distignore removes make no finding.
TEST(WpInspect, NamesSvnCannotTakeBlockTheRelease) {
  TempFolder dir;
  const auto plugin = dir / "plugin";
  velmo::test::write_tree(plugin, {{"hello.php", main_php},
                                   {"readme.txt", good_readme},
                                   {".distignore", "*.log\n"},
                                   {"bad\xff.txt", ""},
                                   {"caf\xe9/inner.php", ""},
                                   {"inc/tab\there.php", ""},
                                   {"line\nbreak.txt", ""},
                                   {"del\x7f.txt", ""},
                                   {"debug\x01.log", ""},
                                   {".git/objects/x\x02", ""},
                                   {"café.txt", ""},
                                   {"b 12:30.txt", ""}});
  const auto result = wp_inspect(plugin.string(), (dir / "assets").string(), "");
  ASSERT_TRUE(result.has_value()) << result.error();
  // A space, a colon and valid UTF-8 such as "café.txt" are accepted and ship; "debug\x01.log" is
  // removed by "*.log" and the ".git" entry is always excluded, so neither gives a finding.
  EXPECT_EQ(result->shipped_files, (std::vector<std::string>{"b 12:30.txt", "café.txt", "hello.php", "readme.txt"}));
  std::vector<InspectionWarning> names;
  for (const auto& warning : result->warnings) {
    if (warning.code == "invalid_name") names.push_back(warning);
  }
  // Bytes are shown as \xNN in uppercase hex; the bad folder is reported once and its inner.php is
  // not walked into.
  EXPECT_EQ(
      names,
      (std::vector<InspectionWarning>{
          {"invalid_name", true, "bad\\xFF.txt tiene un nombre que no es UTF-8; svn no lo acepta."},
          {"invalid_name", true, "caf\\xE9 tiene un nombre que no es UTF-8; svn no lo acepta."},
          {"invalid_name", true, "del\\x7F.txt tiene en el nombre un carácter de control; svn no lo acepta."},
          {"invalid_name", true, "inc/tab\\x09here.php tiene en el nombre un carácter de control; svn no lo acepta."},
          {"invalid_name", true, "line\\x0Abreak.txt tiene en el nombre un carácter de control; svn no lo acepta."},
      }));
}

TEST(WpInspect, FailuresEndTheCall) {
  TempFolder dir;
  velmo::test::write_file(dir / "file.txt", "x");
  const std::string missing = (dir / "missing").string();
  // The plugin folder is checked first, so an empty asset path does not change the error.
  EXPECT_EQ(wp_inspect(missing, "", "").error(), missing + " no es una carpeta.");
  EXPECT_EQ(wp_inspect((dir / "file.txt").string(), "", "").error(),
            (dir / "file.txt").string() + " no es una carpeta.");
  // A path holding a NUL byte gets its own rejection message rather than the "not a folder" one.
  const std::string with_nul = dir.path().string() + std::string("\0x", 2);
  EXPECT_EQ(wp_inspect(with_nul, "", "").error(), "Ruta rechazada: " + with_nul);
}

TEST(WpInspect, ALinkLoopInTheAssetFolderEnds) {
  TempFolder dir;
  velmo::test::write_tree(dir / "plugin", {{"a.php", main_php}});
  velmo::test::write_tree(dir / "assets", {{"icon.svg", ""}});
  // The asset folder holds a link to itself; the walk does not loop and lists icon.svg once.
  velmo::test::make_link(dir / "assets", dir / "assets/again");
  const auto result = wp_inspect((dir / "plugin").string(), (dir / "assets").string(), "");
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->assets, std::vector<std::string>{"icon.svg"});
}

TEST(InspectionJson, WarningsAreCompactObjectsInFieldOrder) {
  // Quotes inside detail are escaped, an empty list gives "[]", and no spaces are added between
  // fields or elements.
  EXPECT_EQ(warning_to_json(new_warning("no_files", true, "No queda \"nada\".")),
            R"({"code":"no_files","blocking":true,"detail":"No queda \"nada\"."})");
  EXPECT_EQ(warnings_to_json({}), "[]");
  EXPECT_EQ(warnings_to_json({new_warning("a", false, "x"), new_warning("b", true, "y")}),
            R"([{"code":"a","blocking":false,"detail":"x"},{"code":"b","blocking":true,"detail":"y"}])");
}

}  // namespace
