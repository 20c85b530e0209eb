// The exact argument lists the operations hand to svn (seen by the fake svn), and what they refuse
// before svn runs.
#include <gtest/gtest.h>

#include <functional>

#include "fake_runner_fixture.hpp"
#include "svn/changes.hpp"
#include "svn/tree_ops.hpp"

namespace velmo::test {
namespace {

using Args = std::vector<std::string>;
using namespace svn;

// One call to an operation and the full argument list the fake svn must have seen last, with a
// name for failure messages.
struct ListCase {
  const char* name;
  std::function<TextResult()> call;
  Args expected;
};

// Gives these tests the fixture's fake, temp, fake_run and ran.
class ArgumentLists : public FakeRunnerTest {};

TEST_F(ArgumentLists, OptionsComeFirstThenTheOperandsAfterTheMarker) {
  // For checkout, a user name adds --username, and a password, even an empty one, adds
  // --password-from-stdin only together with a user name. For merge, a preview uses --dry-run in
  // place of --accept postpone. For lock, a comment of a single space is kept while an empty one
  // counts as none.
  const ListCase cases[] = {
      {"commit",
       [] {
         // The message travels inside --message= instead of as its own argument, so a newline, or
         // text that looks like an option, stays part of it.
         return svn_commit({"A", "-b"}, "M\nline");
       },
       {"commit", "--message=M\nline", "--force-log", "--non-interactive", "--", "A@", "-b@"}},
      {"commit empty depth",
       [] { return svn_commit({"A"}, "M", ""); },
       {"commit", "--message=M", "--force-log", "--non-interactive", "--", "A@"}},
      {"commit depth empty",
       [] {
         // An empty depth adds no option, while "empty" adds --depth empty before the marker.
         return svn_commit({".", "a"}, "M", "empty");
       },
       {"commit", "--message=M", "--force-log", "--non-interactive", "--depth", "empty", "--", ".@", "a@"}},
      {"delete",
       [] {
         // delete carries --force and --non-interactive ahead of the marker.
         return svn_delete({"A", "B"});
       },
       {"delete", "--force", "--non-interactive", "--", "A@", "B@"}},
      {"add", [] { return svn_add({"logo@2x.png"}); }, {"add", "--", "logo@2x.png@"}},
      {"revert", [] { return svn_revert({"A"}, std::nullopt); }, {"revert", "--", "A@"}},
      {"revert false", [] { return svn_revert({"A"}, false); }, {"revert", "--", "A@"}},
      {"revert true",
       [] {
         // std::nullopt and false both mean no depth option; only true adds --depth=infinity.
         return svn_revert({"A", "B"}, true);
       },
       {"revert", "--depth=infinity", "--", "A@", "B@"}},
      {"resolve",
       [] {
         // The resolve choice is passed as its own argument after --accept.
         return svn_resolve({"A", "B"}, "mine-conflict");
       },
       {"resolve", "--accept", "mine-conflict", "--", "A@", "B@"}},
      {"lock", [] { return svn_lock({"A"}, std::nullopt); }, {"lock", "--non-interactive", "--", "A@"}},
      {"lock empty", [] { return svn_lock({"A"}, ""); }, {"lock", "--non-interactive", "--", "A@"}},
      {"lock comment",
       [] { return svn_lock({"A"}, " "); },
       {"lock", "--non-interactive", "--message= ", "--force-log", "--", "A@"}},
      {"unlock", [] { return svn_unlock({"A"}); }, {"unlock", "--non-interactive", "--", "A@"}},
      {"update", [] { return svn_update("wc"); }, {"update", "--non-interactive", "--", "wc@"}},
      {"cleanup", [] { return svn_cleanup("wc"); }, {"cleanup", "--", "wc@"}},
      {"checkout",
       [] { return svn_checkout("U", "D", std::nullopt, "ignored", std::nullopt); },
       {"checkout", "--non-interactive", "--", "U@", "D/."}},
      {"checkout empty depth",
       [] { return svn_checkout("U", "D", "", "p", ""); },
       {"checkout", "--non-interactive", "--", "U@", "D/."}},
      {"checkout files",
       [] { return svn_checkout("U", "D", std::nullopt, std::nullopt, "files"); },
       {"checkout", "--non-interactive", "--depth", "files", "--", "U@", "D/."}},
      {"checkout user",
       [] { return svn_checkout("U", "D", "ana", std::nullopt, std::nullopt); },
       {"checkout", "--non-interactive", "--username", "ana", "--", "U@", "D/."}},
      {"checkout user+empty password",
       [] { return svn_checkout("U", "D", "ana", "", std::nullopt); },
       {"checkout", "--non-interactive", "--username", "ana", "--password-from-stdin", "--", "U@", "D/."}},
      {"export",
       [] { return svn_export("S", "/nonexistent/velmo/D"); },
       {"export", "--non-interactive", "--", "S@", "/nonexistent/velmo/D@"}},
      {"switch",
       [] { return svn_switch("U", "P@x"); },
       {"switch", "--non-interactive", "--accept", "postpone", "--", "U@", "P@x/."}},
      {"merge",
       [] { return svn_merge("S", "P", std::nullopt, false); },
       {"merge", "--non-interactive", "--accept", "postpone", "--", "S@", "P"}},
      {"merge preview",
       [] { return svn_merge("S", "P", "", true); },
       {"merge", "--non-interactive", "--dry-run", "--", "S@", "P"}},
      {"merge -c",
       [] { return svn_merge("S", "P", "1234", false); },
       {"merge", "--non-interactive", "--accept", "postpone", "-c", "1234", "--", "S@", "P"}},
      {"merge -r",
       [] { return svn_merge("S", "P", "5:-3", true); },
       {"merge", "--non-interactive", "--dry-run", "-r", "5:-3", "--", "S@", "P"}},
      {"set depth",
       [] { return svn_set_depth("P", "immediates"); },
       {"update", "--set-depth", "immediates", "--non-interactive", "--", "P@"}},
      {"copy",
       [] { return svn_copy("S", "D", "msg"); },
       {"copy", "--message=msg", "--force-log", "--non-interactive", "--", "S@", "D@"}},
      {"propset", [] { return svn_propset("P", "p", "-1\ntwo"); }, {"propset", "--", "p", "-1\ntwo", "P@"}},
      {"propdel", [] { return svn_propdel("P", "p"); }, {"propdel", "--", "p", "P@"}},
      {"patch", [] { return svn_apply_patch("F", "W"); }, {"patch", "--", "F@", "W@"}},
  };
  // Cases run one after another on the same fixture; ASSERT stops at the first operation that
  // fails and names it.
  for (const auto& c : cases) {
    auto result = c.call();
    ASSERT_TRUE(result) << c.name << ": " << result.error();
    // last_call().args starts at the subcommand; the program name is not in it.
    EXPECT_EQ(fake.last_call().args, c.expected) << c.name;
  }
}

// Each refusal comes back as the error text, and the fake must not have been called by any case.
TEST_F(ArgumentLists, BadValuesAreRefusedBeforeSvnRuns) {
  struct Refusal {
    std::function<TextResult()> call;
    std::string text;
  };
  // Resolve choices and depths must match exactly, with case and spaces counting. "-5" is refused
  // as a revision range while "5:-3" passed above. A missing path list or any empty path stops the
  // operation. A merge target whose file name starts with '@' is refused.
  const Refusal cases[] = {
      {[] { return svn_resolve({"A"}, "Mine-full"); }, "Opción de resolución no válida: Mine-full"},
      {[] { return svn_resolve({"A"}, " base"); }, "Opción de resolución no válida:  base"},
      {[] { return svn_resolve({"A"}, ""); }, "Opción de resolución no válida: "},
      {[] { return svn_checkout("U", "D", std::nullopt, std::nullopt, "Infinity"); },
       "Profundidad no soportada: Infinity"},
      {[] { return svn_checkout("U", "D", std::nullopt, std::nullopt, " files"); }, "Profundidad no soportada:  files"},
      {[] { return svn_set_depth("P", ""); }, "Profundidad no soportada: "},
      {[] { return svn_merge("S", "P", "-5", false); }, "Rango de revisiones no válido: -5"},
      {[] { return svn_commit({"A"}, "M", "Empty"); }, "Profundidad no soportada: Empty"},
      {[] { return svn_commit({}, "M"); }, "No se ha indicado ninguna ruta. No se ha ejecutado nada."},
      {[] {
         // One empty path among valid ones is enough to refuse the whole call.
         return svn_commit({"A", ""}, "M");
       },
       "Una de las rutas está vacía. No se ha ejecutado nada."},
      {[] { return svn_update(""); }, "Una de las rutas está vacía. No se ha ejecutado nada."},
      {[] { return svn_cleanup(""); }, "Una de las rutas está vacía. No se ha ejecutado nada."},
      {[] { return svn_add({}); }, "No se ha indicado ninguna ruta. No se ha ejecutado nada."},
      {[] { return svn_set_depth("", "files"); }, "Una de las rutas está vacía. No se ha ejecutado nada."},
      {[] { return svn_checkout("U", "", std::nullopt, std::nullopt, std::nullopt); },
       "Una de las rutas está vacía. No se ha ejecutado nada."},
      {[] { return svn_switch("U", ""); }, "Una de las rutas está vacía. No se ha ejecutado nada."},
      {[] { return svn_merge("S", "", std::nullopt, true); }, "Una de las rutas está vacía. No se ha ejecutado nada."},
      {[] { return svn_create_patch("", "/nonexistent/velmo/out.patch"); },
       "Una de las rutas está vacía. No se ha ejecutado nada."},
      {[] { return svn_merge("S", "/nonexistent/velmo/@f", std::nullopt, true); },
       "svn no puede fusionar en un archivo cuyo nombre empieza por '@': /nonexistent/velmo/@f. No se ha ejecutado "
       "nada."},
  };
  // std::unexpected on the right compares equal only to an error result carrying exactly that
  // text.
  for (const auto& c : cases) EXPECT_EQ(c.call(), std::unexpected(c.text));
  // Checked once after all cases, so none of them may have reached svn.
  EXPECT_FALSE(ran());
}

// A log message equal to "--" stays inside --message=, so the stored credentials still come ahead
// of the real marker.
TEST_F(ArgumentLists, AMessageThatIsTheOperandMarkerKeepsCredentialsBeforeTheRealMarker) {
  ASSERT_TRUE(svn_set_credentials("ana", "pw", "svn://h"));
  ASSERT_TRUE(svn_copy("svn://h/r/trunk", "svn://h/r/tags/1", "--"));
  // The copy itself; the check for a nested copy follows it.
  EXPECT_EQ(fake.calls().front().args,
            (Args{"copy", "--message=--", "--force-log", "--non-interactive", "--username", "ana",
                  "--password-from-stdin", "--", "svn://h/r/trunk@", "svn://h/r/tags/1@"}));
}

// Credentials typed for a checkout replace the stored pair, and the password is sent on stdin
// followed by a newline.
TEST_F(ArgumentLists, TypedCheckoutCredentialsAreTheOnlyOnes) {
  ASSERT_TRUE(svn_set_credentials("stored", "stored-pw", "svn://h"));
  ASSERT_TRUE(svn_checkout("svn://h/U", "D", "typed", "typed-pw", std::nullopt));
  EXPECT_EQ(fake.last_call().args, (Args{"checkout", "--non-interactive", "--username", "typed",
                                         "--password-from-stdin", "--", "svn://h/U@", "D/."}));
  EXPECT_EQ(fake.last_call().stdin_data, "typed-pw\n");
  // Without a typed user name the stored pair applies (with externals left to a second step); a
  // typed password alone is ignored.
  const auto before = fake.calls().size();
  // An empty typed user name counts as none, so the stored pair is used and the first call carries
  // --ignore-externals.
  ASSERT_TRUE(svn_checkout("svn://h/U", "D", "", "typed-pw", std::nullopt));
  // calls().at(before) is the first call this checkout made; any later call is not checked here.
  EXPECT_EQ(fake.calls().at(before).args, (Args{"checkout", "--non-interactive", "--ignore-externals", "--username",
                                                "stored", "--password-from-stdin", "--", "svn://h/U@", "D/."}));
  EXPECT_EQ(fake.calls().at(before).stdin_data, "stored-pw\n");
}

// --force is added only when the destination is an existing empty folder. A folder with a file in
// it, a plain file, or a missing path all get no --force.
TEST_F(ArgumentLists, ExportForcesOnlyIntoAnExistingEmptyFolder) {
  const auto empty = temp / "empty";
  const auto full = temp / "full";
  std::filesystem::create_directories(empty);
  write_file(full / "keep.txt", "mine");
  write_file(temp / "file", "x");
  ASSERT_TRUE(svn_export("S", empty.string()));
  EXPECT_EQ(fake.last_call().args, (Args{"export", "--non-interactive", "--force", "--", "S@", empty.string() + "@"}));
  for (const auto& dst : {full, temp / "file", temp / "new"}) {
    ASSERT_TRUE(svn_export("S", dst.string()));
    EXPECT_EQ(fake.last_call().args, (Args{"export", "--non-interactive", "--", "S@", dst.string() + "@"}));
  }
}

// The diff output reaches the patch file only after svn exits successfully. A failing run leaves
// the old file untouched and returns svn's stderr as the error.
TEST_F(ArgumentLists, APatchIsWrittenOnlyAfterSvnSucceeded) {
  const auto out = temp / "old.patch";
  write_file(out, "old content");
  // The fake prints to stderr and exits with 1, as svn does outside a working copy.
  fake.set(fake_run().complains("svn: E155007: not a working copy\n").exits_with(1));
  EXPECT_EQ(svn_create_patch("T", out.string()), std::unexpected(std::string("svn: E155007: not a working copy\n")));
  EXPECT_EQ(read_file_bytes(out), "old content");
  EXPECT_EQ(fake.last_call().args, (Args{"diff", "--", "T/."}));

  // The bytes, including a non-UTF-8 byte and a CR, must be written unchanged.
  fake.set(fake_run().prints("Index: a\n\xE9\r\n"));
  // On success the result is the path of the written patch.
  EXPECT_EQ(svn_create_patch("T", out.string()), out.string());
  EXPECT_EQ(read_file_bytes(out), "Index: a\n\xE9\r\n");

  // A missing parent folder is not created, and the error carries the operating system's message.
  const auto missing = temp / "no-such-folder" / "x.patch";
  EXPECT_EQ(svn_create_patch("T", missing.string()),
            std::unexpected("No se pudo escribir " + missing.string() + ": No such file or directory (os error 2)"));
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
  // No temporary file is left beside the patch.
  for (const auto& entry : std::filesystem::directory_iterator(temp.path()))
    EXPECT_EQ(entry.path().filename().string().find(".velmo-"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace velmo::test
