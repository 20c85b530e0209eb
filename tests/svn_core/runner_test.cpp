/*
 * Tests of the svn runner against the fake svn of FakeRunnerTest, which records each run's
 * arguments, standard input and environment. They trace how a SvnCall becomes a command line:
 * subcommand, options, credentials, then "--" and the values and operands. They also check when
 * the stored or typed pair is added and its password written to standard input, which runs get the
 * deadline, and how exit code and standard error decide the result. Other tests cover the order in
 * which candidates are tried and the locale that the main and C-locale runners give svn. The
 * fixture's TearDown clears the overrides and the stored pair, so no test leaves them to the next;
 * the last tests cover the shipped svn and one runs the real svn.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <regex>

#include "fake_runner_fixture.hpp"
#include "support/program_run.hpp"
#include "svn/auth.hpp"
#include "svn/changes.hpp"
#include "svn/queries.hpp"
#include "svn/tree_ops.hpp"

namespace velmo::test {
namespace {

using Args = std::vector<std::string>;
using svn::RunKind;
using svn::svn_set_credentials;
using svn::SvnCall;

// An empty subclass, so these tests get a suite name of their own while sharing the fake runner
// setup.
class Runner : public FakeRunnerTest {};

svn::TextResult run_text(const SvnCall& call) { return svn::run_svn_text(call); }

// The same call as a listing read in C.UTF-8.
svn::TextResult run_c_locale(SvnCall call) {
  // The flag picks the C-locale runner. The tests below show that it never adds credentials and
  // that its failure texts differ from the main runner's.
  call.c_locale = true;
  return svn::run_svn_text(call);
}

// The pair names port 3690 and the operand names no port, and they still match. The expected order
// is options, then "--username", then "--password-from-stdin", then "--" and the operand. The
// password goes to standard input as one line ending in "\n".
TEST_F(Runner, StoredCredentialsGoBeforeTheOperandsAndThePasswordOnStandardInput) {
  ASSERT_TRUE(svn_set_credentials("ana", "s3cret pw", "svn://h:3690"));
  ASSERT_TRUE(run_text({.subcommand = "list", .options = {"--xml"}, .operands = {"svn://h/r/-weird@"}}));
  const auto call = fake.last_call();
  EXPECT_EQ(call.args,
            (Args{"list", "--xml", "--username", "ana", "--password-from-stdin", "--", "svn://h/r/-weird@"}));
  EXPECT_EQ(call.stdin_data, "s3cret pw\n");
  // A server given without a port also matches an operand without one.
  ASSERT_TRUE(svn_set_credentials("ana", "", "svn://h"));
  ASSERT_TRUE(run_text({.subcommand = "list", .operands = {"svn://h/r@"}}));
  EXPECT_EQ(fake.last_call().stdin_data, "\n");  // an empty password is still one line
}

// Which runs the pair given for svn://h:3690 goes with, by their operands. None of these operands
// lies in a working copy, so the fake svn is the only svn started.
TEST_F(Runner, ThePairGoesOnlyToRunsWhoseEveryOperandIsOnItsServer) {
  ASSERT_TRUE(svn_set_credentials("ana", "pw", "SVN://H"));
  const auto info = [](std::string operand) { return SvnCall{.subcommand = "info", .operands = {std::move(operand)}}; };
  const std::pair<SvnCall, bool> cases[] = {
      {info("svn://h/r@"), true},
      {info("svn://H:3690/r/trunk@5"), true},
      {info("svn://bea@h:03690/r"), true},
      {{.subcommand = "copy", .operands = {"svn://h/r/trunk@", "svn://h/r/tags/1.0@"}}, true},
      {info("svn://h:3691/r@"), false},
      {info("svn+ssh://h/r@"), false},
      {info("https://h/r@"), false},
      {info("svn://other/r@"), false},
      {info("svn://h.evil.example/r@"), false},
      {info("svn://h@evil.example/r@"), false},
      {info("file:///srv/h/r@"), false},
      {{.subcommand = "copy", .operands = {"svn://h/r/trunk@", "http://other/r/tags/1.0@"}}, false},
      {{.subcommand = "export", .operands = {"http://other/r@"}, .destination = "/tmp/out@"}, false},
      {{.subcommand = "export", .operands = {"svn://h/r@"}, .destination = "/tmp/out@"}, true},
      {{.subcommand = "checkout", .operands = {"svn://h/r@"}, .destination = "/tmp/co/."}, true},
      {{.subcommand = "checkout", .operands = {"svn://other/r@"}, .destination = "/tmp/co/."}, false},
      // A destination that svn takes for a URL is one more URL to check out.
      {{.subcommand = "checkout", .operands = {"svn://h/r@"}, .destination = "svn://other/r/."}, false},
      {{.subcommand = "checkout", .operands = {"svn://h/r@"}, .destination = "svn://h/s/."}, true},
      // A local path outside any working copy names no server.
      {{.subcommand = "update", .operands = {"x@"}}, false},
      {{.subcommand = "update", .targets = {"x@"}}, false},
      {{.subcommand = "commit", .operands = {"svn://h/r@", "x@"}}, false},
      {{.subcommand = "commit", .operands = {"svn://h/r@"}, .targets = {"x@"}}, false},
      // "^/" is read against the working copy svn runs in (here none).
      {info("^/trunk@"), false},
      // Values svn contacts no server for are not looked at; without operands no server is named.
      {{.subcommand = "propset", .leading_values = {"svn:ignore", "svn://h/r"}}, false},
      {{.subcommand = "propset", .leading_values = {"svn:ignore", "x"}, .operands = {"svn://h/r@"}}, true},
      {{.subcommand = "auth"}, false},
      {{.subcommand = "info", .options = {"svn://h/r"}}, false},
  };
  // Only the first recorded run belongs to the call itself. Later runs can follow it, so the check
  // reads the run at index before rather than last_call.
  for (const auto& [call, carries] : cases) {
    const auto before = fake.calls().size();
    (void)run_text(call);
    // Labels each failure with the subcommand and its last operand.
    const std::string label = call.subcommand + " " + (call.operands.empty() ? "" : call.operands.back());
    // A checkout or export that carries the pair reads its externals in further runs.
    ASSERT_GE(fake.calls().size(), before + 1) << label;
    const auto ran = fake.calls().at(before);
    EXPECT_EQ(ran.args.front(), call.subcommand) << label;
    EXPECT_EQ(std::ranges::find(ran.args, "--username") != ran.args.end(), carries) << label;
    EXPECT_EQ(ran.stdin_data, carries ? "pw\n" : "") << label;
  }
}

TEST_F(Runner, APairWithoutAServerGoesWithNoRun) {
  for (const char* server : {"", "file:///srv/r", "not a url", "svn://"}) {
    ASSERT_TRUE(svn_set_credentials("ana", "pw", server));
    ASSERT_TRUE(run_text({.subcommand = "info", .operands = {"svn://h/r@"}}));
    EXPECT_EQ(fake.last_call().args, (Args{"info", "--", "svn://h/r@"})) << server;
  }
  ASSERT_TRUE(svn_set_credentials("ana", "pw"));
  ASSERT_TRUE(run_text({.subcommand = "info", .operands = {"file:///r@"}}));
  EXPECT_EQ(fake.last_call().stdin_data, "");
}

// With no subcommand, even typed credentials and an operand on the pair's server add nothing. "--"
// is still put before the operand, and an empty call gives an empty command line.
TEST_F(Runner, CallsThatAreEmptyOrHaveNoSubcommandNeverCarryCredentials) {
  ASSERT_TRUE(svn_set_credentials("ana", "pw", "svn://h"));
  ASSERT_TRUE(run_text({.options = {"--version", "--quiet"}}));
  EXPECT_EQ(fake.last_call().args, (Args{"--version", "--quiet"}));
  EXPECT_EQ(fake.last_call().stdin_data, "");
  // Not even typed ones, nor with an operand on the pair's server.
  ASSERT_TRUE(
      run_text({.options = {"--version"}, .operands = {"svn://h/r@"}, .credentials = svn::Credentials{"t", "p"}}));
  EXPECT_EQ(fake.last_call().args, (Args{"--version", "--", "svn://h/r@"}));
  EXPECT_EQ(fake.last_call().stdin_data, "");
  ASSERT_TRUE(run_text({}));
  EXPECT_EQ(fake.last_call().args, Args{});
}

// The command line is the subcommand, its options, the credentials, then "--" and the operands in
// the order of their roles; the marker only when there is an operand.
TEST_F(Runner, TheCommandLinePutsEachPartOfTheCallInItsPlace) {
  // A worked order for every role: options, then credentials, then "--". After that come
  // leading_values ("name" and "value"), operands, targets and last the destination.
  ASSERT_TRUE(svn_set_credentials("ana", "pw", "svn://h"));
  ASSERT_TRUE(run_text({.subcommand = "propset",
                        .options = {"-q"},
                        .leading_values = {"name", "value"},
                        .operands = {"svn://h/r/a@"},
                        .targets = {"svn://h/r/b@"},
                        .destination = "/tmp/d/."}));
  EXPECT_EQ(fake.last_call().args, (Args{"propset", "-q", "--username", "ana", "--password-from-stdin", "--", "name",
                                         "value", "svn://h/r/a@", "svn://h/r/b@", "/tmp/d/."}));
  // With no operand, no "--" is added.
  ASSERT_TRUE(run_text({.subcommand = "auth", .options = {"--show-passwords"}}));
  EXPECT_EQ(fake.last_call().args, (Args{"auth", "--show-passwords"}));
}

// With no pair stored, nothing goes to standard input, while "--" still comes before the operand.
TEST_F(Runner, WithoutCredentialsStandardInputIsEmpty) {
  ASSERT_TRUE(run_text({.subcommand = "update", .operands = {"x"}}));
  EXPECT_EQ(fake.last_call().args, (Args{"update", "--", "x"}));
  EXPECT_EQ(fake.last_call().stdin_data, "");
}

// The expected text is the same for a stored pair and a typed one. It is checked both when a pair
// is set and when a typed pair is used.
TEST_F(Runner, APasswordWithALineFeedIsRefusedWithoutRunningSvn) {
  const std::string refused =
      "La contraseña contiene un salto de línea y no se puede pasar a svn. No se ha ejecutado nada.";
  // Refused when set, and the pair stored before stays in use.
  ASSERT_TRUE(svn_set_credentials("ana", "before", "svn://h"));
  EXPECT_EQ(svn_set_credentials("bo", "one\ntwo", "svn://h"), std::unexpected(refused));
  ASSERT_TRUE(run_text({.subcommand = "list", .operands = {"svn://h/x"}}));
  EXPECT_EQ(fake.last_call().args, (Args{"list", "--username", "ana", "--password-from-stdin", "--", "svn://h/x"}));
  EXPECT_EQ(fake.last_call().stdin_data, "before\n");
  // An empty user name still clears the pair, whatever the password holds.
  ASSERT_TRUE(svn_set_credentials("", "one\ntwo", "svn://h"));
  ASSERT_TRUE(run_text({.subcommand = "list", .operands = {"svn://h/x"}}));
  EXPECT_EQ(fake.last_call().args, (Args{"list", "--", "svn://h/x"}));
  // A typed pair never passes through the store and is checked when it is used.
  const auto runs = fake.calls().size();
  // The typed pair is refused before any process starts, so the count of recorded runs stays the
  // same.
  EXPECT_EQ(run_text({.subcommand = "info", .operands = {"u"}, .credentials = svn::Credentials{"ana", "a\nb"}}),
            std::unexpected(refused));
  EXPECT_EQ(fake.calls().size(), runs);
}

// The typed pair is used even though the operand "url@" is not on the stored pair's server: typed
// credentials do not depend on the operand.
TEST_F(Runner, TypedCredentialsReplaceTheStoredPair) {
  ASSERT_TRUE(svn_set_credentials("stored", "stored-pw", "svn://url"));
  ASSERT_TRUE(run_text({.subcommand = "info",
                        .options = {"--non-interactive"},
                        .operands = {"url@"},
                        .credentials = svn::Credentials{"typed", "typed-pw"}}));
  EXPECT_EQ(fake.last_call().args,
            (Args{"info", "--non-interactive", "--username", "typed", "--password-from-stdin", "--", "url@"}));
  EXPECT_EQ(fake.last_call().stdin_data, "typed-pw\n");

  // A typed pair whose password is nullopt adds only "--username". It adds no
  // "--password-from-stdin" and leaves standard input empty.
  ASSERT_TRUE(run_text({.subcommand = "checkout",
                        .operands = {"u@"},
                        .destination = "d",
                        .credentials = svn::Credentials{"typed", std::nullopt}}));
  EXPECT_EQ(fake.last_call().args, (Args{"checkout", "--username", "typed", "--", "u@", "d"}));
  EXPECT_EQ(fake.last_call().stdin_data, "");
}

TEST_F(Runner, SettingAnEmptyUserNameClearsThePair) {
  ASSERT_TRUE(svn_set_credentials(" ", "pw", "http://h"));
  ASSERT_TRUE(run_text({.subcommand = "log", .operands = {"http://h:80/r"}}));
  EXPECT_EQ(fake.last_call().args, (Args{"log", "--username", " ", "--password-from-stdin", "--", "http://h:80/r"}));
  ASSERT_TRUE(svn_set_credentials("", "ignored", "http://h"));
  ASSERT_TRUE(run_text({.subcommand = "log", .operands = {"http://h:80/r"}}));
  EXPECT_EQ(fake.last_call().args, (Args{"log", "--", "http://h:80/r"}));
}

// The error text of any operation's result, or nothing when it succeeded.
template <class T>
std::optional<std::string> error_of(const svn::Result<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// The deadline is 100 ms and the fake sleeps 1 s, so only a run that has a deadline fails. The
// expected prefix still says 1 second for the 100 ms deadline. The kind decides and the subcommand
// does not: "x" as a query times out, while "log" as a change does not. Proplist, commit, checkout
// and auth listing run without a deadline.
TEST_F(Runner, OnlyTheReadOnlyQueriesGetADeadline) {
  use_candidates({fake.program()}, std::chrono::milliseconds(100));
  fake.set(fake_run().sleeps(1));
  const std::string folder = temp.path().string();
  const std::pair<std::function<std::optional<std::string>()>, bool> cases[] = {
      {[] { return error_of(run_text({.subcommand = "x", .operands = {"x"}, .kind = RunKind::query})); }, true},
      {[] { return error_of(run_text({.subcommand = "log", .operands = {"x"}, .kind = RunKind::change})); }, false},
      {[] { return error_of(svn::svn_log("x", 1)); }, true},
      {[] { return error_of(svn::svn_cat("x", std::nullopt)); }, true},
      {[] { return error_of(svn::svn_list("x")); }, true},
      {[] { return error_of(svn::svn_info("x")); }, true},
      {[] { return error_of(svn::svn_login("svn://h/r", "ana", "pw")); }, true},
      {[] { return error_of(svn::svn_diff_revs("x", "1", "2")); }, true},
      {[] { return error_of(svn::svn_diff_change("x", "2")); }, true},
      {[&] { return error_of(svn::svn_create_patch(folder, folder + "/out.patch")); }, true},
      {[] { return error_of(svn::svn_blame("svn://h/r/x")); }, true},
      {[] { return error_of(svn::svn_status("x")); }, true},
      {[] { return error_of(svn::svn_status_remote("x")); }, true},
      {[] { return error_of(svn::svn_proplist("x")); }, false},
      {[] { return error_of(svn::svn_commit({"x"}, "m", std::nullopt)); }, false},
      {[] { return error_of(svn::svn_checkout("svn://h/r", "d", std::nullopt, std::nullopt, std::nullopt)); }, false},
      {[] { return error_of(svn::svn_auth_list()); }, false},
  };
  for (const auto& [operation, times_out] : cases) {
    const auto before = fake.calls().size();
    const auto error = operation();
    const bool timed_out = error && error->starts_with("svn no respondió en 1 segundos y se ha cerrado.");
    // When the operation started no run, the label says so instead of reading a missing call.
    const std::string label = fake.calls().size() > before ? fake.calls().at(before).args.front() : "(no run)";
    EXPECT_EQ(timed_out, times_out) << label << ": " << error.value_or("ok");
  }
}

// The fake prints, sleeps 30 s and starts a child of its own. Taking under 5 s shows that the
// deadline ended the wait. The loop then allows up to 2 s (100 × 20 ms) for that child to
// disappear too.
TEST_F(Runner, ATimedOutQueryEndsSvnAndEverythingItStarted) {
  use_candidates({fake.program()}, std::chrono::seconds(1));
  fake.set(fake_run().prints("partial").sleeps(30).leaves_child());
  const auto start = std::chrono::steady_clock::now();
  auto result = run_text({.subcommand = "log", .options = {"--xml"}, .operands = {"url@"}, .kind = RunKind::query});
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "svn no respondió en 1 segundos y se ha cerrado. ¿Es un objetivo enorme, como la raíz de un repositorio "
            "con miles de carpetas?");
  EXPECT_LT(took, std::chrono::seconds(5));
  const auto child = fake.left_child();
  ASSERT_TRUE(child);
  for (int i = 0; i < 100 && process_alive(*child); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(process_alive(*child));
}

TEST_F(Runner, ExitCodesAndStandardErrorDecideTheOutcome) {
  struct Case {
    FakeSvnBehaviour behaviour;
    svn::TextResult expected;
  };
  // A zero exit returns standard output and ignores warnings on standard error. A non-zero exit
  // returns standard error as it is and drops the output. Blank standard error gives "svn falló
  // (código N)". Invalid UTF-8 bytes become U+FFFD in either stream. The literal is split after
  // "\xFF" because a hex escape runs on through "b", which is a hex digit.
  const Case cases[] = {
      {fake_run().prints("out\n").complains("svn: warning: W123\n").exits_with(0), "out\n"},
      {fake_run().prints("ignored").complains("svn: E170000: bad\n").exits_with(1),
       std::unexpected("svn: E170000: bad\n")},
      {fake_run().complains("  \n").exits_with(1), std::unexpected("svn falló (código 1)")},
      {fake_run().complains("").exits_with(255), std::unexpected("svn falló (código 255)")},
      // An exit code of its own, whatever its value, is not a signal.
      {fake_run().exits_with(137), std::unexpected("svn falló (código 137)")},
      {fake_run()
           .prints("a\xFF"
                   "b\xC3")
           .exits_with(0),
       "a\uFFFDb\uFFFD"},
      {fake_run().complains("\xFE\n").exits_with(2), std::unexpected("\uFFFD\n")},
  };
  for (const auto& c : cases) {
    fake.set(c.behaviour);
    EXPECT_EQ(run_text({.subcommand = "update"}), c.expected) << c.behaviour.err;
  }
}

// 3 MiB of output and 2 MiB of errors are each far larger than a pipe buffer. Both streams must
// therefore be read together, both for a change run without a deadline and for a query with one.
TEST_F(Runner, BigOutputOnBothStreamsIsDrainedWithAndWithoutADeadline) {
  const std::string big_out(3 << 20, 'o');
  const std::string big_err(2 << 20, 'e');
  fake.set(fake_run().prints(big_out).complains(big_err).exits_with(0));
  for (const auto kind : {RunKind::change, RunKind::query}) {
    auto result = run_text({.subcommand = "status", .kind = kind});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->size(), big_out.size());
  }
}

// 8 threads each make 5 runs, so 40 runs must each return "same\n". Each thread stores its own
// pair just before its run, so the runs overlap with changes to the store.
TEST_F(Runner, OverlappingRunsEachGetTheirOwnOutputAndAWholePair) {
  fake.set(fake_run().prints("same\n"));
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        (void)svn_set_credentials("user" + std::to_string(t), "pw" + std::to_string(t), "svn://h");
        const SvnCall call{.subcommand = t % 2 ? "list" : "mkdir",
                           .operands = {"svn://h/x"},
                           .kind = t % 2 ? RunKind::query : RunKind::change};
        if (run_text(call) == svn::TextResult("same\n")) ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 40);
  // Every run carried one user's name together with that same user's password.
  for (const auto& call : fake.calls()) {
    // Six arguments: subcommand, "--username", name, "--password-from-stdin", "--" and the URL.
    // For "user3", substr(4) gives "3", so the standard input must be "pw3\n", never another
    // thread's password.
    ASSERT_EQ(call.args.size(), 6u);
    EXPECT_EQ("pw" + call.args[2].substr(4) + "\n", call.stdin_data);
  }
}

// A missing candidate is skipped for the next one. When all are missing, the main runner and the
// C-locale runner each report it in their own words.
TEST_F(Runner, CandidatesAreTriedInOrderUntilOneExists) {
  use_candidates({(temp / "missing" / "svn").string(), fake.program()});
  fake.set(fake_run().prints("second"));
  EXPECT_EQ(run_text({.subcommand = "info"}), "second");

  use_candidates({(temp / "missing" / "svn").string()});
  EXPECT_EQ(
      run_text({.subcommand = "info"}),
      std::unexpected(std::string("No se encontró 'svn'. Instálalo (o reinicia la app si acabas de instalarlo).")));
  EXPECT_EQ(run_c_locale({.subcommand = "auth"}), std::unexpected(std::string("No se encontró el ejecutable 'svn'.")));
}

// A file that exists but has mode 0600 cannot be executed. The main run then stops with the
// permission error and never tries the fake, as ran() confirms. The C-locale run goes on to the
// next candidate.
TEST_F(Runner, ACandidateThatCannotBeStartedEndsTheMainRunButNotTheCLocaleRun) {
  const auto locked = temp / "locked-svn";
  write_file(locked, "#!/bin/sh\necho never\n");
  ::chmod(locked.c_str(), 0600);
  use_candidates({locked.string(), fake.program()});
  fake.set(fake_run().prints("fake"));
  EXPECT_EQ(run_text({.subcommand = "info"}),
            std::unexpected(std::string("No se pudo ejecutar 'svn' (Permission denied (os error 13)).")));
  EXPECT_FALSE(ran());
  EXPECT_EQ(run_c_locale({.subcommand = "auth"}), "fake");
}

// A NUL byte cannot be part of a process argument, whether it sits in an option, an operand or a
// target. The main runner reports a start failure, the C-locale runner reports not found, and the
// fake never runs.
TEST_F(Runner, AnArgumentWithANulByteCannotBePassed) {
  for (SvnCall call : {SvnCall{.subcommand = "info", .options = {std::string("a\0b", 3)}},
                       SvnCall{.subcommand = "info", .operands = {std::string("a\0b", 3)}},
                       SvnCall{.subcommand = "info", .targets = {std::string("a\0b", 3)}}}) {
    auto main_run = run_text(call);
    ASSERT_FALSE(main_run);
    EXPECT_TRUE(main_run.error().starts_with("No se pudo ejecutar 'svn' (")) << main_run.error();
    EXPECT_EQ(run_c_locale(call), std::unexpected(std::string("No se encontró el ejecutable 'svn'.")));
  }
  EXPECT_FALSE(ran());
}

TEST_F(Runner, TheCLocaleRunnerFixesTheLocaleAndNeverAddsCredentials) {
  // The environment overrides give the test process a Spanish locale, so the test can see what
  // each runner passes on.
  use_candidates({fake.program()}, std::chrono::seconds(20), {{"LANGUAGE", "es"}, {"LC_ALL", "es_ES.UTF-8"}});
  ASSERT_TRUE(svn_set_credentials("ana", "pw"));
  ASSERT_TRUE(run_c_locale({.subcommand = "auth", .options = {"--show-passwords"}}));
  auto call = fake.last_call();
  EXPECT_EQ(call.args, (Args{"auth", "--show-passwords"}));
  // The C-locale runner forces LC_ALL and LANG to C.UTF-8 and removes LANGUAGE, whatever the
  // caller had.
  EXPECT_EQ(call.env["LC_ALL"], "C.UTF-8");
  EXPECT_EQ(call.env["LANG"], "C.UTF-8");
  EXPECT_FALSE(call.env.contains("LANGUAGE"));
  EXPECT_EQ(call.stdin_data, "");
  // Neither a pair for the operand's server nor typed credentials.
  ASSERT_TRUE(svn_set_credentials("ana", "pw", "svn://h"));
  ASSERT_TRUE(run_c_locale(
      {.subcommand = "info", .operands = {"svn://h/r@"}, .credentials = svn::Credentials{"typed", "typed-pw"}}));
  EXPECT_EQ(fake.last_call().args, (Args{"info", "--", "svn://h/r@"}));
  EXPECT_EQ(fake.last_call().stdin_data, "");

  // The main runner leaves the locale as it is.
  ASSERT_TRUE(run_text({.options = {"--version"}}));
  call = fake.last_call();
  EXPECT_EQ(call.env["LANGUAGE"], "es");
  EXPECT_EQ(call.env["LC_ALL"], "es_ES.UTF-8");
}

// Effective character set: LC_ALL if it is set and not empty, else LC_CTYPE, else LANG. When that
// is not UTF-8, svn gets LC_CTYPE=C.UTF-8 and LC_ALL is removed. A non-empty LC_ALL moves to
// LC_MESSAGES so that the language stays. For example, LC_ALL "es_ES.ISO-8859-1" gives LC_CTYPE
// "C.UTF-8" and LC_MESSAGES "es_ES.ISO-8859-1". "utf8" and a "@modifier" still count as UTF-8, and
// LANG is never touched.
TEST_F(Runner, TheMainRunnerGivesSvnAUtf8CharacterSetAndKeepsItsLanguage) {
  using Env = std::optional<std::string>;
  struct Case {
    Env lc_all, lc_ctype, lang;
    // What svn sees; absent: not set.
    Env seen_lc_all, seen_lc_ctype, seen_lc_messages;
  };
  const Env none;
  const Case cases[] = {
      {"C", none, none, none, "C.UTF-8", "C"},
      {"es_ES.ISO-8859-1", none, "es_ES.UTF-8", none, "C.UTF-8", "es_ES.ISO-8859-1"},
      {"", none, "C", "", "C.UTF-8", none},
      {none, none, "POSIX", none, "C.UTF-8", none},
      {none, none, "de_DE@euro", none, "C.UTF-8", none},
      {none, none, none, none, "C.UTF-8", none},
      {none, "C", "es_ES.UTF-8", none, "C.UTF-8", none},
      // Already UTF-8: nothing changes.
      {"es_ES.UTF-8", none, none, "es_ES.UTF-8", none, none},
      {none, "en_US.utf8", "C", none, "en_US.utf8", none},
      {none, none, "pt_BR.UTF-8@x", none, none, none},
  };
  for (const auto& c : cases) {
    use_candidates({fake.program()}, std::chrono::seconds(20),
                   {{"LC_ALL", c.lc_all}, {"LC_CTYPE", c.lc_ctype}, {"LANG", c.lang}, {"LC_MESSAGES", none}});
    ASSERT_TRUE(run_text({.subcommand = "status"}));
    auto env = fake.last_call().env;
    // An absent variable reads as nullopt, so unset can be told apart from an empty value.
    const auto seen = [&](const char* name) { return env.contains(name) ? Env(env[name]) : none; };
    const auto label = c.lc_all.value_or("-") + "/" + c.lc_ctype.value_or("-") + "/" + c.lang.value_or("-");
    EXPECT_EQ(seen("LC_ALL"), c.seen_lc_all) << label;
    EXPECT_EQ(seen("LC_CTYPE"), c.seen_lc_ctype) << label;
    EXPECT_EQ(seen("LC_MESSAGES"), c.seen_lc_messages) << label;
    EXPECT_EQ(seen("LANG"), c.lang) << label;
  }
}

// On failure the C-locale runner trims whitespace and line ends around standard error. Blank
// standard error gives the command line joined by spaces, "a b" left unquoted, followed by
// "falló". Output on success is returned untrimmed.
TEST_F(Runner, TheCLocaleRunnerTrimsStandardErrorOrNamesTheArguments) {
  fake.set(fake_run().complains(" \n svn: E1: no\r\n ").exits_with(1));
  EXPECT_EQ(run_c_locale({.subcommand = "auth"}), std::unexpected(std::string("svn: E1: no")));
  fake.set(fake_run().complains("\n").exits_with(1));
  EXPECT_EQ(run_c_locale({.subcommand = "auth", .options = {"--show-passwords"}, .operands = {"a b"}}),
            std::unexpected(std::string("svn auth --show-passwords -- a b falló")));
  fake.set(fake_run().prints(" listing \n").exits_with(0));
  EXPECT_EQ(run_c_locale({.subcommand = "auth"}), " listing \n");
}

// The version's output loses its trailing newline. A failure returns standard error untrimmed.
TEST_F(Runner, VersionCheckTrimsTheOutput) {
  fake.set(fake_run().prints("1.14.2\n"));
  EXPECT_EQ(svn::svn_check(), "1.14.2");
  fake.set(fake_run().complains("svn: broken\n").exits_with(1));
  EXPECT_EQ(svn::svn_check(), std::unexpected(std::string("svn: broken\n")));
}

TEST(RealSvn, VersionCheckNamesTheInstalledVersion) {
  // Without overrides the default candidates are used, so this test needs an svn installed on the
  // system.
  svn::testing::clear_runner_overrides();
  auto version = svn::svn_check();
  ASSERT_TRUE(version) << version.error();
  EXPECT_TRUE(std::regex_match(*version, std::regex(R"(\d+\.\d+\.\d+.*)"))) << *version;
  EXPECT_EQ(version->find('\n'), std::string::npos);
}

class ResourceSvn : public ::testing::Test {
 protected:
  // Registration persists beyond the process's tests, so it is forgotten after each one.
  void TearDown() override { svn::testing::forget_resource_svn(); }
  TempFolder temp;
};

// The shipped svn is looked for under the given folder at resources/svn/bin/svn. The second
// registration is ignored, and the shipped path comes before plain "svn".
TEST_F(ResourceSvn, TheShippedSvnComesFirstAndTheFirstRegistrationStays) {
  const auto first = temp / "one" / "resources" / "svn" / "bin" / "svn";
  const auto second = temp / "two" / "resources" / "svn" / "bin" / "svn";
  write_file(first, "");
  write_file(second, "");
  svn::register_resource_svn((temp / "one").string());
  svn::register_resource_svn((temp / "two").string());
  EXPECT_EQ(svn::svn_candidates(), (Args{first.string(), "svn"}));
}

// A directory where the shipped binary should be is not taken as an svn, so only "svn" remains.
TEST_F(ResourceSvn, AFolderInPlaceOfTheShippedSvnRegistersNothing) {
  std::filesystem::create_directories(temp / "resources" / "svn" / "bin" / "svn");
  svn::register_resource_svn(temp.path().string());
  EXPECT_EQ(svn::svn_candidates(), Args{"svn"});
}

TEST_F(ResourceSvn, ADeletedShippedSvnIsSkippedForTheOneOnThePath) {
  const auto shipped = temp / "resources" / "svn" / "bin" / "svn";
  write_file(shipped, "");
  svn::register_resource_svn(temp.path().string());
  // The registered file is deleted after registration, so svn_check can only succeed with the svn
  // found by name on the PATH.
  std::filesystem::remove(shipped);
  auto version = svn::svn_check();
  ASSERT_TRUE(version) << version.error();
}

}  // namespace
}  // namespace velmo::test
