// velmo-invoke end to end: every command once against a real repository served by svnserve,
// many calls at once, and a slow call beside fast ones.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include <set>

#include "invoke_session.hpp"
#include "support/program_run.hpp"
#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "support/svnserve.hpp"
#include "support/temp_folder.hpp"

namespace velmo::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The names of the commands the page may call, from the table both sides are held to.
std::set<std::string> contract_command_names() {
  // VELMO_COMMAND_CONTRACT must be a string literal, because the error message joins it to the
  // text beside it.
  std::ifstream file(VELMO_COMMAND_CONTRACT);
  if (!file) throw std::runtime_error("cannot read " VELMO_COMMAND_CONTRACT);
  const json table = json::parse(file);
  std::set<std::string> names;
  // Only the keys of "commands" are collected; their values are ignored.
  for (const auto& [name, keys] : table.at("commands").items()) names.insert(name);
  return names;
}

// Records which commands ran, so the round trip can prove it reached every one.
class Recorder {
 public:
  explicit Recorder(InvokeSession& session) : session_(session) {}

  // The name is recorded before the call, and EXPECT, not ASSERT, lets the test go on and print
  // the raw answer line.
  InvokeAnswer ok(const std::string& cmd, const json& args = nullptr) {
    names_.insert(cmd);
    InvokeAnswer answer = session_.call(cmd, args);
    EXPECT_TRUE(answer.ok) << cmd << ": " << answer.line;
    return answer;
  }
  InvokeAnswer err(const std::string& cmd, const json& args = nullptr) {
    names_.insert(cmd);
    InvokeAnswer answer = session_.call(cmd, args);
    EXPECT_FALSE(answer.ok) << cmd << ": " << answer.line;
    return answer;
  }
  const std::set<std::string>& names() const { return names_; }

 private:
  InvokeSession& session_;
  std::set<std::string> names_;
};

TEST(VelmoInvoke, RoundTripOfEveryCommand) {
  ScopedHome home;
  TempFolder root;
  const fs::path repos = root / "repos";
  fs::create_directories(repos);
  const std::string file_url = make_repository(repos / "plugin");
  // The layout is created straight through the file URL before svnserve serves the folder, so
  // revision 1 is this mkdir.
  svn({"mkdir", "-m", "layout", "--", file_url + "/trunk", file_url + "/tags", file_url + "/branches",
       file_url + "/assets"});
  // A password with a space and quotes checks that it survives both the JSON and svn's arguments
  // unchanged.
  Svnserve server(repos, {{"ana", "s3creta \"x\""}}, "Velmo tests");
  const std::string url = server.url("plugin");
  const fs::path wc = root / "wc";
  const std::string trunk = (wc / "trunk").string();

  InvokeSession session;
  Recorder r(session);

  // The client and the in-memory credentials.
  EXPECT_TRUE(r.ok("svn_check").value.is_string());
  EXPECT_EQ(r.err("svn_install", {{"any", 1}}).text(), "Plataforma no soportada para auto-instalación.");
  EXPECT_EQ(r.ok("svn_login", {{"url", url}, {"username", "ana"}, {"password", "s3creta \"x\""}}).value, "ok");
  // A wrong password must be refused. The name is already recorded, so session.call is used
  // directly.
  EXPECT_FALSE(session.call("svn_login", {{"url", url}, {"username", "ana"}, {"password", "mal"}}).ok);
  EXPECT_EQ(r.ok("svn_set_credentials", {{"username", "ana"}, {"password", "s3creta \"x\""}, {"server", url}}).value,
            nullptr);

  // Fetch the tree; typed credentials are kept by svn's own store.
  r.ok("svn_checkout",
       {{"url", url}, {"dir", wc.string()}, {"username", "ana"}, {"password", "s3creta \"x\""}, {"depth", nullptr}});
  ASSERT_TRUE(fs::is_directory(wc / "trunk"));

  // After the checkout, svn's own store holds exactly one entry, the realm and user typed there.
  auto auth = r.ok("svn_auth_list").value;
  ASSERT_EQ(auth.size(), 1u) << auth.dump();
  EXPECT_EQ(auth[0]["realm"], server.stored_realm());
  EXPECT_EQ(auth[0]["username"], "ana");
  EXPECT_EQ(r.ok("svn_auth_show", {{"realm", server.stored_realm()}}).value, "s3creta \"x\"");

  // Working-copy changes (the stored pair authorises the commits).
  write_file(wc / "trunk" / "a.txt", "uno\n");
  r.ok("svn_add", {{"paths", {trunk + "/a.txt"}}});
  auto status = r.ok("svn_status", {{"path", trunk}}).value;
  ASSERT_EQ(status.size(), 1u) << status.dump();
  EXPECT_EQ(status[0]["path"], trunk + "/a.txt");
  EXPECT_EQ(status[0]["status"], "added");
  // Revision 2, since revision 1 was the layout mkdir.
  EXPECT_NE(r.ok("svn_commit", {{"paths", {trunk}}, {"message", "primero"}}).text().find("Committed revision 2"),
            std::string::npos);
  EXPECT_EQ(r.ok("svn_status", {{"path", trunk}}).value, json::array());

  // A patch written, the change reverted and the patch applied again.
  write_file(wc / "trunk" / "a.txt", "uno\ndos\n");
  const std::string patch = (root / "cambio.diff").string();
  EXPECT_EQ(r.ok("svn_create_patch", {{"target", trunk}, {"outFile", patch}}).value, patch);
  r.ok("svn_revert", {{"paths", {trunk + "/a.txt"}}, {"recursive", nullptr}});
  // The revert brought back the committed text, so the patch applied next is the only thing that
  // adds "dos".
  EXPECT_EQ(read_file_bytes(wc / "trunk" / "a.txt"), "uno\n");
  r.ok("svn_apply_patch", {{"patchFile", patch}, {"wc", trunk}});
  EXPECT_EQ(r.ok("read_file", {{"path", trunk + "/a.txt"}}).value, "uno\ndos\n");
  r.ok("svn_resolve", {{"paths", {trunk + "/a.txt"}}, {"accept", "working"}});
  // This commit makes revision 3, which the queries below expect.
  r.ok("svn_commit", {{"paths", {trunk + "/a.txt"}}, {"message", "segundo"}});
  r.ok("svn_update", {{"path", wc.string()}});
  r.ok("svn_cleanup", {{"path", wc.string()}});

  // Queries.
  auto info = r.ok("svn_info", {{"path", trunk}}).value;
  EXPECT_EQ(info, (json{{"url", url + "/trunk"}, {"revision", "3"}, {"root", url}}));
  auto log = r.ok("svn_log", {{"path", trunk + "/a.txt"}, {"limit", 10}}).value;
  // The log of a.txt holds revisions 3 and 2, newest first.
  ASSERT_EQ(log.size(), 2u) << log.dump();
  EXPECT_EQ(log[0]["revision"], "3");
  EXPECT_EQ(log[0]["author"], "ana");
  EXPECT_EQ(log[0]["msg"], "segundo");
  auto list = r.ok("svn_list", {{"target", url + "/trunk"}}).value;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "a.txt");
  // "uno\ndos\n" is 4 + 4 = 8 bytes, given as a string.
  EXPECT_EQ(list[0]["size"], "8");
  EXPECT_EQ(r.ok("svn_cat", {{"target", url + "/trunk/a.txt"}, {"rev", "2"}}).value, "uno\n");
  auto blame = r.ok("svn_blame", {{"target", trunk + "/a.txt"}}).value;
  ASSERT_EQ(blame.size(), 2u);
  // Index 1 is the second line, "dos", added in revision 3.
  EXPECT_EQ(blame[1], (json{{"line", 2}, {"revision", "3"}, {"author", "ana"}, {"content", "dos"}}));
  EXPECT_NE(r.ok("svn_diff_revs", {{"target", trunk + "/a.txt"}, {"from", "2"}, {"to", "3"}}).text().find("+dos"),
            std::string::npos);
  EXPECT_NE(r.ok("svn_diff_change", {{"target", trunk + "/a.txt"}, {"rev", "3"}}).text().find("+dos"),
            std::string::npos);

  // Properties and locks.
  r.ok("svn_propset", {{"path", trunk + "/a.txt"}, {"name", "velmo:nota"}, {"value", "hola"}});
  EXPECT_EQ(r.ok("svn_proplist", {{"path", trunk + "/a.txt"}}).value,
            json::parse(R"([{"name":"velmo:nota","value":"hola"}])"));
  r.ok("svn_propdel", {{"path", trunk + "/a.txt"}, {"name", "velmo:nota"}});
  EXPECT_EQ(r.ok("svn_proplist", {{"path", trunk + "/a.txt"}}).value, json::array());
  r.ok("svn_lock", {{"paths", {trunk + "/a.txt"}}, {"comment", "mío"}});
  r.ok("svn_unlock", {{"paths", {trunk + "/a.txt"}}});

  // Branches, switch, merge, depth, export.
  r.ok("svn_copy", {{"src", url + "/trunk"}, {"dst", url + "/branches/b1"}, {"message", "rama"}});
  r.ok("svn_switch", {{"url", url + "/branches/b1"}, {"path", trunk}});
  // svn_info is already recorded, so this plain call only checks the URL after the switch.
  EXPECT_EQ(session.call("svn_info", {{"path", trunk}}).value["url"], url + "/branches/b1");
  r.ok("svn_switch", {{"url", url + "/trunk"}, {"path", trunk}});
  r.ok("svn_merge", {{"source", url + "/branches/b1"}, {"path", trunk}, {"revisions", nullptr}, {"preview", true}});
  r.ok("svn_set_depth", {{"path", (wc / "branches").string()}, {"depth", "empty"}});
  const fs::path exported = root / "export";
  r.ok("svn_export", {{"src", url + "/trunk"}, {"dst", exported.string()}});
  EXPECT_EQ(read_file_bytes(exported / "a.txt"), "uno\ndos\n");

  // Removing a file and the stored credential.
  r.ok("svn_delete", {{"paths", {trunk + "/a.txt"}}});
  // The file's only status entry must read "deleted" before the recursive revert restores it.
  EXPECT_EQ(session.call("svn_status", {{"path", trunk}}).value[0]["status"], "deleted");
  r.ok("svn_revert", {{"paths", {trunk}}, {"recursive", true}});
  EXPECT_EQ(r.ok("svn_auth_remove", {{"realm", server.stored_realm()}}).value, nullptr);
  // After svn_auth_remove, the list is empty again.
  EXPECT_EQ(session.call("svn_auth_list").value, json::array());
  // The standard "true" utility exits at once, so the command only has to start it.
  EXPECT_EQ(r.ok("open_in_tool", {{"cmd", "true"}, {"path", trunk}}).value, nullptr);

  // The plugin workflow against the same working copy.
  const fs::path plugin = root / "mi-plugin";
  write_file(plugin / "mi-plugin.php", "<?php\n/*\nPlugin Name: Mi Plugin\nVersion: 1.0\n*/\n");
  write_file(plugin / "readme.txt", "=== Mi Plugin ===\nStable tag: 1.0\nRequires at least: 6.0\nTested up to: 6.5\n");
  write_file(plugin / "a.txt", "otro\n");
  auto inspection =
      r.ok("wp_inspect", {{"sourceDir", plugin.string()}, {"assetsDir", (wc / "assets").string()}, {"tag", "1.0"}})
          .value;
  EXPECT_EQ(inspection["main_file"], "mi-plugin.php") << inspection.dump();
  EXPECT_EQ(inspection["header_version"], "1.0");
  auto plan = r.ok("wp_sync_plan", {{"sourceDir", plugin.string()}, {"trunkDir", trunk}}).value;
  // Trunk holds only a.txt with different text, so the two new files are added, a.txt is modified
  // and nothing is deleted.
  EXPECT_EQ(plan, json::parse(R"({"added":["mi-plugin.php","readme.txt"],"modified":["a.txt"],"deleted":[]})"));
  auto handled = r.ok("wp_sync_apply", {{"sourceDir", plugin.string()}, {"trunkDir", trunk}, {"plan", plan}}).value;
  // One handled entry for each of the three files in the plan.
  EXPECT_EQ(handled.size(), 3u) << handled.dump();
  EXPECT_EQ(read_file_bytes(wc / "trunk" / "a.txt"), "otro\n");
  // A local tags/1.0 folder is made so that wp_drop_local_tag has something to remove.
  fs::create_directories(wc / "tags" / "1.0");
  auto dropped = r.ok("wp_drop_local_tag", {{"wcDir", wc.string()}, {"tag", "1.0"}}).value;
  EXPECT_TRUE(dropped.is_string());
  EXPECT_FALSE(fs::exists(wc / "tags" / "1.0"));

  // The recorded names must match the contract exactly: a command left out or one outside the
  // table fails here.
  EXPECT_EQ(r.names(), contract_command_names());
  EXPECT_EQ(session.finish(), 0);
}

TEST(VelmoInvoke, SixtyFourCallsAtOnceEachGetOneAnswer) {
  ScopedHome home;
  TempFolder root;
  auto made = make_repository_with_checkout(root.path());
  write_file(made.wc / "f.txt", "x\n");
  svn({"add", "--", (made.wc / "f.txt").string()});
  svn({"commit", "-m", "m", "--", made.wc.string()});
  const std::string wc = made.wc.string();

  InvokeSession session;
  std::map<int, std::string> expected_kind;
  std::string batch;
  // id % 4 chooses the command: 0 status, 1 log limit 5, 2 info, 3 log limit -1, which must be
  // refused; that gives 16 of each.
  for (int id = 1; id <= 64; ++id) {
    json args;
    std::string cmd;
    switch (id % 4) {
      case 0:
        cmd = "svn_status";
        args = {{"path", wc}};
        break;
      case 1:
        cmd = "svn_log";
        args = {{"path", wc}, {"limit", 5}};
        break;
      case 2:
        cmd = "svn_info";
        args = {{"path", wc}};
        break;
      default:
        cmd = "svn_log";
        args = {{"path", wc}, {"limit", -1}};
        break;
    }
    expected_kind[id] = id % 4 == 3 ? "err" : "ok";
    batch += json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump() + "\n";
  }
  // The last newline is dropped because send_line adds one.
  batch.pop_back();
  // All 64 requests go in one write, so velmo-invoke reads them back to back and the calls
  // overlap.
  session.send_line(batch);
  std::map<int, int> answers;
  for (int i = 0; i < 64; ++i) {
    // Answers come in whatever order the calls settle, so they are counted by id rather than
    // matched in order.
    auto got = session.next(2min);
    ASSERT_TRUE(got) << "only " << i << " answers";
    const int id = got->first.get<int>();
    answers[id]++;
    EXPECT_EQ(got->second.ok ? "ok" : "err", expected_kind[id]) << got->second.line;
    if (id % 4 == 3) {
      EXPECT_EQ(got->second.value,
                "invalid args `limit` for command `svn_log`: invalid value: integer `-1`, expected u32");
    }
  }
  EXPECT_EQ(answers.size(), 64u);
  for (const auto& [id, count] : answers) EXPECT_EQ(count, 1) << id;
  EXPECT_EQ(session.finish(), 0);
  // After finish the pipe is at end of file, so any further line would be an extra answer.
  EXPECT_FALSE(session.next(100ms)) << "an answer too many";
}

// A port that accepts connections and never says anything: svn waits there for the greeting.
class SilentServer {
 public:
  // The zeroed address has port 0, so bind picks a free port, and getsockname reads back which
  // one.
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The kernel completes connections in the backlog without accept, so svn connects and then
    // waits for a greeting that never comes.
    listen(fd_, 8);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (fd_ >= 0) close(fd_);
  }
  // Takes the waiting connection (svn's) and hangs up on it, so svn fails at once.
  void hang_up() {
    if (fd_ < 0) return;
    pollfd pending{fd_, POLLIN, 0};
    // Waits at most 10 s for svn's connection before giving up on it.
    if (poll(&pending, 1, 10000) == 1) {
      int client = accept(fd_, nullptr, nullptr);
      if (client >= 0) close(client);
    }
    // With the listening socket closed, later connections are refused as well.
    close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(VelmoInvoke, ASlowCallDoesNotHoldBackFastOnes) {
  ScopedHome home;
  TempFolder root;
  auto made = make_repository_with_checkout(root.path());
  SilentServer silent;

  InvokeSession session;
  // The login to the silent server cannot settle until hang_up.
  const int slow = session.send(
      "svn_login",
      {{"url", "svn://127.0.0.1:" + std::to_string(silent.port()) + "/r"}, {"username", "ana"}, {"password", "x"}});
  const int fast = session.send("svn_info", {{"path", made.wc.string()}});
  // svn_status without a path is refused without touching svn, so it gives a quick answer.
  const int refused = session.send("svn_status", json::object());
  auto first = session.next(30s);
  ASSERT_TRUE(first);
  auto second = session.next(30s);
  ASSERT_TRUE(second);
  // Only the two quick answers may come first, in either order; the slow login must not be one of
  // them.
  EXPECT_EQ((std::set<int>{first->first.get<int>(), second->first.get<int>()}), (std::set<int>{fast, refused}));
  // Once the server goes away the slow call ends with svn's error.
  silent.hang_up();
  auto last = session.wait_for(slow, 60s);
  EXPECT_FALSE(last.ok);
  EXPECT_EQ(session.finish(), 0);
}

// The processes whose parent is `parent` and whose command is `name`, from /proc.
std::vector<pid_t> children_named(pid_t parent, const std::string& name) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto pid_text = entry.path().filename().string();
    // Only numeric entries under /proc are processes.
    if (pid_text.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    // The command name is inside the parentheses and may itself hold ")", so the last ")" ends it.
    // For "1234 (svn) S 1200 ...", state is 'S' and ppid 1200.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && stat.substr(open + 1, close - open - 1) == name) found.push_back(std::stoi(pid_text));
  }
  return found;
}

// Whether the process still runs (a zombie waiting for a parent that never reaps it does not).
bool runs(pid_t pid) {
  std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  // The state letter is two characters after the last ")"; an empty stat, from a process that is
  // gone, counts as not running.
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Polls `done` every 50 ms for at most `bound`; the bound only keeps a broken build from hanging.
template <typename Done>
bool within(std::chrono::seconds bound, Done done) {
  for (auto until = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  // One last check after the bound, so a condition met right at the end still counts.
  return done();
}

TEST(VelmoInvoke, AKilledVelmoInvokeTakesTheSvnItRunsWithIt) {
  ScopedHome home;
  TempFolder root;
  auto made = make_repository_with_checkout(root.path());
  SilentServer silent;
  // The update hangs at the external, holding the working copy's locks.
  svn({"propset", "svn:externals", "svn://127.0.0.1:" + std::to_string(silent.port()) + "/r ext", "--",
       made.wc.string()});
  svn({"commit", "-m", "external", "--", made.wc.string()});
  InvokeSession session;
  session.send("svn_update", {{"path", made.wc.string()}});
  std::vector<pid_t> running;
  // Waits until velmo-invoke has started svn as its direct child.
  ASSERT_TRUE(within(60s, [&] {
    running = children_named(session.pid(), "svn");
    return !running.empty();
  }));
  // Only velmo-invoke is killed here; the check below proves its svn child ends too.
  session.kill_now();
  const bool ended = within(30s, [&] { return !runs(running.front()); });
  if (!ended) kill(running.front(), SIGKILL);  // it is in a session of its own: nothing else ends it
  EXPECT_TRUE(ended) << "svn " << running.front() << " outlived velmo-invoke";
  // The cleanup must work and print nothing once svn is gone.
  EXPECT_EQ(svn({"cleanup", "--", made.wc.string()}), "");
}

TEST(VelmoInvoke, TheNextStartRemovesTheTargetsFileAKilledRunLeft) {
  ScopedHome home;
  TempFolder root;
  auto made = make_repository_with_checkout(root.path());
  const fs::path tmp = root / "tmp";
  fs::create_directories(tmp);
  // TMPDIR points at a folder of this test's own, so the targets files land where they can be
  // listed.
  setenv("TMPDIR", tmp.c_str(), 1);
  // TMPDIR is unset on every way out of the test, an early ASSERT return included.
  struct TmpdirRestored {
    ~TmpdirRestored() { unsetenv("TMPDIR"); }
  } restored;
  // The commit waits in its pre-commit hook (for at most a minute) while svn reads the targets file.
  const fs::path release = root / "release";
  const fs::path hook = root / "repo" / "hooks" / "pre-commit";
  // The hook waits up to 600 × 0.1 s = 60 s for the release file, then exits 1, so the commit
  // never goes in.
  write_file(hook, "#!/bin/sh\ni=0\nwhile [ $i -lt 600 ] && [ ! -e '" + release.string() +
                       "' ]; do sleep 0.1; i=$((i+1)); done\nexit 1\n");
  fs::permissions(hook, fs::perms::owner_all);
  std::vector<std::string> paths;
  // 300 paths of about a hundred characters give a long path list; the test expects the command to
  // write it into one velmo-targets- file.
  for (int i = 0; i < 300; ++i) {
    paths.push_back((made.wc / ("a-rather-long-file-name-for-the-targets-file-" + std::to_string(i))).string());
    write_file(paths.back(), "x\n");
  }
  svn({"add", "--force", "--", made.wc.string()});
  // A file of a process that still runs (this one) is not a leftover.
  const fs::path live = tmp / ("velmo-targets-" + std::to_string(getpid()) + "-abcdef");
  write_file(live, "x\n");
  {
    InvokeSession session;
    session.send("svn_commit", {{"paths", paths}, {"message", "m"}});
    ASSERT_TRUE(within(60s, [&] { return !children_named(session.pid(), "svn").empty(); }));
    // velmo-invoke is killed while svn waits in the hook, so its targets file stays behind.
    session.kill_now();
  }
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(tmp))
    if (entry.path() != live) left.push_back(entry.path());
  // Apart from the live file, exactly one file remains: the leftover.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left.front().filename().string().starts_with("velmo-targets-")) << left.front();
  {
    // The new run removes leftovers at start-up; the svn_check answer shows that start-up has
    // finished.
    InvokeSession session;
    EXPECT_TRUE(session.call("svn_check").ok);
    EXPECT_EQ(session.finish(), 0);
  }
  // Releasing the hook lets any commit still waiting end at once instead of after a minute.
  write_file(release, "");
  EXPECT_FALSE(fs::exists(left.front()));
  EXPECT_TRUE(fs::exists(live));
}

TEST(VelmoInvoke, AnswersEveryLineThenExitsWhenInputEnds) {
  const std::string input =
      "{\"id\":1,\"cmd\":\"svn_install\"}\n"
      "{\"id\":2,\"cmd\":\"svn_Install\",\"args\":{}}\n"
      "\n"
      "not json\n"
      "{\"id\":3,\"cmd\":\"svn_commit\",\"args\":[]}\n"
      "{\"id\":4,\"cmd\":\"svn_set_credentials\",\"args\":{\"username\":\"\",\"password\":\"\"}}\n"
      // An id nested 100,000 levels deep is a malformed line, not a crash that loses the others.
      "{\"id\":" +
      std::string(100000, '[') + std::string(100000, ']') +
      ",\"cmd\":\"svn_check\"}\n"
      "{\"id\":{\"a\":1},\"cmd\":\"svn_check\"}\n"
      // An integer beyond 64 bits is refused as the integer it is.
      "{\"id\":18446744073709551616,\"cmd\":\"svn_log\",\"args\":{\"path\":\"/x\",\"limit\":18446744073709551616}}";
  // run_command writes the whole input, ends it, and collects the output after the program exits.
  CommandResult run = run_command({VELMO_INVOKE_PATH}, input);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::multiset<std::string> lines;
  // A multiset, because the answers may come in any order and the answer for a malformed line
  // comes three times.
  for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.insert(run.out.substr(start, end - start));
  }
  // Eight lines for nine input lines: the blank line gets no answer. The last line has no newline
  // and is still answered.
  EXPECT_EQ(
      lines,
      (std::multiset<std::string>{
          R"({"id":1,"err":"Plataforma no soportada para auto-instalación."})",
          R"({"id":2,"err":"Command svn_Install not found"})",
          R"({"id":null,"err":"velmo-invoke: expected {\"id\":N,\"cmd\":NAME,\"args\":VALUE}"})",
          R"({"id":3,"err":"invalid args `paths` for command `svn_commit`: command svn_commit missing required key paths"})",
          R"({"id":4,"ok":null})",
          R"({"id":null,"err":"velmo-invoke: expected {\"id\":N,\"cmd\":NAME,\"args\":VALUE}"})",
          R"({"id":null,"err":"velmo-invoke: expected {\"id\":N,\"cmd\":NAME,\"args\":VALUE}"})",
          R"({"id":18446744073709551616,"err":"invalid args `limit` for command `svn_log`: )"
          R"(invalid value: integer `18446744073709551616`, expected u32"})",
      }));
}

}  // namespace
}  // namespace velmo::test
