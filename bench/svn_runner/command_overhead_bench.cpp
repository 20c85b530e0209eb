// Per-call cost of svn commands through the command surface (the dispatcher and its task pool, as
// the app and velmo-invoke use them) beside the same svn command run directly, in the same run:
// a status of a 20,000-file working copy, a log of 2,000 revisions and `svn --version --quiet`.
// Calls alternate between the two ways, one at a time, in alternating order; the figures are
// medians, so run it on an otherwise idle machine.
//
//   build/bench/svn_runner/velmo_svn_runner_bench [rounds]
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "commands/task_pool.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::duration<double, std::milli>;

constexpr int status_files = 20000;
constexpr int log_revisions = 2000;

// Runs a program directly, its output read to the end from a pipe and dropped, as a shell would;
// false when it could not be started or did not exit with 0.
bool run_raw(const std::vector<std::string>& args, bool quiet = true) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  if (quiet) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return false;
  }
  char buffer[65536];
  while (::read(fds[0], buffer, sizeof buffer) > 0) {
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void must(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "velmo_svn_runner_bench: %s failed\n", what);
  std::exit(1);
}

// One call through the dispatcher, waited for; false on a rejection.
bool call(velmo::commands::TaskPool& pool, const std::string& name, nlohmann::json args) {
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    bool ok = false;
  } state;
  auto channel = std::make_shared<velmo::shell::AnswerChannel>([&state](bool ok, std::string) {
    std::lock_guard lock(state.mutex);
    state.done = true;
    state.ok = ok;
    state.cv.notify_all();
  });
  if (!velmo::commands::invoke_handler(velmo::shell::Invocation{name, std::move(args), channel}, pool)) return false;
  std::unique_lock lock(state.mutex);
  state.cv.wait(lock, [&] { return state.done; });
  return state.ok;
}

// A dump of `revisions` revisions, each adding one small file, loaded with svnadmin.
void load_history(const fs::path& repo, const fs::path& dump_file) {
  std::ofstream dump(dump_file, std::ios::binary);
  dump << "SVN-fs-dump-format-version: 2\n\n";
  for (int r = 1; r <= log_revisions; ++r) {
    const std::string message = "Cambio " + std::to_string(r) + ": ajusta la lectura del readme";
    const std::string props =
        "K 7\nsvn:log\nV " + std::to_string(message.size()) + "\n" + message +
        "\nK 10\nsvn:author\nV 3\nana\nK 8\nsvn:date\nV 27\n2024-05-01T10:00:00.000000Z\nPROPS-END\n";
    dump << "Revision-number: " << r << "\nProp-content-length: " << props.size()
         << "\nContent-length: " << props.size() << "\n\n"
         << props << "\n";
    const std::string text = "línea " + std::to_string(r) + "\n";
    dump << "Node-path: f" << r << ".txt\nNode-kind: file\nNode-action: add\nProp-content-length: 10\n"
         << "Text-content-length: " << text.size() << "\nContent-length: " << 10 + text.size() << "\n\nPROPS-END\n"
         << text << "\n";
  }
  dump.close();
  must(run_raw({"sh", "-c", "svnadmin load -q '" + repo.string() + "' < '" + dump_file.string() + "'"}),
       "svnadmin load");
}

struct Figures {
  double raw_ms;
  double velmo_ms;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <class Raw, class Velmo>
Figures measure(int rounds, Raw&& raw, Velmo&& velmo) {
  must(raw() && velmo(), "warm-up");
  std::vector<double> raw_ms, velmo_ms;
  auto timed = [](auto&& run, const char* what) {
    const auto start = Clock::now();
    must(run(), what);
    return Millis(Clock::now() - start).count();
  };
  // The order alternates, so neither way always runs right after the other.
  for (int i = 0; i < rounds; ++i) {
    if (i % 2 == 0) {
      raw_ms.push_back(timed(raw, "raw svn"));
      velmo_ms.push_back(timed(velmo, "command"));
    } else {
      velmo_ms.push_back(timed(velmo, "command"));
      raw_ms.push_back(timed(raw, "raw svn"));
    }
  }
  return {median(raw_ms), median(velmo_ms)};
}

void print(const char* what, const Figures& f) {
  std::printf("%-34s raw svn %8.2f ms   through the commands %8.2f ms   ratio %.3f   added %+.2f ms\n", what, f.raw_ms,
              f.velmo_ms, f.velmo_ms / f.raw_ms, f.velmo_ms - f.raw_ms);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const fs::path root = fs::temp_directory_path() / ("velmo-runner-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "home");
  // svn keeps its configuration under HOME; the bench never touches the user's.
  ::setenv("HOME", (root / "home").c_str(), 1);

  std::printf("preparing a %d-file working copy and a %d-revision repository in %s\n", status_files, log_revisions,
              root.c_str());
  const fs::path files = root / "import";
  for (int d = 0; d < status_files / 100; ++d) {
    fs::create_directories(files / ("dir" + std::to_string(d)));
    for (int f = 0; f < 100; ++f)
      std::ofstream(files / ("dir" + std::to_string(d)) / ("file" + std::to_string(f) + ".php")) << "<?php\n";
  }
  must(run_raw({"svnadmin", "create", (root / "wide").string()}), "svnadmin create");
  const std::string wide_url = "file://" + (root / "wide").string();
  must(run_raw({"svn", "import", "-q", "-m", "files", "--", files.string(), wide_url + "/trunk"}), "svn import");
  const fs::path wc = root / "wc";
  must(run_raw({"svn", "checkout", "-q", "--", wide_url + "/trunk@", wc.string()}), "svn checkout");
  // A few local changes so the status has something to say.
  for (int d = 0; d < 10; ++d) std::ofstream(wc / ("dir" + std::to_string(d)) / "file0.php", std::ios::app) << "//\n";
  must(run_raw({"svnadmin", "create", (root / "long").string()}), "svnadmin create");
  load_history(root / "long", root / "long.dump");
  const std::string long_url = "file://" + (root / "long").string();

  velmo::commands::TaskPool pool(4);
  std::printf("%d rounds, medians per call\n", rounds);
  print("status, 20,000-file working copy", measure(
                                                rounds,
                                                [&] {
                                                  return run_raw({"svn", "status", "--xml", "--", wc.string() + "@"});
                                                },
                                                [&] {
                                                  return call(pool, "svn_status", {{"path", wc.string()}});
                                                }));
  print("log, 2,000 revisions", measure(
                                    rounds,
                                    [&] {
                                      return run_raw({"svn", "log", "--xml", "-r", "HEAD:1", "-l",
                                                      std::to_string(log_revisions), "--", long_url + "@"});
                                    },
                                    [&] {
                                      return call(pool, "svn_log", {{"path", long_url}, {"limit", log_revisions}});
                                    }));
  print("svn --version --quiet (svn_check)", measure(
                                                 rounds * 4,
                                                 [&] {
                                                   return run_raw({"svn", "--version", "--quiet"});
                                                 },
                                                 [&] { return call(pool, "svn_check", nullptr); }));

  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
