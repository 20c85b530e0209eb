// Calls through invoke_handler that must not wait for each other, and calls that must: local calls
// answer while every shared worker waits on a server that never replies, and a working copy's
// changes take their turns.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "commands/dispatcher.hpp"
#include "support/repositories.hpp"
#include "support/scoped_home.hpp"
#include "support/temp_folder.hpp"

namespace velmo::commands {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// One pending call: its answer arrives on a worker.
class PendingCall {
 public:
  PendingCall(TaskPool& pool, const std::string& name, json args) : state_(std::make_shared<State>()) {
    auto channel = std::make_shared<shell::AnswerChannel>([state = state_](bool ok, std::string body) {
      std::lock_guard lock(state->mutex);
      state->answer = std::make_pair(ok, std::move(body));
      state->answered.notify_all();
    });
    EXPECT_TRUE(invoke_handler(shell::Invocation{name, std::move(args), channel}, pool)) << name;
  }
  // The answer (ok, JSON), or nothing when none came within `bound`; the bound only keeps a broken
  // build from hanging the test run.
  std::optional<std::pair<bool, std::string>> wait(std::chrono::seconds bound = 120s) const {
    std::unique_lock lock(state_->mutex);
    state_->answered.wait_for(lock, bound, [&] { return state_->answer.has_value(); });
    return state_->answer;
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<std::pair<bool, std::string>> answer;
  };
  std::shared_ptr<State> state_;
};

// A server on 127.0.0.1 that takes every connection and never says a word.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 64) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no listening socket");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        const int client = ::accept(fd_, nullptr, nullptr);
        std::lock_guard lock(mutex_);
        if (client >= 0) clients_.push_back(client);
      }
    });
  }
  ~SilentServer() { close(); }
  // The waiting clients then read the end of their connections.
  void close() {
    acceptor_.request_stop();
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard lock(mutex_);
    for (const int client : clients_) ::close(client);
    clients_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string url() const { return "svn://127.0.0.1:" + std::to_string(port_) + "/repo"; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<int> clients_;
  std::jthread acceptor_;
};

class CommandLanes : public testing::Test {
 protected:
  test::ScopedHome home;
  test::TempFolder temp;
};

TEST_F(CommandLanes, LocalCallsAnswerWhileEverySharedWorkerWaitsOnAServer) {
  const auto repo = test::make_repository_with_checkout(temp.path());
  test::write_file(repo.wc / "a.txt", "a\n");
  SilentServer server;
  {
    TaskPool pool(2);
    // Also when an assertion ends the test early: the pool waits for its calls when it goes.
    struct ServerClosedFirst {
      SilentServer& server;
      ~ServerClosedFirst() { server.close(); }
    } closed_first{server};
    std::vector<PendingCall> hanging;
    for (size_t i = 0; i < pool.size() + 1; ++i)
      hanging.emplace_back(pool, "svn_checkout",
                           json{{"url", server.url()}, {"dir", (temp.path() / ("co" + std::to_string(i))).string()}});
    const PendingCall check(pool, "svn_check", json::object());
    const PendingCall status(pool, "svn_status", json{{"path", repo.wc.string()}});
    const PendingCall info(pool, "svn_info", json{{"path", repo.wc.string()}});
    const PendingCall read(pool, "read_file", json{{"path", (repo.wc / "a.txt").string()}});
    // A status that asks the server too takes its turn on the shared lane.
    const PendingCall remote(pool, "svn_status", json{{"path", repo.wc.string()}, {"remote", true}});
    for (const auto* call : {&check, &status, &info, &read}) {
      const auto answer = call->wait(60s);
      ASSERT_TRUE(answer) << "a local call got no answer";
      EXPECT_TRUE(answer->first) << answer->second;
    }
    for (const auto& call : hanging) EXPECT_FALSE(call.wait(0s));
    EXPECT_FALSE(remote.wait(0s));
    server.close();
    const auto remote_answer = remote.wait();
    ASSERT_TRUE(remote_answer);
    EXPECT_TRUE(remote_answer->first) << remote_answer->second;
    for (const auto& call : hanging) {
      const auto answer = call.wait();
      ASSERT_TRUE(answer);
      EXPECT_FALSE(answer->first);
    }
  }
}

TEST_F(CommandLanes, ACleanupSentDuringAnUpdateWaitsForIt) {
  // Enough files that the update is still running when the cleanup arrives (a second or so).
  const auto tree = temp.path() / "tree";
  for (int folder = 0; folder < 10; ++folder) {
    for (int file = 0; file < 100; ++file)
      test::write_file(tree / ("d" + std::to_string(folder)) / ("f" + std::to_string(file) + ".txt"),
                       std::string(20000, static_cast<char>('a' + file % 26)));
  }
  const auto url = test::make_repository(temp.path() / "repo");
  test::svn({"mkdir", "-m", "trunk", "--", url + "/trunk"});
  test::svn({"import", "-m", "tree", "--", tree.string(), url + "/trunk"});
  const auto wc = temp.path() / "wc";
  test::svn({"checkout", "-r", "1", "--", url + "/trunk@", wc.string()});
  {
    TaskPool pool(4);
    const PendingCall update(pool, "svn_update", json{{"path", wc.string()}});
    std::this_thread::sleep_for(500ms);
    const PendingCall cleanup(pool, "svn_cleanup", json{{"path", wc.string() + "/"}});
    const auto updated = update.wait();
    ASSERT_TRUE(updated);
    EXPECT_TRUE(updated->first) << updated->second;
    const auto cleaned = cleanup.wait();
    ASSERT_TRUE(cleaned);
    EXPECT_TRUE(cleaned->first) << cleaned->second;
  }
  EXPECT_EQ(test::svn({"status", "--", wc.string()}), "");
  EXPECT_TRUE(std::filesystem::exists(wc / "d9" / "f99.txt"));
}

// A working copy whose update hangs: its external lives on the silent server.
test::RepositoryWithCheckout working_copy_with_a_hanging_update(const std::filesystem::path& root,
                                                                const SilentServer& server) {
  auto repo = test::make_repository_with_checkout(root);
  test::svn({"propset", "svn:externals", server.url() + " ext", "--", repo.wc.string()});
  test::svn({"commit", "-m", "external", "--", repo.wc.string()});
  return repo;
}

TEST_F(CommandLanes, CallsWaitingForTheirTurnHoldNoWorker) {
  SilentServer server;
  const auto hung = working_copy_with_a_hanging_update(temp.path() / "hung", server);
  const auto other = test::make_repository_with_checkout(temp.path() / "other");
  test::write_file(other.wc / "o.txt", "o\n");
  for (int i = 0; i < 14; ++i) test::write_file(hung.wc / ("n" + std::to_string(i) + ".txt"), "n\n");
  {
    TaskPool pool(4);
    struct ServerClosedFirst {
      SilentServer& server;
      ~ServerClosedFirst() { server.close(); }
    } closed_first{server};
    // Fifteen writes on one working copy, far more than the shared workers: the first hangs.
    std::vector<PendingCall> waiting;
    waiting.emplace_back(pool, "svn_update", json{{"path", hung.wc.string()}});
    for (int i = 0; i < 14; ++i)
      waiting.emplace_back(pool, "svn_add", json{{"paths", {(hung.wc / ("n" + std::to_string(i) + ".txt")).string()}}});
    // The sixteenth call, a shared-lane one, and a write on another working copy still answer.
    const PendingCall log(pool, "svn_log", json{{"path", hung.url}, {"limit", 5}});
    const PendingCall add(pool, "svn_add", json{{"paths", {(other.wc / "o.txt").string()}}});
    for (const auto* call : {&log, &add}) {
      const auto answer = call->wait(60s);
      ASSERT_TRUE(answer) << "a call behind the waiting ones got no answer";
      EXPECT_TRUE(answer->first) << answer->second;
    }
    for (const auto& call : waiting) EXPECT_FALSE(call.wait(0s));
    server.close();
    const auto updated = waiting.front().wait();
    ASSERT_TRUE(updated);
    EXPECT_FALSE(updated->first);  // its external could not be fetched
    for (size_t i = 1; i < waiting.size(); ++i) {
      const auto answer = waiting[i].wait();
      ASSERT_TRUE(answer);
      EXPECT_TRUE(answer->first) << answer->second;
    }
  }
  EXPECT_EQ(test::svn({"status", "--", (hung.wc / "n13.txt").string()}).substr(0, 1), "A");
}

TEST_F(CommandLanes, WritesSentBackToBackOnOneWorkingCopyRunInTheOrderSent) {
  const auto repo = test::make_repository_with_checkout(temp.path());
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i) {
    files.push_back((repo.wc / ("f" + std::to_string(i) + ".txt")).string());
    test::write_file(files.back(), "f\n");
  }
  {
    TaskPool pool(8);
    // Twice 20 adds then 20 reverts of the same files: a revert run before its add leaves the file
    // added, and the next add of it then fails.
    std::vector<PendingCall> calls;
    for (int round = 0; round < 2; ++round) {
      for (const auto& file : files) calls.emplace_back(pool, "svn_add", json{{"paths", {file}}});
      for (const auto& file : files) calls.emplace_back(pool, "svn_revert", json{{"paths", {file}}});
    }
    for (const auto& call : calls) {
      const auto answer = call.wait();
      ASSERT_TRUE(answer);
      EXPECT_TRUE(answer->first) << answer->second;
    }
  }
  const auto status = test::svn({"status", "--", repo.wc.string()});
  EXPECT_EQ(std::count(status.begin(), status.end(), '?'), 20) << status;
}

}  // namespace
}  // namespace velmo::commands
