// Calls through invoke_handler with a capturing channel, against a real repository: each row is
// a command name and its arguments, and the exact answer or rejection text the call must get.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <mutex>

#include "commands/dispatcher.hpp"
#include "common/json_writer.hpp"
#include "common/text.hpp"
#include "support/program_run.hpp"
#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "support/temp_folder.hpp"

namespace velmo::commands {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Result of one call: whether the dispatcher knew the name, how many times the channel answered,
// and the last answer's ok flag and JSON body.
struct Outcome {
  bool handled = false;
  int answers = 0;
  bool ok = false;
  std::string json;
};

// One call as the shell makes it: unknown names are rejected by the caller.
Outcome call(TaskPool& pool, const std::string& name, shell::InvokeArgs args) {
  // Shared by the test thread and the answering worker. It is held by shared_ptr inside the
  // callback, so it stays alive if an answer arrives after the wait below has given up.
  struct State {
    std::mutex mutex;
    std::condition_variable answered;
    Outcome outcome;
  };
  auto state = std::make_shared<State>();
  // Each answer increments the count and overwrites ok and body under the lock, then wakes the
  // waiter.
  auto channel = std::make_shared<shell::AnswerChannel>([state](bool ok, std::string body) {
    std::lock_guard lock(state->mutex);
    state->outcome.answers++;
    state->outcome.ok = ok;
    state->outcome.json = std::move(body);
    state->answered.notify_all();
  });
  // An unknown name is not run. The rejection the shell would give is sent through the same
  // channel, so unknown names are checked like any other row.
  const bool handled = invoke_handler(shell::Invocation{name, std::move(args), channel}, pool);
  if (!handled) channel->reject(common::json_string("Command " + name + " not found"));
  std::unique_lock lock(state->mutex);
  // Up to 120 seconds for the first answer; a timeout leaves answers at 0, and the row's count
  // check then fails.
  state->answered.wait_for(lock, 120s, [&] { return state->outcome.answers > 0; });
  // Give a stray second answer the chance to show up before counting.
  state->answered.wait_for(lock, 20ms, [&] { return state->outcome.answers > 1; });
  // Copied while the lock is held, so a later stray answer cannot change what the caller sees.
  Outcome outcome = state->outcome;
  outcome.handled = handled;
  return outcome;
}

// The search resumes after the inserted text, so a replacement that contains `from` is not scanned
// again. Example: replacing "{wc}" with "/w" in "{wc}/{wc}" gives "/w//w".
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class DispatchTable : public testing::Test {
 protected:
  // Built once for all tests in the suite: a temporary HOME, a repository with a checkout holding
  // esc.txt at revision 1, an empty src folder, an empty file, and the installed svn version
  // string.
  static void SetUpTestSuite() {
    // Some rows compare svn's own output, which follows the locale.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // Static suite setup can only reach static members, so these live behind pointers that
    // TearDownTestSuite deletes.
    home_ = new test::ScopedHome();
    root_ = new test::TempFolder();
    auto made = test::make_repository_with_checkout(root_->path());
    url_ = made.url;
    wc_ = made.wc.string();
    // A file whose text needs every kind of escaping.
    test::write_file(made.wc / "esc.txt", "q\"b\\s/\x01\x1b\t\nñ€\x7f");
    test::svn({"add", "--", wc_ + "/esc.txt"});
    // Committed and then updated, so the whole working copy is at revision 1, as the svn_info,
    // status and log rows expect.
    test::svn({"commit", "-m", "uno", "--", wc_});
    test::svn({"update", "--", wc_});
    // An empty source folder for the wp_sync_apply rows.
    std::filesystem::create_directories(root_->path() / "src");
    test::write_file(root_->path() / "empty.txt", "");
    // Trimmed so the svn_check rows can compare it exactly inside a JSON string.
    version_ = std::string(common::trim_white_space(test::run_checked({"svn", "--version", "--quiet"})));
  }
  // The temp folder goes first, while the scoped HOME it was created under still exists.
  static void TearDownTestSuite() {
    delete root_;
    delete home_;
  }

  // Applied to both the arguments and the expected answer, so paths and URLs match byte for byte.
  // Example: "{tmp}/co1" becomes the suite's temp folder path followed by "/co1".
  std::string fill(std::string text) const {
    text = replace_all(std::move(text), "{wc}", wc_);
    text = replace_all(std::move(text), "{url}", url_);
    text = replace_all(std::move(text), "{tmp}", root_->path().string());
    return replace_all(std::move(text), "{version}", version_);
  }

  // A fresh pool for each test, while the repository and working copy are shared by all tests in
  // the suite.
  TaskPool pool_{4};
  static inline test::ScopedHome* home_ = nullptr;
  static inline test::TempFolder* root_ = nullptr;
  static inline std::string url_, wc_, version_;
};

// One call and what it must get back.
struct Row {
  const char* name;
  const char* args;  // JSON; {wc}, {url}, {tmp}, {version} are filled in
  bool ok;
  const char* answer;  // ok: the answer's JSON text; otherwise the rejection text (not yet JSON)
};

// The frame's rejection: key and command first, then the reader's detail.
std::string bad(const char* key, const char* command, const std::string& detail) {
  return std::string("invalid args `") + key + "` for command `" + command + "`: " + detail;
}
// The detail for an absent required key repeats the command and key names after the common prefix.
std::string missing(const char* key, const char* command) {
  return bad(key, command, std::string("command ") + command + " missing required key " + key);
}

TEST_F(DispatchTable, EveryRowGetsExactlyItsAnswer) {
  const std::string log_u32 = "svn_log";
  // Rows run one after another through the same pool and working copy. A rejection left empty here
  // takes its text from frame_texts, looked up by name and the unfilled argument text.
  const std::vector<Row> rows = {
      // Names: byte for byte, whole name.
      {"SVN_CHECK", "{}", false, "Command SVN_CHECK not found"},
      {"svn_check ", "{}", false, "Command svn_check  not found"},
      {"svn-check", "{}", false, "Command svn-check not found"},
      {"svn_statu", "{}", false, "Command svn_statu not found"},
      {"", "{}", false, "Command  not found"},
      {"svn_set_credentialsx", "{}", false, "Command svn_set_credentialsx not found"},
      // Commands without arguments never read them.
      {"svn_check", "[1,2]", true, "\"{version}\""},
      {"svn_check", "null", true, "\"{version}\""},
      {"svn_install", R"({"x":1})", false, "Plataforma no soportada para auto-instalación."},
      {"svn_install", "null", false, "Plataforma no soportada para auto-instalación."},
      {"svn_auth_list", "\"whatever\"", true, "[]"},
      // Arguments that are not an object: required keys are missing, optional ones absent.
      {"svn_commit", R"(["paths","message"])", false, ""},
      {"svn_commit", R"("paths")", false, ""},
      {"svn_commit", "{}", false, ""},
      {"svn_commit", R"({"paths":[]})", false, ""},
      {"svn_commit", R"({"message":"m"})", false, ""},
      {"svn_delete", R"({"paths":["a",null]})", false, ""},
      {"svn_add", R"({"paths":"a"})", false, ""},
      {"svn_status", R"({"Path":"{wc}"})", false, ""},
      {"svn_status", R"({"path":"{wc}","remote":"yes"})", false, ""},
      // The log limit.
      {"svn_log", R"({"path":"{wc}","limit":4294967296})", false, ""},
      {"svn_log", R"({"path":"{wc}","limit":-1})", false, ""},
      {"svn_log", R"({"path":"{wc}","limit":50.5})", false, ""},
      {"svn_log", R"({"path":"{wc}","limit":50.0})", false, ""},
      {"svn_log", R"({"path":"{wc}","limit":"50"})", false, ""},
      {"svn_log", R"({"path":"{wc}"})", false, ""},
      // Of two missing keys the first read is named.
      {"svn_copy", R"({"src":"{url}"})", false, ""},
      {"svn_diff_revs", "{}", false, ""},
      {"svn_login", R"({"url":"{url}","username":"ana"})", false, ""},
      {"svn_diff_change", R"({"target":"{wc}/esc.txt"})", false, ""},
      {"svn_set_credentials", R"({"username":"ana"})", false, ""},
      {"svn_set_credentials", R"({"username":"ana","password":"x","server":7})", false, ""},
      {"svn_merge", R"({"source":"{url}","path":"{wc}"})", false, ""},
      {"svn_merge", R"({"source":"{url}","path":"{wc}","preview":"yes"})", false, ""},
      {"svn_merge", R"({"source":"{url}","path":"{wc}","preview":1})", false, ""},
      {"svn_revert", R"({"paths":[],"recursive":1})", false, ""},
      {"svn_revert", R"({"paths":[],"recursive":"true"})", false, ""},
      {"svn_lock", R"({"paths":[],"comment":7})", false, ""},
      {"wp_inspect", R"({"sourceDir":"{tmp}","assetsDir":"{tmp}"})", false, ""},
      {"wp_sync_apply", R"({"sourceDir":"{tmp}","trunkDir":"{tmp}"})", false, ""},
      {"svn_create_patch", R"({"target":"{wc}"})", false, ""},
      // The plan is read by its own reader, before any file is touched.
      {"wp_sync_apply", R"({"sourceDir":"{tmp}/src","trunkDir":"{wc}","plan":null})", false, ""},
      {"wp_sync_apply", R"({"sourceDir":"{tmp}/src","trunkDir":"{wc}","plan":"x"})", false, ""},
      {"wp_sync_apply", R"({"sourceDir":"{tmp}/src","trunkDir":"{wc}","plan":{"added":[],"modified":[]}})", false, ""},
      {"wp_sync_apply", R"({"sourceDir":"{tmp}/src","trunkDir":"{wc}","plan":[[],[]]})", false, ""},
      {"wp_sync_apply", "null", false, ""},
      // The operation's own refusal passes through unchanged.
      {"svn_set_depth", R"({"path":"{wc}","depth":""})", false, "Profundidad no soportada: "},
      {"svn_checkout", R"({"url":"{url}","dir":"{tmp}/co","depth":"mucho"})", false, "Profundidad no soportada: mucho"},
      {"svn_resolve", R"({"paths":[],"accept":"todo"})", false, "Opción de resolución no válida: todo"},
      {"svn_merge", R"({"source":"{url}","path":"{wc}","revisions":"-5","preview":true})", false,
       "Rango de revisiones no válido: -5"},
      // Answers.
      {"svn_info", R"({"path":"{wc}","ignored":[1]})", true, R"({"url":"{url}","revision":"1","root":"{url}"})"},
      {"svn_status", R"({"path":"{wc}"})", true, "[]"},
      {"svn_status", R"({"path":"{wc}","remote":null})", true, "[]"},
      {"svn_status", R"({"path":"{wc}","remote":false})", true, "[]"},
      {"svn_status", R"({"path":"{wc}","remote":true})", true, R"({"against":"1","items":[]})"},
      {"svn_copy", R"({"src":"{url}","dst":"{url}/t","message":"m","rev":"-r1"})", false, "Revisión no válida: -r1"},
      {"svn_proplist", R"({"path":"{wc}/esc.txt"})", true, "[]"},
      {"svn_cat", R"({"target":"{wc}/esc.txt"})", true, "\"q\\\"b\\\\s/\\u0001\\u001b\\t\\nñ€\x7f\""},
      {"svn_cat", R"({"target":"{wc}/esc.txt","rev":null})", true, "\"q\\\"b\\\\s/\\u0001\\u001b\\t\\nñ€\x7f\""},
      {"read_file", R"({"path":"{wc}/esc.txt"})", true, "\"q\\\"b\\\\s/\\u0001\\u001b\\t\\nñ€\x7f\""},
      {"svn_set_credentials", R"({"username":"","password":"x"})", true, "null"},
      {"svn_set_credentials", R"({"username":"ana","password":"x","server":"svn://h"})", true, "null"},
      {"svn_set_credentials", R"({"username":"","password":"","server":null})", true, "null"},
      {"svn_create_patch", R"({"target":"{wc}","outFile":"{tmp}/./p.diff"})", true, "\"{tmp}/./p.diff\""},
      {"wp_sync_apply", R"({"sourceDir":"{tmp}/src","trunkDir":"{wc}","plan":[[],[],[]]})", true, "[]"},
      // Optional keys missing or null: no depth option, no typed credentials.
      {"svn_checkout", R"({"url":"{url}","dir":"{tmp}/co1"})", true,
       "\"A    {tmp}/co1/esc.txt\\nChecked out revision 1.\\n\""},
      {"svn_checkout", R"({"url":"{url}","dir":"{tmp}/co2","username":null,"password":null,"depth":null})", true,
       "\"A    {tmp}/co2/esc.txt\\nChecked out revision 1.\\n\""},
      {"open_in_tool", R"({"cmd":"true","path":"{wc}"})", true, "null"},
      // Started is answered: a tool that then fails changes nothing.
      {"open_in_tool", R"({"cmd":"false","path":"{wc}"})", true, "null"},
      {"read_file", R"({"path":"{tmp}/empty.txt"})", true, "\"\""},
  };
  // Rejections whose text is left empty above are the frame's: spelled out here.
  const std::map<std::pair<std::string, std::string>, std::string> frame_texts = {
      {{"svn_commit", R"(["paths","message"])"}, missing("paths", "svn_commit")},
      {{"svn_commit", R"("paths")"}, missing("paths", "svn_commit")},
      {{"svn_commit", "{}"}, missing("paths", "svn_commit")},
      {{"svn_commit", R"({"paths":[]})"}, missing("message", "svn_commit")},
      {{"svn_commit", R"({"message":"m"})"}, missing("paths", "svn_commit")},
      {{"svn_delete", R"({"paths":["a",null]})"}, bad("paths", "svn_delete", "invalid type: null, expected a string")},
      {{"svn_add", R"({"paths":"a"})"}, bad("paths", "svn_add", "invalid type: string \"a\", expected a sequence")},
      {{"svn_status", R"({"Path":"{wc}"})"}, missing("path", "svn_status")},
      {{"svn_status", R"({"path":"{wc}","remote":"yes"})"},
       bad("remote", "svn_status", "invalid type: string \"yes\", expected a boolean")},
      {{"svn_log", R"({"path":"{wc}","limit":4294967296})"},
       bad("limit", "svn_log", "invalid value: integer `4294967296`, expected u32")},
      {{"svn_log", R"({"path":"{wc}","limit":-1})"},
       bad("limit", "svn_log", "invalid value: integer `-1`, expected u32")},
      {{"svn_log", R"({"path":"{wc}","limit":50.5})"},
       bad("limit", "svn_log", "invalid type: floating point `50.5`, expected u32")},
      {{"svn_log", R"({"path":"{wc}","limit":50.0})"},
       bad("limit", "svn_log", "invalid type: floating point `50.0`, expected u32")},
      {{"svn_log", R"({"path":"{wc}","limit":"50"})"},
       bad("limit", "svn_log", "invalid type: string \"50\", expected u32")},
      {{"svn_log", R"({"path":"{wc}"})"}, missing("limit", "svn_log")},
      {{"svn_copy", R"({"src":"{url}"})"}, missing("dst", "svn_copy")},
      {{"svn_diff_revs", "{}"}, missing("target", "svn_diff_revs")},
      {{"svn_login", R"({"url":"{url}","username":"ana"})"}, missing("password", "svn_login")},
      {{"svn_diff_change", R"({"target":"{wc}/esc.txt"})"}, missing("rev", "svn_diff_change")},
      {{"svn_set_credentials", R"({"username":"ana"})"}, missing("password", "svn_set_credentials")},
      {{"svn_set_credentials", R"({"username":"ana","password":"x","server":7})"},
       bad("server", "svn_set_credentials", "invalid type: integer `7`, expected a string")},
      {{"svn_merge", R"({"source":"{url}","path":"{wc}"})"}, missing("preview", "svn_merge")},
      {{"svn_merge", R"({"source":"{url}","path":"{wc}","preview":"yes"})"},
       bad("preview", "svn_merge", "invalid type: string \"yes\", expected a boolean")},
      {{"svn_merge", R"({"source":"{url}","path":"{wc}","preview":1})"},
       bad("preview", "svn_merge", "invalid type: integer `1`, expected a boolean")},
      {{"svn_revert", R"({"paths":[],"recursive":1})"},
       bad("recursive", "svn_revert", "invalid type: integer `1`, expected a boolean")},
      {{"svn_revert", R"({"paths":[],"recursive":"true"})"},
       bad("recursive", "svn_revert", "invalid type: string \"true\", expected a boolean")},
      {{"svn_lock", R"({"paths":[],"comment":7})"},
       bad("comment", "svn_lock", "invalid type: integer `7`, expected a string")},
      {{"wp_inspect", R"({"sourceDir":"{tmp}","assetsDir":"{tmp}"})"}, missing("tag", "wp_inspect")},
      {{"wp_sync_apply", R"({"sourceDir":"{tmp}","trunkDir":"{tmp}"})"}, missing("plan", "wp_sync_apply")},
      {{"svn_create_patch", R"({"target":"{wc}"})"}, missing("outFile", "svn_create_patch")},
      {{"wp_sync_apply", R"({"sourceDir":"{tmp}/src","trunkDir":"{wc}","plan":null})"},
       bad("plan", "wp_sync_apply", "invalid type: null, expected struct SyncPlan")},
      {{"wp_sync_apply", R"({"sourceDir":"{tmp}/src","trunkDir":"{wc}","plan":"x"})"},
       bad("plan", "wp_sync_apply", "invalid type: string \"x\", expected struct SyncPlan")},
      {{"wp_sync_apply", R"({"sourceDir":"{tmp}/src","trunkDir":"{wc}","plan":{"added":[],"modified":[]}})"},
       bad("plan", "wp_sync_apply", "missing field `deleted`")},
      {{"wp_sync_apply", R"({"sourceDir":"{tmp}/src","trunkDir":"{wc}","plan":[[],[]]})"},
       bad("plan", "wp_sync_apply", "invalid length 2, expected struct SyncPlan with 3 elements")},
      {{"wp_sync_apply", "null"}, missing("sourceDir", "wp_sync_apply")},
  };

  // Placeholders stay in the row until here, so the frame_texts lookup uses the literal argument
  // text while the call gets the filled one.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + " " + row.args);
    const std::string args_text = fill(row.args);
    const Outcome got = call(pool_, row.name, json::parse(args_text));
    // Exactly one answer per call, also for unknown names and rejected arguments; the extra 20 ms
    // wait in call would catch a second one.
    EXPECT_EQ(got.answers, 1);
    std::string expected = row.answer;
    // at() throws for a frame row missing from frame_texts, so an empty rejection without a
    // spelled-out text fails the test instead of comparing against "".
    if (!row.ok && expected.empty()) expected = frame_texts.at({row.name, row.args});
    expected = fill(expected);
    EXPECT_EQ(got.ok, row.ok) << got.json;
    // A rejection travels as a JSON string, so the expected plain text is encoded with json_string
    // first; an ok answer is already JSON text and is compared as written.
    EXPECT_EQ(got.json, row.ok ? expected : common::json_string(expected));
  }
}

// The frame accepts every u32 limit, 0 and 4294967295 included; svn itself then judges them.
// Every u32 limit reaches svn; those above the 2147483647 svn takes are passed as that.
TEST_F(DispatchTable, EveryU32LimitReachesSvn) {
  // Limit 0 passes the reader, but svn refuses it, and the rejection carries svn's own message
  // starting with "svn: ".
  Outcome zero = call(pool_, "svn_log", json{{"path", wc_}, {"limit", 0u}});
  EXPECT_EQ(zero.answers, 1);
  ASSERT_FALSE(zero.ok) << zero.json;
  EXPECT_EQ(json::parse(zero.json).get<std::string>().rfind("svn: ", 0), 0u) << zero.json;
  // Both values lie above 2147483647, and each still answers with the repository's single log
  // entry.
  for (uint32_t limit : {2147483648u, 4294967295u}) {
    Outcome log = call(pool_, "svn_log", json{{"path", wc_}, {"limit", limit}});
    EXPECT_EQ(log.answers, 1) << limit;
    EXPECT_TRUE(log.ok) << limit << ": " << log.json;
    EXPECT_EQ(json::parse(log.json).size(), 1u) << limit << ": " << log.json;
  }
}

// Record shape and key order are checked on the raw JSON text, because parsing alone would not
// show the order.
TEST_F(DispatchTable, ListQueriesAnswerArraysOfRecords) {
  Outcome log = call(pool_, "svn_log", json{{"path", wc_}, {"limit", 2147483647}});
  ASSERT_TRUE(log.ok) << log.json;
  auto entries = json::parse(log.json);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0]["revision"], "1");  // a string, never a number
  EXPECT_EQ(entries[0]["msg"], "uno");
  // Position 1 means the first record opens right after the array's "[" with revision and then
  // author.
  EXPECT_EQ(log.json.find("{\"revision\":\"1\",\"author\":"), 1u);

  Outcome blame = call(pool_, "svn_blame", json{{"target", wc_ + "/esc.txt"}});
  ASSERT_TRUE(blame.ok) << blame.json;
  // Blame records give the line as a number but the revision as a string.
  EXPECT_EQ(blame.json.rfind("[{\"line\":1,\"revision\":\"1\",\"author\":", 0), 0u) << blame.json;

  Outcome list = call(pool_, "svn_list", json{{"target", url_}});
  ASSERT_TRUE(list.ok) << list.json;
  // Listing the repository URL gives esc.txt, a file at revision 1, as its first record.
  EXPECT_EQ(list.json.rfind("[{\"name\":\"esc.txt\",\"kind\":\"file\",\"revision\":\"1\",\"author\":", 0), 0u)
      << list.json;
}

}  // namespace
}  // namespace velmo::commands
