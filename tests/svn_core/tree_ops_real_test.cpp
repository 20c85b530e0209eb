// Tree and repository operations against real repositories.
#include <sys/stat.h>

#include <map>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_run.hpp"
#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "support/svnserve.hpp"
#include "svn/changes.hpp"
#include "svn/queries.hpp"
#include "svn/runner.hpp"
#include "svn/runner_testing.hpp"
#include "svn/tree_ops.hpp"

namespace velmo::test {
namespace {

using namespace svn;

class RealTree : public ::testing::Test {
 protected:
  void SetUp() override {
    svn::testing::clear_runner_overrides();
    repo = make_repository_with_checkout(temp.path());
    // trunk with an odd name in it, and a branch.
    write_file(repo.wc / "trunk" / "logo@2x.png", "png\n");
    write_file(repo.wc / "trunk" / "sub" / "deep.txt", "deep\n");
    svn({"add", "--", wc("trunk") + "@"});
    svn({"commit", "-m", "trunk", "--", repo.wc.string() + "@"});
    svn({"copy", "-m", "branch", "--", repo.url + "/trunk@", repo.url + "/branch@"});
    svn({"update", "--", repo.wc.string() + "@"});
  }
  void TearDown() override { (void)svn_set_credentials("", ""); }
  std::string wc(const std::string& name) const { return (repo.wc / name).string(); }

  ScopedHome home;
  TempFolder temp;
  RepositoryWithCheckout repo;
};

// A tag copy onto a tag that exists meanwhile must not nest trunk inside it: svnmucc refuses it in
// the commit; without svnmucc (the Windows build) the nested copy is found and taken back.
TEST_F(RealTree, ACopyOntoAnExistingTagNeverNestsTheSource) {
  struct Way {
    const char* name;
    bool with_svnmucc;
  };
  for (const auto& way : {Way{"svnmucc", true}, Way{"svn alone", false}}) {
    SCOPED_TRACE(way.name);
    if (way.with_svnmucc) {
      svn::testing::clear_runner_overrides();
      ASSERT_FALSE(detail::svnmucc_candidates().empty()) << "svnmucc ships with subversion";
    } else {
      svn::testing::set_runner_overrides({std::vector<std::string>{"svn"}, std::nullopt, {}, {}});
    }
    const std::string tags = repo.url + "/tags-" + (way.with_svnmucc ? "a" : "b");
    svn({"mkdir", "-m", "tags", "--", tags + "@"});
    const std::string tag = tags + "/1.0";
    auto first = svn_copy(repo.url + "/trunk", tag, "Tagging 1.0");
    ASSERT_TRUE(first) << first.error();
    auto again = svn_copy(repo.url + "/trunk", tag, "Tagging 1.0");
    ASSERT_FALSE(again);
    if (way.with_svnmucc) {
      EXPECT_NE(again.error().find("E160020"), std::string::npos) << again.error();
    } else {
      EXPECT_EQ(again.error(), tag + " ya existía en el repositorio: svn copió " + repo.url +
                                   "/trunk dentro de ella, como " + tag +
                                   "/trunk, y esa copia se ha deshecho. No se ha creado nada.");
    }
    EXPECT_EQ(svn({"list", "--", tag + "@"}), "logo@2x.png\nsub/\n");
  }
  svn::testing::clear_runner_overrides();
}

TEST_F(RealTree, ACopyWhoseSourceHoldsItsOwnNameIsKeptWithoutSvnmucc) {
  write_file(repo.wc / "trunk" / "trunk" / "inner.txt", "inner\n");
  svn({"add", "--", wc("trunk/trunk") + "@"});
  svn({"commit", "-m", "inner", "--", repo.wc.string() + "@"});
  svn::testing::set_runner_overrides({std::vector<std::string>{"svn"}, std::nullopt, {}, {}});
  auto copied = svn_copy(repo.url + "/trunk", repo.url + "/tag", "Tagging");
  svn::testing::clear_runner_overrides();
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(svn({"cat", "--", repo.url + "/tag/trunk/inner.txt@"}), "inner\n");
}

TEST_F(RealTree, CheckoutHonoursTheDepthAndAnAtInTheUrl) {
  const auto dir = temp / "co@2";
  auto out = svn_checkout(repo.url + "/trunk", dir.string(), std::nullopt, std::nullopt, "files");
  ASSERT_TRUE(out) << out.error();
  EXPECT_TRUE(std::filesystem::exists(dir / "logo@2x.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
  EXPECT_EQ(svn({"info", "--show-item", "depth", "--", dir.string() + "@"}), "files\n");

  auto set = svn_set_depth(dir.string(), "infinity");
  ASSERT_TRUE(set) << set.error();
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "deep.txt"));
}

TEST_F(RealTree, ExportFillsANewOrEmptyFolderButNeverOverwrites) {
  const auto fresh = temp / "fresh";
  ASSERT_TRUE(svn_export(repo.url + "/trunk", fresh.string()));
  EXPECT_EQ(read_file_bytes(fresh / "logo@2x.png"), "png\n");

  const auto empty = temp / "empty@1";
  std::filesystem::create_directories(empty);
  auto into_empty = svn_export(repo.url + "/trunk", empty.string());
  ASSERT_TRUE(into_empty) << into_empty.error();
  EXPECT_EQ(read_file_bytes(empty / "sub" / "deep.txt"), "deep\n");

  const auto full = temp / "full";
  write_file(full / "logo@2x.png", "mine\n");
  auto refused = svn_export(repo.url + "/trunk", full.string());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("E155000"), std::string::npos) << refused.error();
  EXPECT_EQ(read_file_bytes(full / "logo@2x.png"), "mine\n");

  // A working-copy path with an '@' is a source too.
  const auto from_wc = temp / "from-wc";
  ASSERT_TRUE(svn_export(wc("trunk/logo@2x.png"), from_wc.string()));
  EXPECT_EQ(read_file_bytes(from_wc), "png\n");
}

TEST_F(RealTree, SwitchCopyAndMergeBetweenBranches) {
  // A message that names a file of the current folder is still a message.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(repo.wc / "trunk");
  auto copied = svn_copy(wc("trunk/logo@2x.png"), repo.url + "/branch/copy@2x.png", "logo@2x.png");
  std::filesystem::current_path(previous);
  ASSERT_TRUE(copied) << copied.error();
  EXPECT_EQ(svn({"cat", "--", repo.url + "/branch/copy@2x.png@"}), "png\n");

  write_file(repo.wc / "trunk" / "logo@2x.png", "png v2\n");
  svn({"commit", "-m", "v2", "--", repo.wc.string() + "@"});
  const std::string revision = svn({"info", "--show-item", "last-changed-revision", "--", repo.url + "/trunk@"});
  svn({"update", "--", repo.wc.string() + "@"});

  auto preview = svn_merge(repo.url + "/trunk", wc("branch"), revision.substr(0, revision.size() - 1), true);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_NE(preview->find("logo@2x.png"), std::string::npos) << *preview;
  EXPECT_EQ(read_file_bytes(repo.wc / "branch" / "logo@2x.png"), "png\n");
  auto merged = svn_merge(repo.url + "/trunk", wc("branch"), revision.substr(0, revision.size() - 1), false);
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ(read_file_bytes(repo.wc / "branch" / "logo@2x.png"), "png v2\n");

  auto switched = svn_switch(repo.url + "/branch", wc("trunk"));
  ASSERT_TRUE(switched) << switched.error();
  EXPECT_NE(svn({"info", "--show-item", "url", "--", wc("trunk") + "@"}).find("/branch"), std::string::npos);
}

// svn takes the working copy of switch and merge as written, so "br@2" is never read as "br" at r2.
TEST_F(RealTree, SwitchAndMergeActOnAWorkingCopyWhoseNameHasAnAt) {
  const auto at = temp / "br@2";
  const auto plain = temp / "br";
  checkout(repo.url + "/branch", at);
  checkout(repo.url + "/branch", plain);
  write_file(repo.wc / "trunk" / "logo@2x.png", "png v2\n");
  svn({"commit", "-m", "v2", "--", repo.wc.string() + "@"});

  auto merged = svn_merge(repo.url + "/trunk", at.string(), std::nullopt, false);
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ(read_file_bytes(at / "logo@2x.png"), "png v2\n");
  EXPECT_EQ(read_file_bytes(plain / "logo@2x.png"), "png\n");
  // A plain diff takes its target as written too.
  const auto patch = temp / "merged.patch";
  ASSERT_EQ(svn_create_patch(at.string(), patch.string()), patch.string());
  EXPECT_NE(read_file_bytes(patch).find("\n+png v2\n"), std::string::npos) << read_file_bytes(patch);

  svn({"revert", "--depth=infinity", "--", at.string() + "@"});
  auto switched = svn_switch(repo.url + "/trunk", at.string());
  ASSERT_TRUE(switched) << switched.error();
  EXPECT_EQ(svn({"info", "--show-item", "url", "--", at.string() + "@"}), repo.url + "/trunk\n");
  EXPECT_EQ(svn({"info", "--show-item", "url", "--", plain.string() + "@"}), repo.url + "/branch\n");
}

TEST_F(RealTree, APatchFileKeepsALongNameAFilesModeAndALink) {
  write_file(repo.wc / "trunk" / "logo@2x.png", "png v2\n");
  const auto out = temp / "out";
  std::filesystem::create_directories(out);
  // A name of 250 bytes: with anything appended to it the temporary file could not be made.
  const auto long_name = out / (std::string(240, 'p') + ".patch.txt");
  const auto private_file = out / "private.patch";
  write_file(private_file, "old\n");
  ::chmod(private_file.c_str(), 0600);
  // A link to a file of its own mode, in another folder: the link stays and the file gets the patch.
  const auto elsewhere = temp / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  const auto linked = elsewhere / "linked.patch";
  write_file(linked, "old\n");
  ::chmod(linked.c_str(), 0640);
  const auto link = out / "link.patch";
  std::filesystem::create_symlink(linked, link);
  // A link to a file not there yet creates that file.
  const auto dangling = out / "dangling.patch";
  std::filesystem::create_symlink(elsewhere / "new.patch", dangling);
  for (const auto& file : {long_name, private_file, link, dangling}) {
    SCOPED_TRACE(file.filename().string().substr(0, 20));
    const auto made = svn_create_patch(wc("trunk"), file.string());
    EXPECT_EQ(made, file.string());
    if (made) EXPECT_NE(read_file_bytes(file).find("\n+png v2\n"), std::string::npos);
  }
  const auto mode = [](const std::filesystem::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(private_file), 0600u);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(mode(linked), 0640u);
  EXPECT_TRUE(std::filesystem::is_regular_file(elsewhere / "new.patch"));
  // Nothing but the patches is left beside them.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out)) ++entries;
  EXPECT_EQ(entries, 4u);
}

// svn splits an operand at its last '@' after the last '/' and tidies the rest, so "work/@w" used to
// name the sibling "work@w". Each name gets its own folder beside a real working copy spelled the way
// a wrong split would spell it; every operation must touch the folder given and nothing else.
TEST_F(RealTree, TreeOperationsActOnExactlyTheFolderGiven) {
  struct NameCase {
    const char* name;     // the folder inside work/
    const char* sibling;  // the working copy a wrong split would reach, inside temp
  };
  const NameCase cases[] = {
      {"@w", "work@w"}, {"@types", "work@types"}, {"co@1", "work/co"}, {"-co", "work/co"}, {"a@b@c", "work/a@b"},
  };
  write_file(repo.wc / "trunk" / "logo@2x.png", "png v2\n");
  svn({"commit", "-m", "v2", "--", repo.wc.string() + "@"});
  auto url_of = [](const std::filesystem::path& wc) {
    return svn({"info", "--show-item", "url", "--", wc.string() + "@"});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sibling = temp / c.sibling;
    if (!std::filesystem::exists(sibling)) svn({"checkout", "--", repo.url + "/branch@", sibling.string() + "/."});
    const auto dir = temp / "work" / c.name;

    auto checked_out = svn_checkout(repo.url + "/branch", dir.string(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(checked_out) << checked_out.error();
    ASSERT_EQ(url_of(dir), repo.url + "/branch\n");

    auto merged = svn_merge(repo.url + "/trunk", dir.string(), std::nullopt, false);
    ASSERT_TRUE(merged) << merged.error();
    EXPECT_EQ(read_file_bytes(dir / "logo@2x.png"), "png v2\n");
    EXPECT_EQ(read_file_bytes(sibling / "logo@2x.png"), "png\n");

    const auto patch = temp / (std::string(c.name) + ".patch");
    ASSERT_EQ(svn_create_patch(dir.string(), patch.string()), patch.string());
    const std::string diff = read_file_bytes(patch);
    EXPECT_NE(diff.find("\n+png v2\n"), std::string::npos) << diff;
    // Run from another folder: the patch names the files from the folder given.
    EXPECT_NE(diff.find("Index: logo@2x.png\n"), std::string::npos) << diff;

    svn({"revert", "--depth=infinity", "--", dir.string() + "@"});
    auto switched = svn_switch(repo.url + "/trunk", dir.string());
    ASSERT_TRUE(switched) << switched.error();
    EXPECT_EQ(url_of(dir), repo.url + "/trunk\n");
    EXPECT_EQ(url_of(sibling), repo.url + "/branch\n");
  }
}

TEST_F(RealTree, AnEmptyFolderPathOrTargetIsRefusedBeforeSvnRuns) {
  // svn would take the empty text as the current folder: checkout would turn it into a working copy.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(temp.path());
  const std::string refused = "Una de las rutas está vacía. No se ha ejecutado nada.";
  const auto out = temp / "out.patch";
  EXPECT_EQ(svn_checkout(repo.url + "/trunk", "", std::nullopt, std::nullopt, std::nullopt), std::unexpected(refused));
  EXPECT_EQ(svn_switch(repo.url + "/trunk", ""), std::unexpected(refused));
  EXPECT_EQ(svn_merge(repo.url + "/trunk", "", std::nullopt, true), std::unexpected(refused));
  EXPECT_EQ(svn_create_patch("", out.string()), std::unexpected(refused));
  std::filesystem::current_path(previous);
  EXPECT_FALSE(std::filesystem::exists(temp / ".svn"));
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(RealTree, PropertiesTakeValuesThatLookLikeOptionsOrSpanLines) {
  const std::string file = wc("trunk/logo@2x.png");
  const std::pair<std::string, std::string> values[] = {{"velmo:dash", "-1"}, {"velmo:lines", "one\ntwo\n"}};
  for (const auto& [name, value] : values) {
    auto set = svn_propset(file, name, value);
    ASSERT_TRUE(set) << set.error();
    EXPECT_EQ(svn({"propget", "--strict", "--", name, file + "@"}), value) << name;
  }
  auto deleted = svn_propdel(file, "velmo:dash");
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(svn({"proplist", "--", file + "@"}).find("velmo:dash"), std::string::npos);
}

TEST_F(RealTree, APatchKeepsLatin1BytesAndAppliesBack) {
  const std::string latin1 = "caf\xE9 cr\xE8me\r\n";
  write_file(repo.wc / "trunk" / "menu.txt", "menu\n");
  svn({"add", "--", wc("trunk/menu.txt") + "@"});
  svn({"commit", "-m", "menu", "--", repo.wc.string() + "@"});
  write_file(repo.wc / "trunk" / "menu.txt", "menu\n" + latin1);

  const auto patch = temp / "fix@1.patch";
  auto written = svn_create_patch(wc("trunk"), patch.string());
  ASSERT_EQ(written, patch.string());
  EXPECT_NE(read_file_bytes(patch).find("+" + latin1), std::string::npos);

  svn({"revert", "--", wc("trunk/menu.txt") + "@"});
  auto applied = svn_apply_patch(patch.string(), wc("trunk"));
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(read_file_bytes(repo.wc / "trunk" / "menu.txt"), "menu\n" + latin1);

  // No local changes: an empty patch file.
  svn({"revert", "--", wc("trunk/menu.txt") + "@"});
  const auto empty = temp / "empty.patch";
  ASSERT_EQ(svn_create_patch(wc("trunk"), empty.string()), empty.string());
  EXPECT_EQ(read_file_bytes(empty), "");
}

// A patch names its files from the folder it was made from, so it applies in another checkout of the
// same repository.
TEST_F(RealTree, APatchMadeInOneCheckoutAppliesInAnother) {
  const auto other = temp / "other";
  checkout(repo.url, other);
  write_file(repo.wc / "trunk" / "logo@2x.png", "png v2\n");
  write_file(repo.wc / "trunk" / "sub" / "deep.txt", "deep v2\n");
  write_file(repo.wc / " lead.txt", "lead\n");
  svn({"add", "--", wc(" lead.txt") + "@"});

  const auto patch = temp / "change.patch";
  ASSERT_EQ(svn_create_patch(repo.wc.string(), patch.string()), patch.string());
  const std::string diff = read_file_bytes(patch);
  EXPECT_NE(diff.find("Index: trunk/sub/deep.txt\n"), std::string::npos) << diff;
  EXPECT_EQ(diff.find(repo.wc.string()), std::string::npos) << diff;

  auto applied = svn_apply_patch(patch.string(), other.string());
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(read_file_bytes(other / "trunk" / "logo@2x.png"), "png v2\n");
  EXPECT_EQ(read_file_bytes(other / "trunk" / "sub" / "deep.txt"), "deep v2\n");
  EXPECT_EQ(read_file_bytes(other / " lead.txt"), "lead\n");

  // A file is named from the folder that holds it.
  const auto one = temp / "one.patch";
  ASSERT_EQ(svn_create_patch(wc("trunk/sub/deep.txt"), one.string()), one.string());
  EXPECT_TRUE(read_file_bytes(one).starts_with("Index: deep.txt\n")) << read_file_bytes(one);
}

// svn patch exits with 0 when it skips a target or rejects a hunk; Velmo then reports an error that
// keeps svn's lines, which name what was not done.
TEST_F(RealTree, AnApplyThatLeavesSomethingUndoneIsAnError) {
  write_file(repo.wc / "trunk" / "logo@2x.png", "png v2\n");
  write_file(repo.wc / "trunk" / "sub" / "deep.txt", "deep v2\n");
  const auto patch = temp / "change.patch";
  ASSERT_EQ(svn_create_patch(repo.wc.string(), patch.string()), patch.string());
  const std::string heading = "El patch no se aplicó entero; svn informa:\n";

  // The wrong folder: a checkout of trunk alone has none of the targets.
  const auto trunk_only = temp / "trunk-only";
  checkout(repo.url + "/trunk", trunk_only);
  auto skipped = svn_apply_patch(patch.string(), trunk_only.string());
  ASSERT_FALSE(skipped) << *skipped;
  EXPECT_TRUE(skipped.error().starts_with(heading)) << skipped.error();
  EXPECT_NE(skipped.error().find("trunk/sub/deep.txt"), std::string::npos) << skipped.error();
  EXPECT_EQ(read_file_bytes(trunk_only / "sub" / "deep.txt"), "deep\n");

  // A local change in the way: that hunk is rejected, the other file is patched.
  const auto other = temp / "other";
  checkout(repo.url, other);
  write_file(other / "trunk" / "logo@2x.png", "png mine\n");
  auto rejected = svn_apply_patch(patch.string(), other.string());
  ASSERT_FALSE(rejected) << *rejected;
  EXPECT_TRUE(rejected.error().starts_with(heading)) << rejected.error();
  EXPECT_NE(rejected.error().find("C         " + (other / "trunk" / "logo@2x.png").string() + "\n"), std::string::npos)
      << rejected.error();
  EXPECT_EQ(read_file_bytes(other / "trunk" / "logo@2x.png"), "png mine\n");
  EXPECT_EQ(read_file_bytes(other / "trunk" / "sub" / "deep.txt"), "deep v2\n");

  // The same patch once more on a checkout that already has it: nothing left undone.
  auto again = svn_apply_patch(patch.string(), repo.wc.string());
  EXPECT_TRUE(again) << again.error();
}

TEST_F(RealTree, TypedCheckoutCredentialsAreCheckedNotTheStoredPair) {
  TempFolder served;
  make_repository(served / "repos" / "plugin");
  Svnserve server(served / "repos", {{"ana", "right"}, {"bo", "bo-pw"}}, "Plugins");
  ASSERT_TRUE(svn_set_credentials("bo", "bo-pw"));
  auto wrong = svn_checkout(server.url("plugin"), (temp / "a").string(), "ana", "wrong", std::nullopt);
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().find("E170001"), std::string::npos) << wrong.error();
  auto right = svn_checkout(server.url("plugin"), (temp / "b").string(), "ana", "right", std::nullopt);
  ASSERT_TRUE(right) << right.error();
  // The stored pair is still what later runs carry.
  EXPECT_TRUE(svn_update((temp / "b").string()));
}

// A tag copied from a named revision holds trunk as it was then, not what came to trunk later,
// with svnmucc and with svn alone; a revision that is not a whole number runs nothing.
TEST_F(RealTree, ACopyFromANamedRevisionIgnoresLaterCommits) {
  const std::string revision = svn({"info", "--show-item", "revision", "--", repo.url + "@"});
  write_file(repo.wc / "trunk" / "later.php", "later\n");
  svn({"add", "--", wc("trunk/later.php") + "@"});
  svn({"commit", "-m", "later", "--", repo.wc.string() + "@"});
  const std::string at = std::string(revision.substr(0, revision.find_first_of("\r\n")));
  for (const bool with_svnmucc : {true, false}) {
    SCOPED_TRACE(with_svnmucc ? "svnmucc" : "svn alone");
    if (with_svnmucc) {
      svn::testing::clear_runner_overrides();
    } else {
      svn::testing::set_runner_overrides({std::vector<std::string>{"svn"}, std::nullopt, {}, {}});
    }
    const std::string tag = repo.url + (with_svnmucc ? "/tag-a" : "/tag-b");
    auto copied = svn_copy(repo.url + "/trunk", tag, "Tagging", at);
    ASSERT_TRUE(copied) << copied.error();
    EXPECT_EQ(svn({"list", "--", tag + "@"}), "logo@2x.png\nsub/\n");
  }
  svn::testing::clear_runner_overrides();
  for (const char* bad : {"", "HEAD", "-r1", "1 2"}) {
    auto refused = svn_copy(repo.url + "/trunk", repo.url + "/tag-c", "Tagging", std::string(bad));
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error(), std::string("Revisión no válida: ") + bad);
  }
  EXPECT_EQ(svn({"list", "--", repo.url + "@"}), "branch/\ntag-a/\ntag-b/\ntrunk/\n");
}

// What the server's newest revision holds beside the working copy: a colleague's added and
// edited files are named, local changes are kept with "none", and the revision compared
// against is the newest.
TEST_F(RealTree, RemoteStatusNamesWhatTheServerHasThatTheWorkingCopyLacks) {
  const auto other = temp.path() / "other";
  checkout(repo.url, other);
  write_file(other / "trunk" / "backdoor.php", "evil\n");
  write_file(other / "trunk" / "sub" / "deep.txt", "edited\n");
  svn({"add", "--", (other / "trunk" / "backdoor.php").string() + "@"});
  svn({"commit", "-m", "colleague", "--", other.string() + "@"});
  write_file(repo.wc / "trunk" / "logo@2x.png", "mine\n");
  auto status = svn_status_remote(wc("trunk"));
  ASSERT_TRUE(status) << status.error();
  const std::string newest = svn({"info", "--show-item", "revision", "--", repo.url + "@"});
  EXPECT_EQ(status->against, std::optional<std::string>(newest.substr(0, newest.find('\n'))));
  std::map<std::string, std::pair<std::string, std::string>> seen;
  for (const auto& item : status->items) seen[item.path] = {item.status, item.remote};
  const std::map<std::string, std::pair<std::string, std::string>> expected = {
      {wc("trunk"), {"normal", "modified"}},
      {wc("trunk/backdoor.php"), {"none", "added"}},
      {wc("trunk/logo@2x.png"), {"modified", "none"}},
      {wc("trunk/sub/deep.txt"), {"normal", "modified"}},
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace velmo::test
